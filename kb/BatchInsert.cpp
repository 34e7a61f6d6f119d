#include "kb/BatchInsert.h"

#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include <algorithm>
#include <cmath>

namespace kb {

namespace {

// A value as an element of an array literal ("{1,2.5,\"a \\\"b\\\"\",NULL}").
void appendElement(QString &out, const QVariant &v)
{
    if (v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out += QString::number(v.toLongLong());
        return;
    case QMetaType::Bool:
        out += v.toBool() ? u'1' : u'0';
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            out += QLatin1String("NaN");
        else if (std::isinf(d))
            out += d > 0 ? QLatin1String("Infinity") : QLatin1String("-Infinity");
        else
            out += QString::number(d, 'g', 17);
        return;
    }
    case QMetaType::QByteArray:
        // bytea's hex form; the backslash is doubled inside the quoted element.
        out += QLatin1String("\"\\\\x") + QString::fromLatin1(v.toByteArray().toHex()) + u'"';
        return;
    default:
        break;
    }
    out += u'"';
    for (const QChar c : v.toString()) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

// The type of an array parameter, after the values of its column (none when every value is
// NULL: the column is then written as a plain NULL, which takes the target's type): bytes make bytea, a text
// makes text, a fraction makes double precision, and whole numbers bigint (a column of
// SQLite's may hold a fraction or a text in a whole-number column; the server converts
// from the widest as it would from a single value).
QString arrayType(const std::vector<QVariant> &pending, int column, int columns, int rows)
{
    enum { Whole, Fraction, Text, Bytes } widest = Whole;
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        const QVariant &v = pending[size_t(r * columns + column)];
        if (v.isNull())
            continue;
        any = true;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            break;
        case QMetaType::Double:
            widest = std::max(widest, Fraction);
            break;
        case QMetaType::QByteArray:
            widest = Bytes;
            break;
        default:
            widest = std::max(widest, Text);
            break;
        }
    }
    if (!any)
        return {};
    switch (widest) {
    case Whole:
        return QStringLiteral("bigint[]");
    case Fraction:
        return QStringLiteral("double precision[]");
    case Bytes:
        return QStringLiteral("bytea[]");
    default:
        return QStringLiteral("text[]");
    }
}

}  // namespace

WriteTogether::WriteTogether(QSqlDatabase db) : db_(db), server_(isPostgres(db)) {}

void WriteTogether::add(const QString &sql)
{
    if (server_)
        kept_ << adaptSql(db_, sql);
    else
        execSql(db_, sql);
}

void WriteTogether::run()
{
    if (kept_.isEmpty())
        return;
    QString sql;
    if (kept_.size() > 1) {
        sql = QStringLiteral("WITH ");
        for (qsizetype i = 0; i + 1 < kept_.size(); ++i)
            sql += (i ? QStringLiteral(", w%1 AS (") : QStringLiteral("w%1 AS (")).arg(i) + kept_[i] + u')';
        sql += u' ';
    }
    sql += kept_.last();
    kept_.clear();
    // Already adapted part by part: the text goes as it is.
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw DbError(errorText(q.lastError(), db_));
}

BatchInsert::BatchInsert(QSqlDatabase db, const QString &head, const QString &row, int columns,
                         WriteTogether *together)
    : db_(db), head_(head), row_(row), columns_(columns), together_(together), server_(isPostgres(db)),
      batchRows_(server_ ? kServerRows : kRows), full_(db), last_(db)
{
    for (int i = 0; i < (server_ ? 1 : kRows) * columns; ++i)
        names_ << QStringLiteral(":P%1").arg(i);
}

