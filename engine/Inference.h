#pragma once
// One run of the inference over a task's knowledge with the answers given so far. A run
// starts from nothing every time and replays the answers in the order the questions come;
// it stops at the first entity that must be asked and has no answer yet, or at the end of
// the consultation. The same answers therefore always give the same run.

#include "engine/Knowledge.h"

#include <QString>

#include <vector>

namespace engine {

// The firing threshold: a premise or condition below it counts as false.
inline constexpr double kThreshold = 20.0;
// How many entities may wait on one another while one is being determined; deeper chains
// are cut so that no knowledge base exhausts the stack. Each link of a chain costs a fixed
// number of calls (an expression is evaluated without recursion), about 1.5 KiB of stack in
// an optimised build, so 1000 links stay well within the usual 8 MiB. As a second bound, a
// chain is also cut when the thread's stack runs low, whatever the frames cost in the build
// at hand (a sanitizer's build, a thread with a small stack).
inline constexpr int kMaxChain = 1000;

// One answer of the sitting (a row of questions).
struct Answer {
    qint64 factId = 0;
    qint64 valueId = 0;  // the chosen value, -1 for a number
    int trust = 100;
    double number = 0;
};

// A value that an entity has in the run.
struct FactValue {
    qint64 valueId = -1;  // -1 for a number
    double number = 0;
    double cf = 0;
    bool fromAnswer = false;
    std::vector<qint64> rules;  // rules that concluded it, in firing order
};

// One thing that happened, for the explanation.
struct Event {
    enum Kind {
        SubtaskStart,   // subtaskId
        Question,       // factId asked and answered (valueId / number / cf)
        AnswerFault,    // factId: the answer could not be taken; text says why
        RuleFired,      // ruleId, premise, cf (of the conclusion), total (combined), valueId/number
        RuleRejected,   // ruleId, condition (or none), degree, text (fault, may be empty);
                        // explaining: known, and number = the comparand of a numeric condition
        SingleStop,     // factId: a single-valued entity reached CF 100, ruleId = next not tried
        Normalised,     // factId, total = the sum before; explaining: known = the values before
        SubtaskDone,    // subtaskId
        MetaSkipped,    // metaId, subtaskId = target already visited / unknown
        MetaRejected,   // metaId, condition, degree, text; explaining: as RuleRejected
        MetaSwitch,     // metaId, subtaskId = target
        NextInTurn,     // subtaskId = next by turn order
        GoalCertain,    // factId = goal, valueId/number of the certain value
        Finished,       // the consultation is over
        Pending,        // factId to be asked next
        ChainTooLong,   // factId: not determined, the chain of rules above it is too long
                        // (number 0: longer than kMaxChain, 1: the stack ran low)
    };
    Kind kind = Finished;
    int step = 0;  // the answer after which it happened (0 before the first answer)
    qint64 factId = 0, valueId = 0, ruleId = 0, metaId = 0, subtaskId = 0;
    const Condition *condition = nullptr;
    double number = 0, cf = 0, premise = 0, total = 0, degree = 0;
    QString text;
    // Only when explaining: the values of the entity concerned at that moment (the failed
    // condition's entity, or the entity normalised).
    std::vector<FactValue> known;
};

// When explaining, what the inference was doing when it came to a question: the rules (or
// the metarule) being evaluated, the one that needs the answer first.
struct ChainLink {
    const Rule *rule = nullptr;      // a rule being evaluated ...
    const Metarule *meta = nullptr;  // ... or the metarule
    // The condition being evaluated (its index); the number of conditions when it is the
    // conclusion's expression.
    int condition = 0;
    // The values each condition's entity had at that moment, in the order of the conditions.
    std::vector<std::vector<FactValue>> known;
};
struct QuestionContext {
    qint64 factId = 0;
    qint64 subtaskId = 0;      // the current subtask
    size_t eventIndex = 0;     // where in the events the question came (its Question or Pending)
    std::vector<ChainLink> links;
};

// A row of TRFACT as the run leaves it.
struct ResultRow {
    qint64 factId = 0;
    qint64 valueId = -1;
    double number = 0;
    double trust = 0;  // rounded to two decimals
    QString comment;
};

struct RunResult {
    std::vector<qint64> asked;  // entities asked, in order; the pending one last
    qint64 pending = 0;         // the entity to ask now, 0 when the consultation is over
    int answered = 0;           // answers taken so far (the number of the current step)
    std::vector<std::pair<qint64, bool>> dialog;  // rules evaluated: RULE_ID, fired
    std::vector<ResultRow> facts;              // values of entities, in order obtained
    std::vector<Event> events;
    bool goalHasValue = false;
    qint64 firstSubtask = 0;  // 0 when the task has none (-1 implicit subtask never shown)
    std::vector<QuestionContext> questions;  // when explaining: one per question, in order asked
    bool explaining = false;                  // the run was made with setExplaining(true)
};

class Inference {
public:
    // answers: the sitting's answers in the order given; for an entity answered twice the
    // later answer counts.
    Inference(const Knowledge &knowledge, qint64 goalId, const std::vector<Answer> &answers);
    RunResult run();
    // Records what the explanations need besides the course (the chain of rules at each
    // question, the values a failed condition saw). Off for the engine's steps, which only
    // write the sitting's rows.
    void setExplaining(bool on) { explaining_ = on; }

private:
    struct NeedAnswer {
        qint64 factId;
    };
    struct EntityState {
        std::vector<FactValue> values;
        bool asked = false;
    };

    void visitSubtask(int index);
    void determine(qint64 factId);
    void ensureKnown(qint64 factId, bool inMetarule);
    void ask(qint64 factId);
    void evaluateRule(const Rule &rule);
    double degree(const Condition &c, bool inMetarule, QString *fault);
    double evaluate(const Expression &e, bool inMetarule);
    void addValue(qint64 factId, const FactValue &v);
    const FactValue *bestNumber(qint64 factId) const;
    double cfOf(qint64 factId, qint64 valueId) const;
    bool hasCertain(qint64 factId) const;
    bool goalCertain() const;
    void log(Event e);
    // Explaining: the values of an entity now, and the chain at a question.
    std::vector<FactValue> known(qint64 factId) const;
    void recordQuestion(qint64 factId);
    // Explaining: the rule or metarule being evaluated, for the chain at a question.
    struct Frame {
        const Rule *rule = nullptr;
        const Metarule *meta = nullptr;
        int condition = 0;
    };
    struct FrameGuard {
        Inference &in;
        FrameGuard(Inference &inference, const Rule *rule, const Metarule *meta);
        ~FrameGuard();
        void at(int condition);
    };

    const Knowledge &k_;
    qint64 goal_ = 0;
    QHash<qint64, Answer> answers_;
    QHash<qint64, EntityState> state_;
    std::vector<qint64> valueOrder_;  // entities in the order they first got a value
    qint64 currentSubtask_ = 0;
    QHash<qint64, bool> determined_, inProgress_;
    int depth_ = 0;
    const char *stackLimit_ = nullptr;  // below this address the stack is kept free (nullptr: not known)
    RunResult result_;
    bool explaining_ = false;
    std::vector<Frame> frames_;
    double comparand_ = 0;  // the last numeric condition's comparand (for explaining)
};

// Relation words for the rules listing: "больше", "принимает" ... ("?" for an unknown code).
QString relationWords(int code);
// Words of a relation as the explanation uses them for a number ("больше", "равно" ...).
QString numericRelationWords(int code);

}  // namespace engine
