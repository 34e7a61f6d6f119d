#pragma once
// The database session: it opens the knowledge base of an alias (or of a directory, or of a
// database on a PostgreSQL server) as the program's connection, after the table password has
// been handed to it. The driver "PARADOX" maps to one SQLite database file inside the alias
// directory; the driver "POSTGRESQL" to a database on a server, reached through Qt's QPSQL.

#include "dbengine/Source.h"
#include "kb/Sql.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace dbengine {

// The password that protects the knowledge-base tables.
inline const QString kTablePassword = QStringLiteral("8m47");

// The database file of a knowledge base kept in a directory.
QString databaseFile(const QString &directory);

// A knowledge base that another connection holds for itself (packing, a long write) and
// did not let go of while opening waited: it is there, only busy for now.
class KnowledgeBaseBusy : public kb::DbError {
public:
    using kb::DbError::DbError;
};

// Opens the knowledge base of a directory under the given connection name. Throws
// kb::DbError with a message naming the directory when there is no knowledge base there, and
// KnowledgeBaseBusy, naming it too, when another connection holds it;
// nothing is created, and nothing is written to a file before it is known to be a knowledge
// base. Where the directory or the file cannot be written, the base is opened for reading
// only: it can be listed and consulted about nothing that writes, and every change is
// refused with kb::readOnlyMessage().
QSqlDatabase openKnowledgeBase(const QString &directory, const QString &connectionName);

// True when the connection was opened for reading only.
bool isReadOnly(const QSqlDatabase &db);

// What the user is told once when the knowledge base of a directory is opened for reading
// only.
QString readOnlyNotice(const QString &directory);

// Creates an empty knowledge base (every table, no rows) in a directory, making the
// directory when needed. An existing knowledge base there is left as it is.
void createKnowledgeBase(const QString &directory);

// Opens the knowledge base of an alias under the given connection name.
QSqlDatabase openAlias(const QString &alias, const QString &connectionName);

// Opens the knowledge base of a source (a directory or a database on a server) under the
// given connection name: the one way every part of the program, the engine library and the
// command line reach a knowledge base. Throws kb::DbError with a message naming the
// directory, or the server and the database, when it cannot be opened: the server cannot be
// reached, refuses the login, has no such database, or the database holds no knowledge base.
QSqlDatabase openSource(const Source &source, const QString &connectionName);

// Opens the database of a server source without asking for the knowledge-base tables (for
// creating them). Throws kb::DbError as openSource() does.
QSqlDatabase connectServer(const Source &source, const QString &connectionName);

// Creates the tables of an empty knowledge base in a source: in a directory as
// createKnowledgeBase(directory) does; on a server in its database, which must exist. Tables
// already there are left as they are.
void createKnowledgeBase(const Source &source);

// Closes a connection of the given name, if any, and takes it out of Qt's registry.
void dropConnection(const QString &connectionName);

class Session {
public:
    static Session &instance();

    void addPassword(const QString &password);
    bool hasPassword() const { return !password_.isEmpty(); }

    // Opens the program's (default) connection on the alias or on a directory. Throws
    // kb::DbError when the password is missing or wrong, or there is no knowledge base.
    void openAlias(const QString &alias);
    void openDirectory(const QString &directory);
    // A directory or a PostgreSQL connection URI.
    void openSource(const QString &source);
    void openSource(const Source &source);
    void close();
    // Closes and opens the same source again (after the alias was pointed elsewhere).
    void reopen();

    bool isOpen() const;
    // The directory of the knowledge base; empty when it lies on a server.
    QString directory() const { return source_.isServer() ? QString() : source_.directory; }
    QString alias() const { return alias_; }
    // Where the knowledge base opened last lies (also after a failed opening).
    Source source() const { return source_; }

    // True when the program's connection is open for reading only (its directory or file
    // cannot be written).
    bool isReadOnly() const { return readOnly_; }
    // The notice that the knowledge base is open for reading only, given once per directory
    // and run: the first call after such an opening returns it, every later one an empty
    // text (until the directory has been opened for writing again).
    QString takeReadOnlyNotice();

private:
    void checkPassword() const;
    void opened(const QSqlDatabase &db);
    QString password_;
    QString alias_;
    Source source_;
    bool readOnly_ = false;
    QString notice_;
    QSet<QString> noticeGiven_;
};

}  // namespace dbengine
