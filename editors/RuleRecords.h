#pragma once
// The record operations on rules and their conditions that several windows share (the rule
// list, the one-rule conditions form, the network's menu). No widgets here: the callers ask
// and tell the user; these only read and write the knowledge base.

#include <QString>

namespace editors {

// Deletes a rule with its conditions, the conditions first, in one transaction: a failure
// leaves both as they were (kb::DbError is thrown).
void DeleteRule(qint64 ruleId);

// Deletes one condition of a rule or of a metarule.
void DeleteCondition(qint64 condId);

// The order of a conditions list until a title is clicked: by the entity's name, in Russian order.
inline const QString kConditionsOrder = QStringLiteral("FACT_NAME COLLATE RUSSIAN");

// The conditions of one rule, both kinds: those on a symbolic entity with the value's text as
// MEAN, those on a numeric entity (VALUE_ID -1) with their expression as MEAN. Fields:
// FACT_ID, VALUE_ID, BOOL, COND_ID, RULE_ID, MEAN, FACT_NAME, FACT_QUESTION, NOTEQUAL.
// orderBy is what follows " ORDER BY " (the entity name unless a title was clicked).
QString ruleConditionsSql(qint64 ruleId, const QString &orderBy = kConditionsOrder);
// The same statement without its ORDER BY clause, for a list that sorts by its titles.
QString ruleConditionsHead(qint64 ruleId);

// Rebuilds the network tables of a task after its rules changed: the task's rows are thrown
// away and the network of its goal is built. Returns false when the task has no goal entity;
// its network tables are then left empty.
bool RebuildRuleNetwork(int taskId);

// What a cell or a text shows for a relation code: its name, "?" outside the table.
QString relationText(const QVariant &code);

// What goes when a rule is deleted, for the question asked first: the rule's number and
// conclusion and how many conditions go with it, as the knowledge base holds them now.
QString ruleDeletionText(qint64 ruleId);
// A condition named for the question before its deletion: whose condition it is (a rule's or
// a metarule's number) and its text: the entity, the relation and the value or expression.
QString conditionDeletionText(bool metarule, qint64 ownerId, const QString &factName, const QVariant &relation,
                              const QString &mean);

}  // namespace editors
