#include "kb/Dialect.h"

#include "kb/Sql.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace kb {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Puts a blank between a number and a word glued to it: SQLite reads "VALUE_ID=1AND" as a
// number and a keyword, PostgreSQL refuses it. A digit inside a word ("P0", "TRule_2") or
// in a parameter name is part of that word and left alone; so is everything in quotes.
QString separateNumbers(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        const bool startsNumber = c.isDigit() && (i == 0 || (!isWordChar(sql[i - 1]) && sql[i - 1] != u':' &&
                                                             sql[i - 1] != u'.'));
        if (!startsNumber) {
            out += c;
            continue;
        }
        qsizetype j = i;
        while (j < sql.size() && (sql[j].isDigit() || sql[j] == u'.'))
            ++j;
        // An exponent ("1e5") is still a number.
        if (j < sql.size() && (sql[j] == u'e' || sql[j] == u'E') && j + 1 < sql.size() &&
            (sql[j + 1].isDigit() || ((sql[j + 1] == u'+' || sql[j + 1] == u'-') && j + 2 < sql.size() &&
                                      sql[j + 2].isDigit()))) {
            j += 2;
            while (j < sql.size() && sql[j].isDigit())
                ++j;
        }
        out += QStringView(sql).mid(i, j - i);
        if (j < sql.size() && (sql[j].isLetter() || sql[j] == u'_'))
            out += u' ';
        i = j - 1;
    }
    return out;
}

}  // namespace

QString postgresText(const QString &sql)
{
    QString text = separateNumbers(sql);
    text.replace(QLatin1String("last_insert_rowid()"), QLatin1String("lastval()"), Qt::CaseInsensitive);
    return text;
}

bool isPostgres(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

QString adaptSql(const QSqlDatabase &db, const QString &sql)
{
    if (!isPostgres(db))
        return sql;
    // The engine library and the program may adapt from more than one thread.
    static QMutex mutex;
    static QHash<QString, QString> adapted;
    QMutexLocker lock(&mutex);
    auto it = adapted.constFind(sql);
    if (it == adapted.cend())
        it = adapted.insert(sql, postgresText(sql));
    return *it;
}

bool prepareSql(QSqlQuery &query, const QSqlDatabase &db, const QString &sql)
{
    return query.prepare(adaptSql(db, sql));
}

bool execSqlText(QSqlQuery &query, const QSqlDatabase &db, const QString &sql)
{
    return query.exec(adaptSql(db, sql));
}

void lockForWriting(const QSqlDatabase &db, const QStringList &tables)
{
    if (tables.isEmpty())
        return;
    if (isPostgres(db))
        execSql(db, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
    else
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE 0=1").arg(tables.first()));
}

qint64 insertedKey(QSqlQuery &query, const QSqlDatabase &db)
{
    if (!isPostgres(db)) {
        const QVariant key = query.lastInsertId();
        if (!key.isValid())
            throw DbError(QStringLiteral("Запись добавлена без ключа"));
        return key.toLongLong();
    }
    // The server knows the last value its identity sequences gave this session.
    QSqlQuery last(db);
    if (!last.exec(QStringLiteral("SELECT lastval()")) || !last.next())
        throw DbError(errorText(last.lastError()));
    return last.value(0).toLongLong();
}

}  // namespace kb
