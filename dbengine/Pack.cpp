#include "dbengine/Pack.h"

#include "dbengine/Session.h"
#include "kb/Sql.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

namespace dbengine {

namespace {

const QString kConnection = QStringLiteral("zelmora-pack");

// The database opened for reading and writing with exclusive access, for one step. The
// exclusive lock is taken by the first transaction and held until the connection closes;
// closing gives everything up again, also when the step failed.
class ExclusiveDatabase {
public:
    ExclusiveDatabase(const QString &directory, int busyTimeoutMs)
    {
        const QString file = databaseFile(directory);
        // Opening a file that is not there would create an empty one.
        if (!QFileInfo(file).isFile())
            throw kb::DbError(QStringLiteral("В каталоге «%1» нет базы знаний").arg(directory));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(file);
        connection_.db = db;
        if (!db.open())
            throw kb::DbError(db.lastError().text());
        kb::execSql(db, QStringLiteral("PRAGMA busy_timeout=") + QString::number(busyTimeoutMs));
        kb::execSql(db, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        kb::execSql(db, QStringLiteral("BEGIN EXCLUSIVE"));
        connection_.inTransaction = true;
    }

    QSqlDatabase db() const { return connection_.db; }

    void commit()
    {
        kb::execSql(connection_.db, QStringLiteral("COMMIT"));
        connection_.inTransaction = false;
    }

private:
    // Released however the step ends, a failed opening included.
    struct Connection {
        QSqlDatabase db;
        bool inTransaction = false;
        Connection() = default;
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;
        ~Connection()
        {
            if (db.isValid()) {
                if (inTransaction)
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
        }
    };
    Connection connection_;
};

// A quick check of a table and its indexes; the database's own findings when it is not
// whole. An unknown table is the database's own "no such table".
void checkTable(QSqlDatabase db, const QString &table)
{
    kb::Query check(QStringLiteral("PRAGMA quick_check(") + table + u')', db);
    check.open();
    QStringList findings;
    for (; !check.eof(); check.next())
        findings << check.value(0).toString();
    if (findings != QStringList{QStringLiteral("ok")})
        throw kb::DbError(findings.join(u'\n'));
}

}  // namespace

const QStringList &PackTables()
{
    static const QStringList tables = {
        QStringLiteral("TCondition"), QStringLiteral("TFact"),    QStringLiteral("TMeta"),
        QStringLiteral("TRule"),      QStringLiteral("TSubtask"), QStringLiteral("TTask"),
        QStringLiteral("TTopic"),     QStringLiteral("TValue"),   QStringLiteral("TDialog"),
        QStringLiteral("TNextver"),   QStringLiteral("TReb"),     QStringLiteral("TRFact"),
        QStringLiteral("TSitting"),   QStringLiteral("TVer"),
    };
    return tables;
}

int packStart(bool withKnowledgeBase) { return withKnowledgeBase ? 0 : kFirstWorkTable; }

void PackParadoxTable(const QString &directory, const QString &table, int busyTimeoutMs)
{
    // Only the fixed names of the list are ever put into the statements.
    if (!PackTables().contains(table))
        throw kb::DbError(QStringLiteral("Таблица %1 не упаковывается").arg(table));
    ExclusiveDatabase base(directory, busyTimeoutMs);
    checkTable(base.db(), table);
    kb::execSql(base.db(), QStringLiteral("REINDEX ") + table);
    base.commit();
}

void reclaimFreeSpace(const QString &directory, int busyTimeoutMs)
{
    ExclusiveDatabase base(directory, busyTimeoutMs);
    // VACUUM cannot run inside a transaction; the exclusive lock stays after the commit.
    base.commit();
    kb::execSql(base.db(), QStringLiteral("VACUUM"));
    kb::Query checkpoint(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), base.db());
    checkpoint.open();
    // (busy, log frames, frames checkpointed): with the file held exclusively nobody can be
    // in the way, but a log that could not be emptied is not reported as packed.
    if (!checkpoint.eof() && checkpoint.value(0).toInt() != 0)
        throw kb::DbError(QStringLiteral("database is locked"));
}

void packDatabase(const QString &directory, bool withKnowledgeBase, const PackProgress &packed,
                  int busyTimeoutMs)
{
    const QStringList &tables = PackTables();
    for (int position = packStart(withKnowledgeBase); position < tables.size(); ++position) {
        PackParadoxTable(directory, tables[position], busyTimeoutMs);
        if (packed)
            packed(position, tables[position]);
    }
    reclaimFreeSpace(directory, busyTimeoutMs);
}

}  // namespace dbengine
