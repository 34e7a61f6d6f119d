#include "kb/Sql.h"

#include "kb/Dialect.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <cmath>
#include <limits>

namespace kb {

namespace {

// Connections that have an open transaction started by a Transaction object.
QHash<QString, int> &openTransactions()
{
    static QHash<QString, int> depth;
    return depth;
}

}  // namespace

QString readOnlyMessage()
{
    return QStringLiteral("База знаний открыта только для чтения: изменения невозможны");
}

namespace {
const QRegularExpression &severityPrefix()
{
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
    return severity;
}
}  // namespace

QString errorText(const QSqlError &error)
{
    // SQLITE_READONLY and its extended codes (the low byte is 8): the file, its directory or
    // the connection admits no writing.
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    if (numeric && (code & 0xff) == 8 && error.databaseText().contains(QLatin1String("readonly")))
        return readOnlyMessage();
    QString text = error.databaseText().trimmed();
    // A server login without rights on the tables (SQLSTATE 42501): the user is told what is
    // missing and who can give it, the server's own words after it.
    static const QRegularExpression denied(QStringLiteral("permission denied for (?:table|relation) (\\w+)"));
    if (const QRegularExpressionMatch m = denied.match(text); m.hasMatch() || error.nativeErrorCode() == QLatin1String("42501"))
        return QStringLiteral("Нет прав на таблицы базы знаний: пользователю сервера не даны права на таблицу %1 "
                              "(их даёт владелец базы данных командой GRANT). Сервер ответил: %2")
            .arg(m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("?"), text.section(u'\n', 0, 0).remove(severityPrefix()));
    // A server's message comes with its severity in front and, on lines of their own, where
    // in the statement the fault lies and its code: the first line is what the user reads.
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
    if (text.contains(severity)) {
        text.remove(severity);
        text = text.section(u'\n', 0, 0).trimmed();
    }
    // A failed connection's text runs over indented lines; it is read as one.
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
    text.replace(lineBreak, QStringLiteral(" "));
    if (text.isEmpty() || text == QLatin1String("not an error"))
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

bool connectionLost(const QSqlError &error, const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    // The server's driver answers isOpen() from the state of libpq's connection, which turns
    // bad once a statement has found the socket closed.
    if (!driver->isOpen())
        return true;
    // The server's own word that it ends the session (57P01 an administrator's or a shutdown's
    // command, 57P02 a crash, 57P03 not yet accepting) or a connection exception (class 08).
    const QString state = error.nativeErrorCode();
    return state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"));
}

QString lostConnectionMessage(const QSqlDatabase &db)
{
    QString server = db.hostName().isEmpty() ? QStringLiteral("(по умолчанию)") : db.hostName();
    if (db.port() > 0)
        server += u':' + QString::number(db.port());
    return QStringLiteral("Соединение с сервером баз данных %1 потеряно (база данных %2); "
                          "незавершённые изменения не сохранены")
        .arg(server, db.databaseName());
}

QString errorText(const QSqlError &error, const QSqlDatabase &db)
{
    if (connectionLost(error, db))
        return lostConnectionMessage(db);
    return errorText(error);
}

DbError::DbError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}

namespace {
// The connection a worker thread has put in place of the program's own (see ThreadConnection).
thread_local const QSqlDatabase *threadDefault = nullptr;
}  // namespace

QSqlDatabase defaultDb() { return threadDefault ? *threadDefault : QSqlDatabase::database(); }

ThreadConnection::ThreadConnection(const QSqlDatabase &db) : db_(db), previous_(threadDefault) { threadDefault = &db_; }
ThreadConnection::~ThreadConnection() { threadDefault = previous_; }

void execSql(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!execSqlText(q, db, sql))
        throw DbError(errorText(q.lastError(), db));
}

Query::Query(QSqlDatabase db) : db_(db), query_(db) { readOnce(query_, db); }

Query::Query(const QString &sql, QSqlDatabase db) : Query(db) { setSql(sql); }

void Query::setSql(const QString &sql)
{
    close();
    sql_ = sql;
    params_.clear();
    columns_.clear();
    prepared_ = false;
}

static void setParam(QList<QPair<QString, QVariant>> &params, const QString &name,
                     const QVariant &value)
{
    const QString key = name.startsWith(u':') ? name : u':' + name;
    for (auto &p : params)
        if (p.first == key) {
            p.second = value;
            return;
        }
    params.append({key, value});
}

