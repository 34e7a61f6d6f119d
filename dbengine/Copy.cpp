#include "dbengine/Copy.h"

#include "dbengine/Session.h"
#include "kb/CaseSchema.h"
#include "kb/Schema.h"
#include "kb/BatchInsert.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace dbengine {

namespace {

const QString kFromConnection = QStringLiteral("zelmora-copy-from");
const QString kToConnection = QStringLiteral("zelmora-copy-to");

// Progress is told every so many rows.
constexpr qint64 kProgressEvery = 5000;

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    const QSqlRecord record = db.record(kb::catalogName(db, table));
    QStringList out;
    for (int i = 0; i < record.count(); ++i)
        out << record.fieldName(i);
    return out;
}

// The columns both sides have, in the source's order.
QStringList sharedColumns(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table)
{
    const QStringList target = columnsOf(to, table);
    QStringList out;
    for (const QString &c : columnsOf(from, table))
        if (target.contains(c, Qt::CaseInsensitive))
            out << c;
    return out;
}

QString describe(const Source &s)
{
    if (!s.isServer())
        return QStringLiteral("каталоге «%1»").arg(s.directory);
    return QStringLiteral("базе данных «%1» на сервере PostgreSQL «%2»").arg(s.database, s.server());
}

[[noreturn]] void fail(const QString &table, const QString &text)
{
    throw kb::DbError(QStringLiteral("Копирование таблицы %1: %2").arg(table, text));
}

void copyTable(QSqlDatabase from, QSqlDatabase to, const QString &table, const CopyProgress &progress)
{
    const QStringList columns = sharedColumns(from, to, table);
    if (columns.isEmpty())
        fail(table, QStringLiteral("у таблицы нет общих столбцов в обеих базах"));
    const qint64 total = kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM ") + table, from);
    if (progress)
        progress(table, 0, total);

    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), table)))
        fail(table, QStringLiteral("чтение из источника: ") + kb::errorText(read.lastError(), from));

    // Keys travel with their rows; on a server a key column the database numbers itself
    // takes the given number only when told so.
    const QString overriding = kb::isPostgres(to) ? QStringLiteral(" OVERRIDING SYSTEM VALUE") : QString();
    QStringList parameters;
    for (int i = 0; i < columns.size(); ++i)
        parameters << QStringLiteral(":P%1").arg(i);
    kb::BatchInsert insert(to, QStringLiteral("INSERT INTO %1 (%2)%3 VALUES ").arg(table, columns.join(u','), overriding),
                           parameters.join(u','), int(columns.size()));
    // A server keeps no NUL character in a text; it would refuse the batch with a message
    // about the encoding that names no row. The row is named instead, before it is sent.
    const bool refusesNul = kb::isPostgres(to);
    qint64 copied = 0;
    try {
        while (read.next()) {
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant value = read.value(i);
                if (refusesNul && value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
                    fail(table, QStringLiteral("в строке с %1 = %2 столбец %3 содержит нулевой символ, который сервер "
                                               "PostgreSQL не хранит в тексте; уберите его в источнике. Ничего не записано.")
                                    .arg(columns[0], read.value(0).toString(), columns[i]));
                insert.bind(insert.row(), i, value);
            }
            insert.endRow();
            ++copied;
            if (progress && copied % kProgressEvery == 0)
                progress(table, copied, total);
        }
        insert.flush();
    } catch (const kb::DbError &e) {
        fail(table, QStringLiteral("запись в копию: ") + e.text());
    }
    if (read.lastError().isValid())
        fail(table, QStringLiteral("чтение из источника: ") + kb::errorText(read.lastError(), from));
    if (progress && copied % kProgressEvery != 0)
        progress(table, copied, total);
}

// The first knowledge-base table of the target that holds a row; empty when none does.
QString firstFilledTable(QSqlDatabase to)
{
    for (const QString &table : kb::tableNames() + (kb::hasCaseTables(to) ? kb::caseTableNames() : QStringList()))
        if (kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT 1) AS probe").arg(table), to) > 0)
            return table;
    return {};
}

// Opens the target of a copy, making its tables where there are none yet: a directory
// without a knowledge base gets a new one, a database on a server its tables.
QSqlDatabase openTarget(const Source &to)
{
    if (!to.isServer()) {
        if (!QFileInfo::exists(databaseFile(to.directory)))
            createKnowledgeBase(to.directory);
        return openKnowledgeBase(to.directory, kToConnection);
    }
    QSqlDatabase db = connectServer(to, kToConnection);
    if (!kb::hasSchema(db))
        kb::createSchema(db);
    return db;
}

}  // namespace

