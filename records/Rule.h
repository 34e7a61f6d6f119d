#pragma once
// Rules: the conclusion of a rule with its load, save and removal (with its conditions), the
// rule list's statement, the choices of the rule form, the header the one-rule conditions form
// shows, and the text that names a rule before its deletion.

#include "records/Record.h"

#include <QVariant>

#include <optional>

namespace records {

struct Rule {
    qint64 id = 0;
    qint64 taskId = 0;
    qint64 subtaskId = 0;
    qint64 factId = 0;
    qint64 valueId = -1;  // -1: a numeric conclusion, whose expression is `action`
    QVariant trust;
    QString action;
    QString source;
};

std::optional<Rule> loadRule(qint64 id);
// The data type of the entity a rule concludes on, as stored (empty without the rule).
QString ruleConclusionType(qint64 ruleId);
// The data type of an entity as the rule form reads it (empty when it is gone).
QString ruleFactType(qint64 factId);

// Names in the messages when a record the rule refers to was deleted meanwhile.
struct RuleReferenceNames {
    QString taskName;
    QString subtaskName;
    QString factName;
    QString valueMean;  // used when the rule has a value
};
// Writes the rule, which refers to its task, subtask, entity and value (each must still
// exist); `trust` is the certainty as typed. Returns the key of a new rule (the rule's own
// when changing).
qint64 saveRule(const Rule &rule, int trust, EditMode mode, const RuleReferenceNames &names);

// The choices of the rule form: the task's subtasks, its entities, an entity's values.
QString ruleSubtaskChoicesSql(qint64 taskId);
QString ruleFactChoicesSql(qint64 taskId);
QString ruleValueChoicesSql(qint64 factId);

// The rule list of a task, read as one table (a title click orders its names in Russian
// order), without ORDER BY; its default order.
QString ruleListSelect(qint64 taskId);
QString ruleListOrder();

// Deletes a rule with its conditions, the conditions first, in one transaction: a failure
// leaves both as they were (kb::DbError is thrown).
void DeleteRule(qint64 ruleId);
// A rule's removal: no checks, DeleteRule.
Removal ruleRemoval();
// What goes when a rule is deleted, for the question asked first: the rule's number and
// conclusion and how many conditions go with it, as the knowledge base holds them now.
QString ruleDeletionText(qint64 ruleId);

// The rule as the conditions form shows it above its conditions.
struct RuleHeader {
    QString factName;
    QVariant trust;
    QString mean;          // the value's text, or the expression of a numeric conclusion
    bool complete = true;  // false: the rule's value is gone
};
std::optional<RuleHeader> loadRuleHeader(qint64 ruleId);

// Throws away a task's network tables (a task without a goal entity has no network).
void clearTaskNetwork(qint64 taskId);

}  // namespace records
