#pragma once
// The two questions a user puts to an expert system beside the course of a consultation:
// "Почему?" (why is this question asked) and "Почему не …?" (why did an entity not get this
// value). Both are read from one run of the inference over the sitting's own answers, the run
// the engine makes for every step, with the explanation's records switched on: what they say
// is what the steps did, after a step back as much as on a sitting read from a server.
//
// No widgets: the workbench, zelmora-cli and any other program that runs consultations show
// the same texts. Texts are plain; names from the knowledge base stand in them as they are
// (a caller that shows them as HTML escapes them).

#include "engine/Inference.h"
#include "engine/Knowledge.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace engine {

class Explanation {
public:
    // The run of a sitting: its task's knowledge read now and its answers from `questions`,
    // replayed as the engine replays them. Throws EngineError for an unknown sitting and
    // kb::DbError on a database error.
    static Explanation ofSitting(QSqlDatabase db, qint64 sitting);
    // ... with the task's knowledge already read (it must be the sitting's task's).
    static Explanation ofSitting(QSqlDatabase db, qint64 sitting, std::shared_ptr<const Knowledge> knowledge);
    // A run over given knowledge and answers, without a database.
    Explanation(std::shared_ptr<const Knowledge> knowledge, qint64 goal, const std::vector<Answer> &answers);
    // A run already made over that knowledge and goal. It tells the chains of its questions
    // and the values its failed conditions saw only when it was made with
    // Inference::setExplaining(true); without, "Почему?" has nothing to say and a rejection
    // names its condition and degree alone.
    Explanation(std::shared_ptr<const Knowledge> knowledge, qint64 goal, RunResult run);

    const Knowledge &knowledge() const { return *knowledge_; }
    const RunResult &run() const { return run_; }
    qint64 goal() const { return goal_; }
    qint64 sitting() const { return sitting_; }  // 0 for a run not read from a sitting
    // The task's threshold: a value below it is not among the results.
    double threshold() const { return knowledge_->trustLimit; }

    // "Почему?" about the question on an entity (0: the question that waits for its answer).
    // Each step of the answer goes one link further up the chain, as asking "Почему?" again
    // does: first the rule that needs the answer, then the rule that needs that rule's
    // conclusion, and so on; the last step names the subtask and how the consultation came to
    // it. Each step is a few lines. Empty when the run did not ask about the entity.
    std::vector<QStringList> why(qint64 factId = 0) const;
    // All the steps as one text, a line each, steps apart by an empty line.
    QString whyText(qint64 factId = 0) const;

    // "Почему не …?" about a value of a symbolic entity, or a number of a numeric one: what
    // the entity got, then every rule of the task that concludes the value with its fate (not
    // tried and why, rejected and by which condition, fired too weakly, fired and outweighed),
    // and for a single-valued entity the value that reached certainty 100 first. One line
    // each; the first line is the question itself.
    QStringList whyNot(qint64 factId, qint64 valueId) const;
    QStringList whyNotNumber(qint64 factId, double number) const;

    // The values of an entity a user may ask about, with what the run gave them: a symbolic
    // entity's own values (by VALUE_ID), a numeric entity's numbers that the run found.
    struct ValueState {
        qint64 valueId = -1;  // -1 for a number
        double number = 0;
        QString text;         // the value's text, or the number written out
        double cf = 0;        // as the sitting's rows hold it (two decimals); 0 when not found
        bool found = false;   // the run gave the entity this value at all
    };
    std::vector<ValueState> values(qint64 factId) const;

private:
    Explanation() = default;
    void make(const std::vector<Answer> &answers);
    QStringList whyNotValue(qint64 factId, qint64 valueId, double number) const;

    std::shared_ptr<const Knowledge> knowledge_;
    qint64 goal_ = 0;
    qint64 sitting_ = 0;
    RunResult run_;
};

}  // namespace engine