void Query::setFloat(const QString &name, double value) { setParam(params_, name, value); }
void Query::setInteger(const QString &name, qint64 value) { setParam(params_, name, value); }
void Query::setString(const QString &name, const QString &value)
{
    setParam(params_, name, value.isNull() ? QStringLiteral("") : value);
}
void Query::setMemo(const QString &name, const QString &value) { setString(name, value); }
void Query::setBlob(const QString &name, const QByteArray &value)
{
    // An empty picture is stored as an empty byte value, never NULL, so readers need not
    // tell the two apart.
    setParam(params_, name, value.isNull() ? QByteArray("") : value);
}
void Query::setNull(const QString &name) { setParam(params_, name, QVariant()); }

void Query::prepareAndBind()
{
    if (!prepared_) {
        query_.finish();
        if (!prepareSql(query_, db_, sql_))
            throw DbError(errorText(query_.lastError(), db_));
        prepared_ = true;
    }
    for (const auto &p : params_)
        query_.bindValue(p.first, p.second);
}

void Query::open()
{
    close();
    // The same text may be run again with other parameters; its columns stay, but a driver
    // may name them afresh, so they are looked up again.
    columns_.clear();
    prepareAndBind();
    if (!query_.exec())
        throw DbError(errorText(query_.lastError(), db_));
    open_ = true;
    hasRows_ = query_.next();
    eof_ = !hasRows_;
}

void Query::exec()
{
    close();
    rowsAffected_ = -1;
    prepareAndBind();
    if (!query_.exec())
        throw DbError(errorText(query_.lastError(), db_));
    rowsAffected_ = query_.numRowsAffected();
    query_.finish();
}

void Query::close()
{
    if (open_)
        query_.finish();
    open_ = false;
    eof_ = true;
    hasRows_ = false;
}

void Query::next()
{
    if (!open_ || eof_)
        return;
    eof_ = !query_.next();
}

int Query::indexOf(const QString &field) const
{
    const auto known = columns_.constFind(field);
    if (known != columns_.cend())
        return *known;
    // QSqlRecord::indexOf already ignores letter case.
    const int i = query_.record().indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено").arg(field));
    columns_.insert(field, i);
    return i;
}

QVariant Query::value(const QString &field) const
{
    const int i = indexOf(field);
    if (!open_ || eof_)
        return {};
    return query_.value(i);
}

QVariant Query::value(int index) const { return (!open_ || eof_) ? QVariant() : query_.value(index); }

qint64 wholeNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isnan(d))
            return 0;
        // 2^63 is exactly representable; everything from there on is out of range.
        constexpr double kLimit = 9223372036854775808.0;
        if (d >= kLimit)
            return std::numeric_limits<qint64>::max();
        if (d <= -kLimit)
            return std::numeric_limits<qint64>::min();
        return qRound64(d);
    }
    return v.toLongLong();
}

qint64 Query::asInteger(const QString &field) const { return wholeNumber(value(field)); }

double Query::asFloat(const QString &field) const { return value(field).toDouble(); }
QString Query::asString(const QString &field) const { return value(field).toString(); }
QByteArray Query::asBlob(const QString &field) const { return value(field).toByteArray(); }
bool Query::isNull(const QString &field) const { return value(field).isNull(); }
int Query::fieldCount() const { return query_.record().count(); }
QString Query::fieldName(int index) const { return query_.record().fieldName(index); }

qint64 scalarInteger(const QString &sql, QSqlDatabase db)
{
    Query q(sql, db);
    q.open();
    return q.eof() ? 0 : q.value(0).toLongLong();
}

Transaction::Transaction(QSqlDatabase db) : db_(db)
{
    int &depth = openTransactions()[db_.connectionName()];
    if (depth == 0) {
        if (!db_.transaction())
            throw DbError(errorText(db_.lastError(), db_));
        owner_ = true;
    }
    ++depth;
}

Transaction::~Transaction()
{
    --openTransactions()[db_.connectionName()];
    if (owner_ && !done_)
        db_.rollback();
}

void Transaction::commit()
{
    if (done_)
        return;
    done_ = true;
    if (owner_ && !db_.commit()) {
        const QString text = errorText(db_.lastError(), db_);
        db_.rollback();
        throw DbError(text);
    }
}

QString numberText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

QString memoText(const QVariant &v)
{
    QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                           : v.toString().toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

QString StreamToText(const Query &query, const QString &field) { return memoText(query.value(field)); }

}  // namespace kb
