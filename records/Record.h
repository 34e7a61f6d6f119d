#pragma once
// What every kind of record shares, without widgets: whether a record is being added or
// changed, how messages name a record, the one transaction that writes a record after making
// sure the records it refers to are still there, and the checks that refuse a deletion while
// other records refer to the one to be deleted. The edit forms and record panels (ui/) ask and
// tell the user; the units of this room (one per kind: Topic, Task, Subtask, Entity, Value,
// Rule, Condition, Metarule) hold the kind's statements and run them.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kb {
class Query;
}

namespace records {

// A list's statement in its default order, and the prefix a click on a column title completes
// with the column's alias (it ends with ORDER BY).
struct ListStatements {
    QString sql;
    QString sortPrefix;
};
// What a list that sorts by its titles appends before the clicked column's alias.
inline const QString kOrderBy = QStringLiteral(" ORDER BY ");

// An edit form either enters a new record or changes a stored one.
enum class EditMode { Adding, Changing };

// What the user typed cannot be saved; the text says why (shown by the general error display).
class InputError : public std::runtime_error {
public:
    explicit InputError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The record a form writes, or one it refers to, was deleted by another user meanwhile. Thrown
// inside the save's transaction, it takes back everything of that save; the general error
// display shows its text and the form stays open with what was typed.
class RecordDeleted : public InputError {
public:
    explicit RecordDeleted(const QString &text) : InputError(text) {}
};

// How a message names a record: "Сущность «Температура»", "Правило № 12", "новое значение".
// The gender agrees the words around it: удалена / удалено / удалён, её / его.
struct RecordName {
    enum Gender { Feminine, Neuter, Masculine };
    QString text;
    Gender gender = Feminine;
};

// A record the written record refers to (its task, its entity, its rule...).
struct RecordRef {
    QString table;
    QString keyColumn;
    qint64 id = 0;
    RecordName name;
};

// "Тема не найдена: возможно, её удалил другой пользователь." (the record's kind alone).
QString notFoundMessage(const RecordName &kind);
// "Сущность «Температура» удалена другим пользователем, пока вы её изменяли: изменения не
// сохранены."
QString deletedWhileEditedMessage(const RecordName &record);
// "Задача «Диагноз» удалена другим пользователем: новая сущность не записана." (a record being
// added) or "...: изменения не сохранены." (a record being changed, added == nullptr).
QString referenceDeletedMessage(const RecordName &reference, const RecordName *added);

// Writes a record (into `table`) in one transaction, so that a record deleted by another user
// meanwhile is never written half or as an orphan:
//  - the records it refers to are taken first, with the record's own table (another user
//    cannot delete them until the transaction ends), and must still exist;
//  - `before` runs the statements that go with the record (they are taken back with it);
//  - the statement runs: an INSERT when adding; when changing the UPDATE of the record, which
//    must find it.
// A refusal rolls everything back and throws RecordDeleted naming the record: `record` is the
// stored record as loaded when changing ("Сущность «Температура»") and the new record when
// adding ("новая сущность"). A failed statement throws kb::DbError.
void writeRecord(kb::Query &statement, EditMode mode, const QString &table, const RecordName &record,
                 const QList<RecordRef> &references = {}, const std::function<void()> &before = {});

// --- Deletion under checks -------------------------------------------------------------------

// How a refusal lists the dependants it found.
enum class ListFormat {
    QuotedLines,  // prefix, then each item on its own line in double quotes
    Commas,       // prefix, then the items separated by ", "
};

// The refusal text: the prefix followed by the items in the given format.
QString listMessage(const QString &prefix, const QStringList &items, ListFormat format);

// One check before a deletion: a SELECT whose rows refuse it, listed in the message.
struct DependencyCheck {
    QString sqlPrefix;      // a SELECT ending where the record's OID is appended
    QString messagePrefix;  // the refusal text before the items
    ListFormat format = ListFormat::QuotedLines;
    bool listItems = true;  // false: the refusal is the prefix alone
    // A check of its own instead (for refusals built from several columns): given the OID,
    // the refusal text, or empty to go on.
    std::function<QString(const QString &oid)> custom = {};
};

// How a record of a kind is removed: what refuses it, and what runs.
struct Removal {
    // Run in order; the first that finds dependants refuses, and nothing is deleted.
    QList<DependencyCheck> checks;
    // Statement prefixes, each followed by the OID, run in this order in one transaction
    // (a record's conditions before the record).
    QStringList statements;
    // The text the user is shown when a statement fails; empty: the database's own text.
    QString failedMessage;
    // A record operation of its own, run after the statements in the same transaction (it
    // throws kb::DbError on failure): for a record kind that other windows delete too, so
    // that there is one place that deletes it.
    std::function<void(qint64 id)> operation = {};
};

// The first refusal of the checks for the record, or empty when nothing refers to it.
QString deletionRefusal(const Removal &removal, qint64 id);
// Runs the statements and the operation in one transaction (kb::DbError on failure: nothing
// is deleted).
void removeRecord(const Removal &removal, qint64 id);

}  // namespace records