void BatchInsert::flushArrays()
{
    // "insert into T (columns) values " + "(:P0, :P1, 5)" becomes
    // "insert into T (columns) select u.c0, u.c1, 5 from unnest(CAST(:P0 AS bigint[]), ...) AS u(c0, c1)".
    QString head = head_.trimmed();
    if (head.endsWith(QLatin1String("values"), Qt::CaseInsensitive))
        head.chop(6);
    QString select = row_;
    QStringList arrays, names;
    std::vector<int> passed;
    for (int c = columns_ - 1; c >= 0; --c) {
        const QString type = arrayType(pending_, c, columns_, rows_);
        select.replace(QStringLiteral(":P%1").arg(c), type.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("u.c%1").arg(c));
        if (type.isEmpty())
            continue;
        arrays.prepend(QStringLiteral("CAST(:P%1 AS %2)").arg(c).arg(type));
        names.prepend(QStringLiteral("c%1").arg(c));
        passed.insert(passed.begin(), c);
    }
    // With every column NULL the rows are only counted.
    const QString from = arrays.isEmpty()
                             ? QStringLiteral("generate_series(1, %1)").arg(rows_)
                             : QStringLiteral("unnest(") + arrays.join(QStringLiteral(", ")) + QStringLiteral(") AS u(") +
                                   names.join(QStringLiteral(", ")) + u')';
    // The arrays go into the text as literals quoted by the driver itself, as it quotes the
    // values of a prepared statement: one round trip to the server instead of preparing,
    // running and releasing a statement, which a consultation step would pay three times.
    const QString skeleton = adaptSql(db_, head + QStringLiteral(" SELECT ") + select + QStringLiteral(" FROM ") + from);
    QHash<QString, QString> literals;
    for (const int c : passed) {
        QString array;
        array.reserve(rows_ * 8);
        array += u'{';
        for (int r = 0; r < rows_; ++r) {
            if (r)
                array += u',';
            appendElement(array, pending_[size_t(r * columns_ + c)]);
        }
        array += u'}';
        QSqlField field(QString(), QMetaType(QMetaType::QString));
        field.setValue(array);
        literals.insert(names_[c], db_.driver()->formatValue(field));
    }
    // Each parameter is put in once, in one pass, so that a literal's own text is never
    // taken for a parameter.
    static const QRegularExpression parameter(QStringLiteral(":P\\d+"));
    QString sql;
    qsizetype done = 0;
    for (auto m = parameter.globalMatch(skeleton); m.hasNext();) {
        const auto match = m.next();
        sql += QStringView(skeleton).mid(done, match.capturedStart() - done);
        sql += literals.value(match.captured(), match.captured());
        done = match.capturedEnd();
    }
    sql += QStringView(skeleton).mid(done);
    rows_ = 0;
    if (together_) {
        together_->keep(sql);
        return;
    }
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw DbError(errorText(q.lastError(), db_));
}

void BatchInsert::flush()
{
    if (rows_ == 0)
        return;
    // A column never bound is NULL.
    if (pending_.size() < size_t(rows_ * columns_))
        pending_.resize(size_t(rows_ * columns_));
    if (server_) {
        flushArrays();
        return;
    }
    QSqlQuery &q = rows_ == kRows ? full_ : last_;
    if (&q == &last_ || !fullPrepared_) {
        prepare(q, rows_);
        if (&q == &full_)
            fullPrepared_ = true;
    }
    for (int i = 0; i < rows_ * columns_; ++i)
        q.bindValue(names_[i], pending_[size_t(i)]);
    if (!q.exec())
        throw DbError(errorText(q.lastError(), db_));
    rows_ = 0;
}

void BatchInsert::prepare(QSqlQuery &q, int rows)
{
    q = QSqlQuery(db_);
    QString sql = head_;
    for (int r = 0; r < rows; ++r) {
        QString values = row_;
        // The row's parameters renumbered for its place in the batch, the highest first so
        // that ":P1" does not catch the start of ":P10".
        for (int c = columns_ - 1; c >= 0; --c)
            values.replace(QStringLiteral(":P%1").arg(c), QStringLiteral(":Q%1").arg(r * columns_ + c));
        values.replace(QStringLiteral(":Q"), QStringLiteral(":P"));
        sql += (r ? QStringLiteral(", (") : QStringLiteral("(")) + values + u')';
    }
    if (!prepareSql(q, db_, sql))
        throw DbError(errorText(q.lastError(), db_));
}

}  // namespace kb