void advanceKeySequences(QSqlDatabase db)
{
    if (!kb::isPostgres(db))
        return;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                               "WHERE table_schema = current_schema() "
                               "AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')")))
        throw kb::DbError(kb::errorText(q.lastError(), db));
    QList<QPair<QString, QString>> keys;
    while (q.next())
        keys.append({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    for (const auto &[table, column] : keys) {
        // The names come from the server's own catalogue; quoted, as it spells them.
        const QString t = u'"' + QString(table).replace(u'"', QLatin1String("\"\"")) + u'"';
        const QString c = u'"' + QString(column).replace(u'"', QLatin1String("\"\"")) + u'"';
        // Only ever forwards: a number once given is not given again, also where its row
        // has been deleted since.
        QSqlQuery set(db);
        set.prepare(QStringLiteral("SELECT setval(k.seq, k.top) FROM (SELECT pg_get_serial_sequence(?, ?) AS seq, "
                                   "(SELECT MAX(%1) FROM %2) AS top) AS k "
                                   "WHERE k.top > COALESCE(pg_sequence_last_value(k.seq::regclass), 0)")
                        .arg(c, t));
        set.addBindValue(t);
        set.addBindValue(column);
        if (!set.exec())
            throw kb::DbError(QStringLiteral("%1: %2").arg(table, kb::errorText(set.lastError(), db)));
    }
}

void copyKnowledgeBase(QSqlDatabase from, QSqlDatabase to, const QString &targetName,
                       const CopyProgress &progress)
{
    // The target's own faults (locked by another program, say) name the target: the source
    // could be the one locked just as well.
    auto onTarget = [&targetName](const auto &step) {
        try {
            return step();
        } catch (const kb::DbError &e) {
            throw kb::DbError(QStringLiteral("Копирование в %1: %2").arg(targetName, e.text()));
        }
    };
    std::optional<kb::Transaction> tx;
    onTarget([&] { tx.emplace(to); });
    // Looked at inside the transaction: nothing is written into a knowledge base that
    // already has records.
    if (const QString filled = onTarget([&] { return firstFilledTable(to); }); !filled.isEmpty())
        throw kb::DbError(QStringLiteral("Копирование отменено: в %1 уже есть записи (таблица %2); "
                                         "копировать можно только в пустую базу знаний. Ничего не записано.")
                              .arg(targetName, filled));
    for (const QString &table : kb::tableNames())
        copyTable(from, to, table, progress);
    // The cases go with the knowledge; a source opened for reading that was made before
    // them has none to give.
    if (kb::hasCaseTables(from)) {
        if (!kb::hasCaseTables(to))
            onTarget([&] { kb::createCaseTables(to); });
        for (const QString &table : kb::caseTableNames())
            copyTable(from, to, table, progress);
    }
    onTarget([&] {
        advanceKeySequences(to);
        tx->commit();
    });
}

QString tidyAfterCopy(QSqlDatabase to)
{
    if (!kb::isPostgres(to))
        return {};
    // A server plans its statements from statistics of the tables, which a table filled at
    // once does not have yet, and reads an index alone only for pages it has marked as
    // visible to everyone: both are made now rather than when the server gets round to it.
    try {
        kb::execSql(to, QStringLiteral("VACUUM ANALYZE"));
    } catch (const kb::DbError &e) {
        return QStringLiteral("Предупреждение: копия записана полностью, но обслуживание базы данных после неё "
                              "(VACUUM ANALYZE) не выполнено: %1. Сервер выполнит его позже сам.")
            .arg(e.text());
    }
    return {};
}

QString copyKnowledgeBase(const Source &from, const Source &to, const CopyProgress &progress)
{
    struct Connections {
        ~Connections()
        {
            dropConnection(kFromConnection);
            dropConnection(kToConnection);
        }
    } connections;
    QSqlDatabase source, target;
    try {
        source = openSource(from, kFromConnection);
    } catch (const kb::DbError &e) {
        throw kb::DbError(QStringLiteral("Не удалось открыть источник копирования в %1: %2").arg(describe(from), e.text()));
    }
    try {
        target = openTarget(to);
    } catch (const kb::DbError &e) {
        throw kb::DbError(QStringLiteral("Не удалось открыть базу знаний, в которую копируется, в %1: %2")
                              .arg(describe(to), e.text()));
    }
    copyKnowledgeBase(source, target, describe(to), progress);
    return tidyAfterCopy(target);
}

}  // namespace dbengine
