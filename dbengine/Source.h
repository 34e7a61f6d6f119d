#pragma once
// Where a knowledge base lies: in a directory (the SQLite file of the driver "PARADOX") or in
// a database on a PostgreSQL server. The command line names it as a directory or as a
// connection URI; the alias configuration keeps it as a parameter list.

#include <QString>
#include <QStringList>

namespace dbengine {

// The driver of an alias whose knowledge base lies on a PostgreSQL server.
inline const QString kDriverPostgres = QStringLiteral("POSTGRESQL");

struct Source {
    enum class Kind { Directory, Server };
    Kind kind = Kind::Directory;

    // Kind::Directory
    QString directory;

    // Kind::Server. An empty host, port or user leaves the choice to the client library (and
    // to the PGHOST, PGPORT and PGUSER of the environment). A password is never kept here:
    // the client library reads it from ~/.pgpass or PGPASSWORD itself.
    QString host;  // a host name, or the directory of the server's Unix socket
    int port = 0;
    QString database;
    QString user;

    bool isServer() const { return kind == Kind::Server; }

    // True when the text is a PostgreSQL connection URI ("postgresql://" or "postgres://").
    static bool isUri(const QString &text);
    // A directory or a URI: postgresql://user@host:port/database, or with the socket
    // directory as a parameter, postgresql://user@/database?host=/socket/dir. Throws
    // kb::DbError for a URI without a database name or with a parameter it does not know.
    static Source parse(const QString &text);
    static Source ofDirectory(const QString &directory);

    // The server as the user reads it in messages: "host:port" ("/run/sock:5432" for a
    // socket directory), with the client library's defaults filled in.
    QString server() const;
    // The source as the command line takes it: the directory, or the URI.
    QString text() const;

    // The parameter list of an alias on this server: HOST=, PORT=, DATABASE=, USER=
    // (empty values are left out).
    QStringList aliasParams() const;
    // The server source of an alias's parameter list.
    static Source ofServerParams(const QStringList &params);
};

}  // namespace dbengine
