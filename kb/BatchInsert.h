#pragma once
// Many rows of one table written with few statements.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace kb {

// Statements that change rows and belong together, run as one. On a server they go as one
// statement, each but the last a part of its WITH: one round trip, run whole or not at all,
// and every part sees the rows as they were before the statement (a DELETE in it never
// meets what an INSERT in it writes). On SQLite each runs at once, in the caller's
// transaction. The parts must not depend on each other's changes, nor touch the same rows:
// the server runs them in an order of its own.
class WriteTogether {
public:
    explicit WriteTogether(QSqlDatabase db);
    // Adds a statement as SQLite reads it; on SQLite it runs now. Throws DbError on failure.
    void add(const QString &sql);
    // Runs what was kept (nothing on SQLite). Throws DbError on failure.
    void run();

private:
    friend class BatchInsert;
    // A statement already in the server's form (a batch's, with its arrays written in).
    void keep(const QString &serverSql) { kept_ << serverSql; }

    QSqlDatabase db_;
    bool server_;
    QStringList kept_;
};

// Writes rows with one insert of many rows at a time: a statement costs far more than a row
// (on a server, a round trip each), and a network of a hundred thousand rules has half a
// million rows. Each statement of a full batch is prepared once and run again and again;
// its parameters are bound by name, the names made once. The last, shorter batch has a
// statement of its own. Rows are written in the order they were given. On PostgreSQL a
// batch of thousands of rows goes as one statement whose parameters are whole columns
// (arrays), which the server unrolls.
class BatchInsert {
public:
    // head: "insert into T (columns) values "; row: the values of one row, with the
    // parameters of the row numbered from 0 (":P0, :P1, 5"); columns: that many parameters.
    // With together, a server's batches are added to it instead of being run.
    BatchInsert(QSqlDatabase db, const QString &head, const QString &row, int columns,
                WriteTogether *together = nullptr);

    // Binds the value of column c of row r of the batch being filled.
    void bind(int r, int c, const QVariant &value)
    {
        const size_t i = size_t(r * columns_ + c);
        // The batch grows as it fills: a server's batch holds thousands of rows, and a
        // consultation step writes a few dozen.
        if (i >= pending_.size())
            pending_.resize(std::min(size_t(batchRows_ * columns_), std::max(pending_.size() * 2, i + 1)));
        pending_[i] = value;
    }
    // Ends the row being filled; runs the batch when it is full.
    void endRow()
    {
        if (++rows_ == batchRows_)
            flush();
    }
    // Writes the rows still pending. Throws DbError when the statement fails.
    void flush();
    // The row being filled.
    int row() const { return rows_; }

    static constexpr int kRows = 64;
    // On a server a batch is one statement whatever its size: each of its columns goes as
    // one array parameter.
    static constexpr int kServerRows = 16384;

private:
    void prepare(QSqlQuery &q, int rows);
    void flushArrays();

    QSqlDatabase db_;
    QString head_, row_;
    int columns_;
    WriteTogether *together_;
    bool server_;
    int batchRows_;
    QStringList names_;
    std::vector<QVariant> pending_;
    int rows_ = 0;
    QSqlQuery full_, last_;
    bool fullPrepared_ = false;
};

}  // namespace kb
