#pragma once
// The SQL helpers every room uses: statements with named parameters bound by name and typed
// the way the knowledge-base columns are typed, fields read by name without regard to case,
// and database errors turned into an exception that carries the database engine's own text.

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <stdexcept>

class QSqlError;

namespace kb {

// A failed statement or connection. what() is the database engine's own text (UTF-8).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text);
    QString text() const { return text_; }

private:
    QString text_;
};

// The one way a database error becomes the text the user reads, in the program and in the
// engine library alike: the database's own message, or the driver's where the database has
// none (SQLite says "not an error" when the driver refused a text of two statements); a
// write refused because the knowledge base is open for reading only is said in Russian.
QString errorText(const QSqlError &error);
// The same for a statement or a connection of db. On a server whose connection has gone (the
// server stopped, the network broke, an administrator ended the session) the text says in
// Russian that the connection was lost, naming the server and the database: what libpq leaves
// behind then is English, or nothing at all once the connection is closed. Not for a
// connection that failed to open: that one was never there to be lost.
QString errorText(const QSqlError &error, const QSqlDatabase &db);
// Whether a failed statement of db failed because its connection to a server is gone.
bool connectionLost(const QSqlError &error, const QSqlDatabase &db);
// "Соединение с сервером ... потеряно" for db's server and database.
QString lostConnectionMessage(const QSqlDatabase &db);

// The message for a change refused because the knowledge base is open for reading only.
QString readOnlyMessage();

// The program's own connection to the knowledge base (the default connection), or in a
// thread that has put one of its own in place with ThreadConnection, that one.
QSqlDatabase defaultDb();

// While it lives, defaultDb() in the thread that made it is db: a worker of a server runs the
// program's own code on its own connection (a connection serves only the thread that opened
// it). Scopes nest.
class ThreadConnection {
public:
    explicit ThreadConnection(const QSqlDatabase &db);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;

private:
    QSqlDatabase db_;
    const QSqlDatabase *previous_;
};

// Runs one statement that returns no rows; throws DbError on failure.
void execSql(QSqlDatabase db, const QString &sql);
inline void execSql(const QString &sql) { execSql(defaultDb(), sql); }

// A statement with named parameters (:P0, :P1 ...) and, for a SELECT, its result set.
// Parameters may be set in any order; they are bound by name when the statement runs.
class Query {
public:
    explicit Query(QSqlDatabase db = defaultDb());
    explicit Query(const QString &sql, QSqlDatabase db = defaultDb());

    // Sets new SQL text; forgets the previous parameters and closes the result set.
    void setSql(const QString &sql);
    QString sql() const { return sql_; }

    // Typed parameters: numbers, flags and foreign keys as floating point; the key of an
    // UPDATE as integer; names as strings; long texts as memo; pictures as bytes (BLOB).
    void setFloat(const QString &name, double value);
    void setInteger(const QString &name, qint64 value);
    void setString(const QString &name, const QString &value);
    void setMemo(const QString &name, const QString &value);
    void setBlob(const QString &name, const QByteArray &value);
    void setNull(const QString &name);

    // Opens the result set of a SELECT and stands on its first row (eof() when empty).
    void open();
    // Runs a statement that returns no rows.
    void exec();
    // The rows the last exec() inserted, changed or deleted (-1 when the driver cannot say).
    // An UPDATE of a record that someone else deleted meanwhile changes none.
    int rowsAffected() const { return rowsAffected_; }
    void close();

    bool isOpen() const { return open_; }
    bool eof() const { return eof_; }
    void next();
    bool isEmpty() const { return open_ && !hasRows_; }

    // Field access by name, letter case ignored. A missing field throws DbError.
    QVariant value(const QString &field) const;
    qint64 asInteger(const QString &field) const;
    double asFloat(const QString &field) const;
    QString asString(const QString &field) const;
    QByteArray asBlob(const QString &field) const;
    bool isNull(const QString &field) const;

    int fieldCount() const;
    QString fieldName(int index) const;
    QVariant value(int index) const;

    QSqlQuery &raw() { return query_; }

private:
    void prepareAndBind();
    int indexOf(const QString &field) const;

    QSqlDatabase db_;
    QString sql_;
    QSqlQuery query_;
    // Column numbers of the names asked for, as spelled, resolved once per statement: the
    // row's record is copied for a name only the first time it is asked.
    mutable QHash<QString, int> columns_;
    QList<QPair<QString, QVariant>> params_;
    bool prepared_ = false;
    bool open_ = false;
    bool eof_ = true;
    bool hasRows_ = false;
    int rowsAffected_ = -1;
};

// Reads one integer from a SELECT that returns one row and one column (0 when no row).
qint64 scalarInteger(const QString &sql, QSqlDatabase db = defaultDb());

// A transaction that rolls back unless commit() was called; nests by doing nothing inside
// an already open transaction of the same connection.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db = defaultDb());
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase db_;
    bool owner_ = false;
    bool done_ = false;
};

// A number column as the user reads it: whole values without a fraction.
QString numberText(const QVariant &value);

// A whole-number column, also when it was stored as a floating-point number holding a whole
// value (numbers, flags and keys are written that way). A number beyond the 64-bit range
// gives the nearest end of it, never a wrapped value; a value that is no number gives 0.
qint64 wholeNumber(const QVariant &value);

// Whether rows keyed from first to last, of which `wanted` are wanted, are best read in one
// sweep along the key between them, passing over the others, rather than each looked up
// through an index: when at least half the keys of the span are wanted, as when a task's
// rules were entered or imported together.
inline bool sweepBetween(qint64 first, qint64 last, qint64 wanted) { return wanted > 0 && last - first < 2 * wanted; }

// A long-text value as one string, ending at its first zero byte, if any.
QString memoText(const QVariant &value);

// Reads a long-text column whole; the text ends at its first zero byte, if any.
QString StreamToText(const Query &query, const QString &field);

}  // namespace kb
