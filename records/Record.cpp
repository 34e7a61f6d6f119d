/*
 * Builds the Russian messages that name a record with words agreeing in gender, and runs the two
 * database paths that every record kind shares. writeRecord wraps a save in one transaction: it
 * locks the tables, counts each referenced row, runs an optional side step, then runs the
 * statement. deletionRefusal runs a Removal's checks and returns the first refusal text;
 * removeRecord runs its statements and operation in one transaction. Both write paths report
 * failure by throwing, which skips the commit.
 */
#include "records/Record.h"

#include "kb/Dialect.h"
#include "kb/Sql.h"

namespace records {

namespace {

// A participle agreeing with the record's name: "удалён", "удалена", "удалено".
QString agreeing(RecordName::Gender gender, const char *masculine, const char *feminine, const char *neuter)
{
    // Masculine, and any other value, falls through to the masculine word.
    switch (gender) {
    case RecordName::Feminine:
        return QString::fromUtf8(feminine);
    case RecordName::Neuter:
        return QString::fromUtf8(neuter);
    case RecordName::Masculine:
        break;
    }
    return QString::fromUtf8(masculine);
}

QString deletedWord(RecordName::Gender gender) { return agreeing(gender, "удалён", "удалена", "удалено"); }
QString writtenWord(RecordName::Gender gender) { return agreeing(gender, "записан", "записана", "записано"); }

}  // namespace

QString deletedWhileEditedMessage(const RecordName &record)
{
    // Example: {"Правило № 12", Neuter} gives "Правило № 12 удалено другим пользователем, пока вы
    // его изменяли: ...".
    return QStringLiteral("%1 %2 другим пользователем, пока вы %3 изменяли: изменения не сохранены.")
        .arg(record.text, deletedWord(record.gender),
             record.gender == RecordName::Feminine ? QStringLiteral("её") : QStringLiteral("его"));
}

QString notFoundMessage(const RecordName &kind)
{
    QString found = QStringLiteral("найдена");
    // Feminine keeps "найдена"; Neuter gives "найдено"; Masculine gives "найден".
    if (kind.gender != RecordName::Feminine)
        found = kind.gender == RecordName::Neuter ? QStringLiteral("найдено") : QStringLiteral("найден");
    return QStringLiteral("%1 не %2: возможно, %3 удалил другой пользователь.")
        .arg(kind.text, found, kind.gender == RecordName::Feminine ? QStringLiteral("её") : QStringLiteral("его"));
}

QString referenceDeletedMessage(const RecordName &reference, const RecordName *added)
{
    const QString head = QStringLiteral("%1 %2 другим пользователем: ").arg(reference.text, deletedWord(reference.gender));
    // With no added record, the record being changed is the one that is not saved.
    if (!added)
        return head + QStringLiteral("изменения не сохранены.");
    return head + QStringLiteral("%1 не %2.").arg(added->text, writtenWord(added->gender));
}

void writeRecord(kb::Query &statement, EditMode mode, const QString &table, const RecordName &record,
                 const QList<RecordRef> &references, const std::function<void()> &before)
{
    // The same connection serves the lock, the counts and the transaction.
    const QSqlDatabase db = kb::defaultDb();
    kb::Transaction transaction(db);
    if (!references.isEmpty()) {
        // All the tables the save writes or relies on, at once and in one order in every form,
        // so that two saves never each hold a table the other waits for.
        QStringList tables{table.toUpper()};
        for (const RecordRef &r : references)
            if (!tables.contains(r.table, Qt::CaseInsensitive))
                tables << r.table.toUpper();
        tables.sort();
        kb::lockForWriting(db, tables);
        for (const RecordRef &r : references) {
            // Table and column names are the program's own; the key is a number.
            const qint64 found = kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3")
                                                       .arg(r.table, r.keyColumn, QString::number(r.id)),
                                                   db);
            // A count of 0 throws before the statement runs; the transaction is then never
            // committed.
            if (found == 0)
                throw RecordDeleted(referenceDeletedMessage(r.name, mode == EditMode::Adding ? &record : nullptr));
        }
    }
    if (before)
        before();
    statement.exec();
    // An INSERT is not checked; an UPDATE that matched no row means the stored record is gone.
    if (mode != EditMode::Adding && statement.rowsAffected() == 0)
        throw RecordDeleted(deletedWhileEditedMessage(record));
    // The commit is reached only when the checks, `before` and the statement have all succeeded.
    transaction.commit();
}

QString listMessage(const QString &prefix, const QStringList &items, ListFormat format)
{
    QString text = prefix;
    if (format == ListFormat::QuotedLines) {
        // Line feed before carriage return: the order the messages have always had (the
        // message box shows them as one line break).
        for (const QString &item : items)
            text += QStringLiteral("\n\r\"") + item + QLatin1Char('"');
    } else {
        text += items.join(QStringLiteral(", "));
    }
    return text;
}

QString deletionRefusal(const Removal &removal, qint64 id)
{
    const QString oid = QString::number(id);
    kb::Query work;
    for (const DependencyCheck &check : removal.checks) {
        QString refusal;
        // A custom check takes the place of sqlPrefix entirely.
        if (check.custom) {
            refusal = check.custom(oid);
        } else {
            // A single query object is reused for each check.
            work.setSql(check.sqlPrefix + oid);
            work.open();
            QStringList items;
            for (; !work.eof(); work.next())
                items << work.value(0).toString();
            if (!items.isEmpty())
                refusal = check.listItems ? listMessage(check.messagePrefix, items, check.format) : check.messagePrefix;
        }
        if (!refusal.isEmpty())
            return refusal;
    }
    // Empty means that no check refused, including when there are no checks.
    return {};
}

void removeRecord(const Removal &removal, qint64 id)
{
    const QString oid = QString::number(id);
    kb::Transaction transaction;
    for (const QString &statement : removal.statements)
        kb::execSql(statement + oid);
    // The operation runs after all statements, in the same transaction.
    if (removal.operation)
        removal.operation(id);
    transaction.commit();
}

}  // namespace records
