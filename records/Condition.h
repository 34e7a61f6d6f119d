#pragma once
// Conditions of rules and of metarules: the condition record with its load, save and removal,
// the choices of the condition form, a rule's conditions list, and the texts that name a
// condition and its relation.

#include "records/Record.h"

#include <QVariant>

#include <optional>

namespace records {

struct Condition {
    qint64 id = 0;
    qint64 owner = 0;        // the rule's or the metarule's number
    bool metarule = false;   // whose condition it is
    qint64 factId = 0;
    qint64 valueId = -1;     // -1: a condition on a numeric entity, whose expression is `action`
    qint64 relation = 0;     // kb's relation code (NOTEQUAL)
    QString action;
};

// The stored condition's entity, value and relation (not its expression: conditionAction).
std::optional<Condition> loadCondition(qint64 id);
// The expression of a stored condition on a numeric entity (empty when it is gone).
QString conditionAction(qint64 condId);
// The data type of an entity as the condition form reads it (empty when it is gone).
QString conditionFactType(qint64 factId);

// Names in the messages when a record the condition refers to was deleted meanwhile.
struct ConditionReferenceNames {
    QString factName;
    QString valueMean;  // used for a condition with a value
};
// Writes the condition, which refers to its rule (or metarule), its entity and its value
// (each must still exist).
void saveCondition(const Condition &condition, EditMode mode, const ConditionReferenceNames &names);

// The choices of the condition form: the task's entities, an entity's values.
QString conditionFactChoicesSql(qint64 taskId);
QString conditionValueChoicesSql(qint64 factId);

// Deletes one condition of a rule or of a metarule.
void DeleteCondition(qint64 condId);
// The removal of a rule's condition (DeleteCondition) and of a metarule's condition.
Removal conditionRemoval();
Removal metaConditionRemoval();

// The order of a conditions list until a title is clicked: by the entity's name, in Russian order.
inline const QString kConditionsOrder = QStringLiteral("FACT_NAME COLLATE RUSSIAN");

// The conditions of one rule, both kinds: those on a symbolic entity with the value's text as
// MEAN, those on a numeric entity (VALUE_ID -1) with their expression as MEAN. Fields:
// FACT_ID, VALUE_ID, BOOL, COND_ID, RULE_ID, MEAN, FACT_NAME, FACT_QUESTION, NOTEQUAL.
// orderBy is what follows " ORDER BY " (the entity name unless a title was clicked).
QString ruleConditionsSql(qint64 ruleId, const QString &orderBy = kConditionsOrder);
// The same statement without its ORDER BY clause, for a list that sorts by its titles, and
// that clause in the default order.
QString ruleConditionsHead(qint64 ruleId);
QString ruleConditionsOrder();

// What a cell or a text shows for a relation code: its name, "?" outside the table.
QString relationText(const QVariant &code);
// A condition named for the question before its deletion: whose condition it is (a rule's or
// a metarule's number) and its text: the entity, the relation and the value or expression.
QString conditionDeletionText(bool metarule, qint64 ownerId, const QString &factName, const QVariant &relation,
                              const QString &mean);

}  // namespace records
