#pragma once
// The knowledge of one task as the engine reasons with it: entities, values, subtasks, rules
// with their conditions, metarules. Read from the knowledge tables in one go; expressions are
// parsed once when read. Every key is kept whole (64 bits), as the tables hold it: a key cut
// to 32 bits would make entity 2^32+2 the same as entity 2.

#include "engine/Expression.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace engine {

struct Fact {
    qint64 id = 0;
    QString name;
    QString shortName;
    QString question;
    bool numeric = false;  // TYPE other than "C"
    bool multi = false;    // MULTY
    bool normal = false;   // NORMAL
    bool nonDet = false;   // NON_DET
    bool goal = false;
};

struct Value {
    qint64 id = 0;
    qint64 factId = 0;
    QString mean;
};

struct Condition {
    qint64 factId = 0;
    qint64 valueId = 0;  // -1: numeric comparison with expression
    int relation = 0;  // NOTEQUAL
    Expression expression;
};

struct Rule {
    qint64 id = 0;
    qint64 factId = 0;
    qint64 valueId = 0;  // -1: numeric conclusion with expression
    int trust = 0;
    qint64 subtaskId = 0;
    Expression expression;
    std::vector<Condition> conditions;  // in COND_ID order
    bool selfReferencing = false;       // its conditions or expressions name its own entity
};

struct Subtask {
    qint64 id = 0;
    QString name;
    qint64 turn = 0;
};

struct Metarule {
    qint64 id = 0;
    qint64 fromSubtask = 0;
    qint64 toSubtask = 0;
    std::vector<Condition> conditions;
};

// A certainty column (TRULE.TRUST, questions.TRUST) as the engine uses it: clamped to 0..100.
int certaintyOf(const QVariant &value);

class Knowledge {
public:
    // Reads the knowledge of a task. Throws kb::DbError on a database error.
    static Knowledge load(QSqlDatabase db, qint64 taskId);

    qint64 taskId = 0;
    QString taskName;
    int trustLimit = 0;

    std::vector<Fact> facts;          // by FACT_ID
    std::vector<Value> values;        // by VALUE_ID
    std::vector<Subtask> subtasks;    // in turn order (TURN, then SUBTASK_ID)
    std::vector<Rule> rules;          // by RULE_ID
    std::vector<Metarule> metarules;  // by META_ID

    const Fact *fact(qint64 id) const;
    const Value *value(qint64 id) const;
    const Subtask *subtask(qint64 id) const;
    int subtaskIndex(qint64 id) const;  // position in turn order, -1 when not of this task
    // Why a conclusion or condition about an entity cannot name this value of the list: it is
    // a value of another entity, or no value of the task at all. Empty when it is the
    // entity's own.
    QString foreignValue(qint64 factId, qint64 valueId) const;
    // Resolves a reference [short name]: numeric entities first, then any entity; letter case
    // is ignored when no exact match exists. Returns nullptr and a reason when it cannot.
    const Fact *factByShortName(const QString &shortName, QString *reason) const;

    // The rules of a subtask concluding an entity, in RULE_ID order with self-referencing
    // rules after the others (indexes into rules).
    const std::vector<int> &rulesFor(qint64 subtaskId, qint64 factId) const;
    // The entities that a subtask's rules conclude, by FACT_ID.
    const std::vector<qint64> &concludedIn(qint64 subtaskId) const;
    // True when some rule of the task concludes the entity (it is then never asked).
    bool concludedByTask(qint64 factId) const { return concludedByTask_.contains(factId); }
    // The metarules leaving a subtask, by META_ID (indexes into metarules).
    const std::vector<int> &metarulesFrom(qint64 subtaskId) const;

    // True when the task has no subtasks and its rules are taken as one implicit subtask
    // (numbered 0).
    bool implicitSubtask = false;

private:
    void index();

    QHash<qint64, int> factIndex_, valueIndex_, subtaskIndex_;
    QHash<QString, std::vector<int>> byShort_, byShortLower_;
    QHash<std::pair<qint64, qint64>, std::vector<int>> rulesFor_;  // (subtask, entity)
    QHash<qint64, std::vector<qint64>> concludedIn_;
    QHash<qint64, std::vector<int>> metaFrom_;
    QHash<qint64, bool> concludedByTask_;
};

}  // namespace engine
