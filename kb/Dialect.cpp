#include "kb/Dialect.h"

#include "kb/Sql.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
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

// The statement's own words, in upper case, each with where it starts: what lies outside
// quotes and parentheses, so that a subquery's ORDER BY is not taken for the statement's.
struct TopWord {
    QString word;
    qsizetype at;
};

// Calls visit(i) for each character outside quotes and parentheses; visit returns the place
// of the last character it took in (i itself, or the end of a word it read whole).
template <typename Visit>
void forEachTopLevel(QStringView text, Visit visit)
{
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0) {
            i = visit(i);
        }
    }
}

QList<TopWord> topLevelWords(const QString &sql)
{
    QList<TopWord> words;
    forEachTopLevel(sql, [&](qsizetype i) {
        const QChar c = sql[i];
        if (!(c.isLetter() || c == u'_') || (i > 0 && isWordChar(sql[i - 1])))
            return i;
        qsizetype j = i;
        while (j < sql.size() && isWordChar(sql[j]))
            ++j;
        words.append({sql.mid(i, j - i).toUpper(), i});
        return j - 1;
    });
    return words;
}

// Splits a list at its commas outside quotes and parentheses; the parts trimmed.
QStringList splitTopLevel(QStringView text)
{
    QStringList parts;
    qsizetype start = 0;
    forEachTopLevel(text, [&](qsizetype i) {
        if (text[i] == u',') {
            parts << text.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
        return i;
    });
    parts << text.mid(start).trimmed().toString();
    return parts;
}

QString unqualified(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// SQLite sorts the rows of a UNION by a term that names a column of the first SELECT as it
// is written there ("ORDER BY R.RULE_ID", where the column is "R.RULE_ID OID"); PostgreSQL
// knows only the result's own column names there. Such a term of the closing ORDER BY
// becomes the number of the column it names, which both read alike.
QString unionOrderByNumber(const QString &sql)
{
    const QList<TopWord> words = topLevelWords(sql);
    bool compound = false;
    qsizetype orderAt = -1, selectEnd = -1, fromAt = -1;
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString &word = words[w].word;
        if (selectEnd < 0 && word == QLatin1String("SELECT")) {
            selectEnd = words[w].at + word.size();
            if (w + 1 < words.size() && (words[w + 1].word == QLatin1String("DISTINCT") ||
                                         words[w + 1].word == QLatin1String("ALL")))
                selectEnd = words[w + 1].at + words[w + 1].word.size();
        } else if (selectEnd >= 0 && fromAt < 0 && word == QLatin1String("FROM")) {
            fromAt = words[w].at;
        } else if (word == QLatin1String("UNION") || word == QLatin1String("EXCEPT") ||
                   word == QLatin1String("INTERSECT")) {
            compound = true;
        } else if (compound && word == QLatin1String("ORDER") && w + 1 < words.size() &&
                   words[w + 1].word == QLatin1String("BY")) {
            orderAt = words[w + 1].at + 2;
        }
    }
    if (orderAt < 0 || selectEnd < 0 || fromAt < selectEnd)
        return sql;
    // The first SELECT's columns: each as written, and its name in the result.
    struct Column {
        QString expression, name;
    };
    QList<Column> columns;
    static const QRegularExpression aliased(
        QStringLiteral("^(.*?\\S)\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &item : splitTopLevel(QStringView(sql).mid(selectEnd, fromAt - selectEnd))) {
        const auto m = aliased.match(item);
        if (m.hasMatch())
            columns.append({m.captured(1).trimmed(), m.captured(2)});
        else
            columns.append({item, unqualified(item)});
    }
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
    QStringList terms;
    for (const QString &term : splitTopLevel(QStringView(sql).mid(orderAt))) {
        const auto d = direction.match(term);
        const QString key = d.hasMatch() ? term.left(d.capturedStart()).trimmed() : term;
        qsizetype found = -1;
        for (qsizetype c = 0; c < columns.size() && found < 0; ++c)
            if (columns[c].expression.compare(key, Qt::CaseInsensitive) == 0 ||
                columns[c].name.compare(key, Qt::CaseInsensitive) == 0 ||
                (key.contains(u'.') && unqualified(columns[c].expression).compare(unqualified(key), Qt::CaseInsensitive) == 0 &&
                 !columns[c].expression.contains(u'.')))
                found = c;
        if (found < 0)
            terms << term;
        else
            terms << QString::number(found + 1) + (d.hasMatch() ? u' ' + d.captured(1) : QString());
    }
    return sql.left(orderAt) + u' ' + terms.join(QStringLiteral(", "));
}

}  // namespace

QString postgresText(const QString &sql)
{
    QString text = unionOrderByNumber(separateNumbers(sql));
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
    if (it == adapted.cend()) {
        // Texts with their numbers written in (a sitting's, a task's) keep coming over a
        // long consultation: the memory starts afresh rather than grow without end.
        if (adapted.size() >= 4096)
            adapted.clear();
        it = adapted.insert(sql, postgresText(sql));
    }
    return *it;
}

void readOnce(QSqlQuery &query, const QSqlDatabase &db) { query.setForwardOnly(!isPostgres(db)); }

QString catalogName(const QSqlDatabase &db, const QString &table)
{
    return isPostgres(db) ? table.toLower() : table;
}

bool prepareSql(QSqlQuery &query, const QSqlDatabase &db, const QString &sql)
{
    return query.prepare(adaptSql(db, sql));
}

bool execSqlText(QSqlQuery &query, const QSqlDatabase &db, const QString &sql)
{
    return query.exec(adaptSql(db, sql));
}

QSqlQuery selectOnce(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    readOnce(q, db);
    if (!execSqlText(q, db, sql))
        throw DbError(errorText(q.lastError(), db));
    return q;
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
        throw DbError(errorText(last.lastError(), db));
    return last.value(0).toLongLong();
}

}  // namespace kb
