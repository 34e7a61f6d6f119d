#!/bin/bash
# The figures of zelmora-web under load: simulated users going through consultations over the
# loopback interface (zelmora-web-load), on the sample knowledge base and on a generated one of
# 10,000 rules, on SQLite and on PostgreSQL with one and with two processes.
#
#   tools/web-bench.sh [BUILD_DIR] [SECONDS]
#
# WORKERS (8) sets the workers of each zelmora-web; ONLY=pg runs the PostgreSQL rows alone.
#
# PostgreSQL runs need a server: run the script through tools/pg-test-server.sh (which exports
# ZELMORA_TEST_PG); without it they are left out.
set -euo pipefail
BUILD=${1:-build}
SECONDS_PER_RUN=${2:-60}
WORKERS=${WORKERS:-8}
ONLY=${ONLY:-}
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/zelmora-web-bench.XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

serve() {  # serve SOURCE PORT: starts zelmora-web, waits until it listens
  "$BIN/zelmora-web" --workers "$WORKERS" --db "$1" "127.0.0.1:$2" > "$WORK/web-$2.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do grep -q "по адресу" "$WORK/web-$2.log" && return 0; sleep 0.1; done
  cat "$WORK/web-$2.log" >&2
  return 1
}
stop_all() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  PIDS=()
}
run() {  # run TITLE URLS ARGS...
  local title=$1 urls=$2
  shift 2
  echo "== $title (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$BIN/zelmora-web-load" "$urls" --seconds "$SECONDS_PER_RUN" --consultations 100000 "$@" || true
}

"$BIN/zelmora-cli" generate --out "$WORK/gen10k" --rules 10000 --entities 2000 --conditions 30000 --seed 1 > /dev/null
if [ "$ONLY" != pg ]; then
  cp -r "$BIN/DB_SAMPLE" "$WORK/sample"
  serve "$WORK/sample" 18101
  run "sample, SQLite, 50 users answering at once" http://127.0.0.1:18101/ --task 1 --users 50
  run "sample, SQLite, 50 users reading each question ~1 s" http://127.0.0.1:18101/ --task 1 --users 50 --think 1000
  stop_all
  serve "$WORK/gen10k" 18102
  run "10,000 rules, SQLite, one process, 200 users" http://127.0.0.1:18102/ --task 1 --users 200
  stop_all
fi

if [ -n "${ZELMORA_TEST_PG:-}" ]; then
  DB=zwb_$$
  psql "$ZELMORA_TEST_PG" -qc "CREATE DATABASE $DB" > /dev/null
  PG=${ZELMORA_TEST_PG/\/postgres\?//$DB?}
  "$BIN/zelmora-cli" copy --from "$WORK/gen10k" --to "$PG" > /dev/null 2>&1
  serve "$PG" 18103
  run "10,000 rules, PostgreSQL, one process, 200 users" http://127.0.0.1:18103/ --task 1 --users 200
  serve "$PG" 18104
  run "10,000 rules, PostgreSQL, two processes, 200 users" http://127.0.0.1:18103/,http://127.0.0.1:18104/ --task 1 --users 200
  stop_all
  psql "$ZELMORA_TEST_PG" -qc "DROP DATABASE $DB" > /dev/null
fi
