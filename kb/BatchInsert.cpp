#include "kb/BatchInsert.h"

#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QSqlError>

namespace kb {

BatchInsert::BatchInsert(QSqlDatabase db, const QString &head, const QString &row, int columns)
    : db_(db), head_(head), row_(row), columns_(columns), pending_(size_t(kRows * columns)), full_(db), last_(db)
{
    for (int i = 0; i < kRows * columns; ++i)
        names_ << QStringLiteral(":P%1").arg(i);
}

void BatchInsert::flush()
{
    if (rows_ == 0)
        return;
    QSqlQuery &q = rows_ == kRows ? full_ : last_;
    if (&q == &last_ || !fullPrepared_) {
        prepare(q, rows_);
        if (&q == &full_)
            fullPrepared_ = true;
    }
    for (int i = 0; i < rows_ * columns_; ++i)
        q.bindValue(names_[i], pending_[size_t(i)]);
    if (!q.exec())
        throw DbError(errorText(q.lastError()));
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
        throw DbError(errorText(q.lastError()));
}

}  // namespace kb
