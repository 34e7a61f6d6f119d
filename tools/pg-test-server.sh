#!/usr/bin/env bash
# pg-test-server.sh COMMAND [ARGS]: runs COMMAND with a throwaway PostgreSQL server of its own.
#
# The server is a fresh cluster in a temporary directory, reached only through a Unix socket
# in that directory (no TCP port is opened), tuned for tests rather than for keeping data
# (no fsync), run as an unprivileged user when we are root, and stopped and deleted when the
# command ends, fails or is interrupted. The command finds the server's administrator URI in
#   ZELMORA_TEST_PG=postgresql://zelmora@/postgres?host=SOCKET_DIRECTORY
# When no server can be started the reason is printed and the command runs all the same,
# without ZELMORA_TEST_PG: the tests on PostgreSQL then skip themselves.
set -u

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS]" >&2; exit 2; }

say() { echo "pg-test-server: $*" >&2; }

# The newest installed server.
bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir="$d"; break; fi
done
if [ -z "$bindir" ] && command -v initdb >/dev/null 2>&1 && command -v pg_ctl >/dev/null 2>&1; then
  bindir="$(dirname "$(command -v initdb)")"
fi

start_server() {
  [ -n "$bindir" ] || { reason="no PostgreSQL server installed (package postgresql)"; return 1; }
  base="$(mktemp -d "${TMPDIR:-/tmp}/zelmora-pg.XXXXXX")" || { reason="no temporary directory"; return 1; }
  chmod 755 "$base"
  mkdir -p "$base/sock"
  # The server refuses to run as root: as root, it runs as the postgres user the package
  # made (or nobody), owning its temporary directory.
  as=()
  if [ "$(id -u)" -eq 0 ]; then
    user=postgres
    id "$user" >/dev/null 2>&1 || user=nobody
    chown -R "$user" "$base"
    if command -v runuser >/dev/null 2>&1; then
      as=(runuser -u "$user" --)
    else
      as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
    fi
  fi
  if ! "${as[@]}" "$bindir/initdb" -D "$base/data" -U zelmora -A trust --locale=C -E UTF8 --no-sync \
      >"$base/initdb.log" 2>&1; then
    reason="initdb failed: $(tail -n 3 "$base/initdb.log" | tr '\n' ' ')"
    return 1
  fi
  # Enough connections for two test programs at once, each with its program's, the engine
  # library's and the fixture's connections, and a few spare.
  if ! "${as[@]}" "$bindir/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $base/sock -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" \
      start >/dev/null 2>&1; then
    reason="the server did not start: $(tail -n 3 "$base/server.log" 2>/dev/null | tr '\n' ' ')"
    return 1
  fi
  started=1
  return 0
}

stop_server() {
  if [ "${started:-0}" = 1 ]; then
    "${as[@]}" "$bindir/pg_ctl" -D "$base/data" -m immediate -w stop >/dev/null 2>&1
    started=0
  fi
  [ -n "${base:-}" ] && rm -rf "$base"
  base=""
}

reason=""
started=0
base=""
as=()
trap 'stop_server' EXIT
trap 'stop_server; exit 130' INT
trap 'stop_server; exit 143' TERM

if start_server; then
  export ZELMORA_TEST_PG="postgresql://zelmora@/postgres?host=$base/sock"
  say "PostgreSQL $("$bindir/pg_ctl" --version | awk '{print $3}') on $base/sock"
else
  say "$reason; the tests on PostgreSQL are skipped"
  unset ZELMORA_TEST_PG
  stop_server
fi
"$@"
code=$?
stop_server
exit $code
