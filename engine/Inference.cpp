/*
 * Runs a consultation over the knowledge. run() walks the subtasks; in each one visitSubtask
 * determines every entity the subtask concludes, goal first, and determine() fires that entity's
 * rules through evaluateRule(). Each condition goes through degree(), whose ensureKnown() either
 * determines the referenced entity recursively or asks for its answer. A missing answer throws
 * NeedAnswer, which unwinds everything back to run() and leaves that entity pending; since each
 * run starts afresh, the answers replay in question order. Values live in state_ across subtasks,
 * while determined_ and inProgress_ are reset per subtask, and depth_ with the stack limit cuts
 * overlong chains.
 */
#include "engine/Inference.h"

#include <algorithm>
#include <cmath>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace engine {

namespace {

// The address below which the calling thread's stack is kept free: a quarter of the stack,
// and at least 64 KiB, is left for what runs after a chain has been cut (nullptr when the
// platform does not tell). Stacks grow downwards on every platform the program runs on.
const char *stackLimit()
{
#if defined(__linux__) && defined(__GNUC__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return nullptr;
    void *low = nullptr;
    size_t size = 0;
    // The attribute object must be destroyed whether or not the stack could be read, so the
    // outcome is saved in known before pthread_attr_destroy.
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0 && low && size > 0;
    pthread_attr_destroy(&attr);
    if (!known)
        return nullptr;
    // For an 8 MiB stack the reserve is 2 MiB, so the limit is low + 2 MiB; a 128 KiB stack keeps
    // 64 KiB. A stack of 64 KiB or less gets no limit at all.
    const size_t reserve = std::max<size_t>(size / 4, 64 * 1024);
    if (reserve >= size)
        return nullptr;
    return static_cast<const char *>(low) + reserve;
#else
    return nullptr;
#endif
}

bool stackRunsLow(const char *limit)
{
#if defined(__GNUC__)
    // The current frame lying below the limit means the call chain has reached the reserved part
    // of the stack; with no known limit this is false.
    return limit && static_cast<const char *>(__builtin_frame_address(0)) < limit;
#else
    (void)limit;
    return false;
#endif
}

// Two numbers are the same value when they differ only by rounding of the arithmetic.
bool sameNumber(double a, double b)
{
    // The tolerance is relative for large numbers: 0.1+0.2 and 0.3 are the same, and near 1e12
    // values up to 1000 apart are the same.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Combines two certainty factors in percent as 100 - (100-a)(100-b)/100: 60 and 50 give 80. With
// both in 0..100 the result stays within 0..100 and is at least the larger one.
double combine(double a, double b) { return a + b - a * b / 100.0; }

// Codes match relationWords: 1 >, 2 =, 3 >=, 4 <, 5 !=, 6 <=. Strict relations exclude near-equal
// numbers, so 5.0000000001 > 5 is false; any other code is false.
bool compare(double x, int relation, double y)
{
    switch (relation) {
    case 1: return x > y && !sameNumber(x, y);
    case 2: return sameNumber(x, y);
    case 3: return x > y || sameNumber(x, y);
    case 4: return x < y && !sameNumber(x, y);
    case 5: return !sameNumber(x, y);
    case 6: return x < y || sameNumber(x, y);
    default: return false;
    }
}

// 66.6666 becomes 66.67.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

QString ruleComment(const std::vector<qint64> &rules)
{
    QStringList ids;
    for (qint64 r : rules)
        ids << QString::number(r);
    // One rule gives "правило 3"; several give "правила 3, 7".
    return (rules.size() == 1 ? QStringLiteral("правило ") : QStringLiteral("правила ")) +
           ids.join(QStringLiteral(", "));
}

}  // namespace

QString relationWords(int code)
{
    switch (code) {
    case 0: return QStringLiteral("не определено");
    case 1: return QStringLiteral("больше");
    case 2: return QStringLiteral("принимает");
    case 3: return QStringLiteral("больше или равно");
    case 4: return QStringLiteral("меньше");
    case 5: return QStringLiteral("не принимает");
    case 6: return QStringLiteral("меньше или равно");
    default: return QStringLiteral("?");
    }
}

// Only codes 2 and 5 read differently for numbers; the others share relationWords.
QString numericRelationWords(int code)
{
    switch (code) {
    case 2: return QStringLiteral("равно");
    case 5: return QStringLiteral("не равно");
    default: return relationWords(code);
    }
}

// A goal id that is not an entity of the knowledge becomes 0, so goal ordering and the early stop
// ignore it. insert replaces, so a later answer for the same entity overrides an earlier one.
Inference::Inference(const Knowledge &knowledge, qint64 goalId, const std::vector<Answer> &answers)
    : k_(knowledge), goal_(knowledge.fact(goalId) ? goalId : 0)
{
    for (const Answer &a : answers)
        answers_.insert(a.factId, a);
}

void Inference::log(Event e)
{
    // Stamps the event with the number of answers taken so far.
    e.step = result_.answered;
    result_.events.push_back(std::move(e));
}

// A frame is pushed only when explaining, and the destructor pops under the same test, so
// explaining_ must not change while a guard is alive.
Inference::FrameGuard::FrameGuard(Inference &inference, const Rule *rule, const Metarule *meta) : in(inference)
{
    if (in.explaining_)
        in.frames_.push_back({rule, meta, 0});
}

Inference::FrameGuard::~FrameGuard()
{
    if (in.explaining_)
        in.frames_.pop_back();
}

// Records which condition of the innermost rule or metarule is being evaluated.
void Inference::FrameGuard::at(int condition)
{
    if (in.explaining_)
        in.frames_.back().condition = condition;
}

std::vector<FactValue> Inference::known(qint64 factId) const
{
    const auto it = state_.constFind(factId);
    return it == state_.constEnd() ? std::vector<FactValue>() : it->values;
}

void Inference::recordQuestion(qint64 factId)
{
    if (!explaining_)
        return;
    QuestionContext q;
    q.factId = factId;
    q.subtaskId = currentSubtask_;
    // Taken before logging, this index lands on the Question or AnswerFault that ask() logs next,
    // or on the Pending event run() logs after NeedAnswer.
    q.eventIndex = result_.events.size();
    // The rule that needs the answer first, then the rules that wait on its conclusion.
    for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
        ChainLink link;
        link.rule = f->rule;
        link.meta = f->meta;
        link.condition = f->condition;
        // Each frame holds either a rule or a metarule; link.known gets one vector per condition,
        // empty where the entity has no values yet.
        for (const Condition &c : f->rule ? f->rule->conditions : f->meta->conditions)
            link.known.push_back(known(c.factId));
        q.links.push_back(std::move(link));
    }
    result_.questions.push_back(std::move(q));
}

RunResult Inference::run()
{
    result_ = RunResult{};
    result_.explaining = explaining_;
    // Asking the system for the stack reads the process's memory map (on Linux, for the main
    // thread), which would be a tenth of a step: a thread's stack stays where it is, so each
    // thread asks once.
    thread_local const char *const limit = stackLimit();
    stackLimit_ = limit;
    if (!k_.subtasks.empty())
        result_.firstSubtask = k_.subtasks.front().id;
    try {
        // With no subtasks the loop is skipped and the run ends at once with Finished.
        int index = k_.subtasks.empty() ? -1 : 0;
        QHash<qint64, bool> visited;
        while (index >= 0) {
            const Subtask &s = k_.subtasks[index];
            // Marked before the visit, so no metarule can send the consultation back to the
            // subtask just run.
            visited.insert(s.id, true);
            visitSubtask(index);
            // A certain goal ends the loop before SubtaskDone and the metarules; Finished is still
            // logged below.
            if (goalCertain())
                break;
            Event done;
            done.kind = Event::SubtaskDone;
            done.subtaskId = s.id;
            log(done);

            // Metarules may send the consultation elsewhere; a subtask is never entered twice.
            int next = -1;
            for (int mi : k_.metarulesFrom(s.id)) {
                const Metarule &m = k_.metarules[mi];
                const int target = k_.subtaskIndex(m.toSubtask);
                if (target < 0 || visited.contains(m.toSubtask)) {
                    Event e;
                    e.kind = Event::MetaSkipped;
                    e.metaId = m.id;
                    e.subtaskId = m.toSubtask;
                    e.number = target < 0 ? 0 : 1;  // 0: no such subtask, 1: already visited
                    log(e);
                    continue;
                }
                bool holds = true;
                // Pushes the metarule as a frame, so a question raised by its conditions records
                // it in the chain.
                FrameGuard frame(*this, nullptr, &m);
                for (const Condition &c : m.conditions) {
                    frame.at(int(&c - m.conditions.data()));
                    QString fault;
                    // With inMetarule true, ensureKnown runs no rules: it only asks entities no
                    // rule of the task concludes, and others keep what earlier subtasks found.
                    const double d = degree(c, true, &fault);
                    // Metarule conditions are not combined: the first one below the threshold (say
                    // a degree of 15) rejects the metarule.
                    if (d < kThreshold) {
                        Event e;
                        e.kind = Event::MetaRejected;
                        e.metaId = m.id;
                        e.condition = &c;
                        e.degree = d;
                        e.text = fault;
                        if (explaining_) {
                            e.known = known(c.factId);
                            // comparand_ belongs to a numeric condition; NaN marks a condition on
                            // a list value.
                            e.number = c.valueId == -1 ? comparand_ : std::nan("");
                        }
                        log(e);
                        holds = false;
                        break;
                    }
                }
                if (holds) {
                    Event e;
                    e.kind = Event::MetaSwitch;
                    e.metaId = m.id;
                    e.subtaskId = m.toSubtask;
                    log(e);
                    // The first metarule that holds decides, in the order metarulesFrom gives.
                    next = target;
                    break;
                }
            }
            if (next < 0) {
                // Only subtasks after the current one are searched, so one passed over by a
                // forward metarule jump is not returned to; finding none ends the loop with -1.
                for (int i = index + 1; i < int(k_.subtasks.size()); ++i)
                    if (!visited.contains(k_.subtasks[i].id)) {
                        next = i;
                        Event e;
                        e.kind = Event::NextInTurn;
                        e.subtaskId = k_.subtasks[i].id;
                        log(e);
                        break;
                    }
            }
            index = next;
        }
        Event end;
        end.kind = Event::Finished;
        log(end);
        result_.pending = 0;
    } catch (const NeedAnswer &need) {
        // NeedAnswer unwinds the Depth and FrameGuard objects, so depth_ and frames_ are restored;
        // the pending entity goes last into asked.
        result_.pending = need.factId;
        result_.asked.push_back(need.factId);
        Event e;
        e.kind = Event::Pending;
        e.factId = need.factId;
        log(e);
    }

    // Rows are built even when a question is pending, so partial results show the values found so
    // far, in the order entities first got one.
    for (qint64 factId : valueOrder_) {
        const EntityState &st = state_[factId];
        for (const FactValue &v : st.values) {
            ResultRow row;
            row.factId = factId;
            row.valueId = v.valueId;
            row.number = v.valueId == -1 ? v.number : 0;
            row.trust = round2(v.cf);
            row.comment = v.fromAnswer ? QStringLiteral("ответ пользователя") : ruleComment(v.rules);
            result_.facts.push_back(row);
        }
    }
    // state_.value gives an empty state for an entity never touched.
    result_.goalHasValue = goal_ && !state_.value(goal_).values.empty();
    return result_;
}

void Inference::visitSubtask(int index)
{
    const Subtask &s = k_.subtasks[index];
    currentSubtask_ = s.id;
    // Resetting these lets the next subtask's rules determine an entity again; values in state_
    // persist across subtasks.
    determined_.clear();
    inProgress_.clear();
    Event e;
    e.kind = Event::SubtaskStart;
    e.subtaskId = s.id;
    log(e);

    // The goal first when this subtask concludes it, then the others by FACT_ID.
    const std::vector<qint64> &concluded = k_.concludedIn(s.id);
    std::vector<qint64> order;
    order.reserve(concluded.size());
    if (goal_ && std::find(concluded.begin(), concluded.end(), goal_) != concluded.end())
        order.push_back(goal_);
    for (qint64 f : concluded)
        if (f != goal_)
            order.push_back(f);
    for (qint64 f : order) {
        determine(f);
        // Checked after each entity, so a certain single-valued goal ends the subtask at once; the
        // first value at CF 100 is reported.
        if (goalCertain()) {
            Event g;
            g.kind = Event::GoalCertain;
            g.factId = goal_;
            for (const FactValue &v : state_[goal_].values)
                if (v.cf >= 100.0 - 1e-9) {
                    g.valueId = v.valueId;
                    g.number = v.number;
                    break;
                }
            log(g);
            return;
        }
    }
}

void Inference::determine(qint64 factId)
{
    // inProgress_ breaks cycles: if A's rule needs B and B's rule needs A, the inner request for A
    // returns at once and B's rule sees A's values so far.
    if (determined_.contains(factId) || inProgress_.contains(factId))
        return;
    // A cut entity is not marked determined, so a later, shallower request can try it again.
    const bool tooLong = depth_ >= kMaxChain;
    if (tooLong || stackRunsLow(stackLimit_)) {
        Event e;
        e.kind = Event::ChainTooLong;
        e.factId = factId;
        e.number = tooLong ? 0 : 1;
        log(e);
        return;
    }
    // Scoped counter, so depth_ comes back down even when NeedAnswer unwinds through this frame.
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(depth_);
    inProgress_.insert(factId, true);
    const Fact *fact = k_.fact(factId);
    const std::vector<int> &rules = k_.rulesFor(currentSubtask_, factId);
    for (size_t i = 0; i < rules.size(); ++i) {
        // Checked before each rule, so the ruleId logged is the first rule not tried.
        if (fact && !fact->multi && hasCertain(factId)) {
            Event e;
            e.kind = Event::SingleStop;
            e.factId = factId;
            e.ruleId = k_.rules[rules[i]].id;
            log(e);
            break;
        }
        evaluateRule(k_.rules[rules[i]]);
    }
    if (fact && fact->normal) {
        EntityState &st = state_[factId];
        double sum = 0;
        for (const FactValue &v : st.values)
            sum += v.cf;
        // For a normalised entity, values 80 and 60 (sum 140) become 57.14 and 42.86; the event
        // keeps the values before scaling.
        if (sum > 100.0 + 1e-9) {
            Event e;
            if (explaining_)
                e.known = st.values;
            for (FactValue &v : st.values)
                v.cf = v.cf * 100.0 / sum;
            e.kind = Event::Normalised;
            e.factId = factId;
            e.total = sum;
            log(e);
        }
    }
    inProgress_.remove(factId);
    determined_.insert(factId, true);
}

void Inference::ensureKnown(qint64 factId, bool inMetarule)
{
    // Outside metarules an entity with rules in the current subtask is determined by them;
    // otherwise it is asked only when no rule of the task concludes it.
    if (!inMetarule && !k_.rulesFor(currentSubtask_, factId).empty()) {
        determine(factId);
        return;
    }
    if (!k_.concludedByTask(factId))
        ask(factId);
    // Otherwise the entity keeps what earlier subtasks found.
}

void Inference::ask(qint64 factId)
{
    EntityState &st = state_[factId];
    // An entity is asked once per run; a faulty answer also counts as asked.
    if (st.asked)
        return;
    const auto it = answers_.constFind(factId);
    // Recorded before the throw, so the chain is kept for the pending question too.
    recordQuestion(factId);
    if (it == answers_.constEnd())
        throw NeedAnswer{factId};
    st.asked = true;
    ++result_.answered;
    result_.asked.push_back(factId);

    const Answer &a = *it;
    const Fact *fact = k_.fact(factId);
    FactValue v;
    v.fromAnswer = true;
    // Trust is clamped: 120 becomes 100, -5 becomes 0.
    v.cf = std::clamp(double(a.trust), 0.0, 100.0);
    QString fault;
    if (!fact) {
        fault = QStringLiteral("сущность № %1 не принадлежит задаче").arg(factId);
    } else if (fact->numeric) {
        if (!std::isfinite(a.number))
            fault = QStringLiteral("ответ не является числом");
        v.valueId = -1;
        v.number = a.number;
    } else {
        const Value *value = k_.value(a.valueId);
        // The value must exist and belong to this entity; a valueId of 0 or less means nothing was
        // chosen.
        if (!value || value->factId != factId)
            fault = a.valueId <= 0 ? QStringLiteral("значение не выбрано")
                                   : QStringLiteral("значение № %1 не является значением этой сущности")
                                         .arg(a.valueId);
        v.valueId = a.valueId;
    }
    Event e;
    e.kind = fault.isEmpty() ? Event::Question : Event::AnswerFault;
    e.factId = factId;
    e.valueId = v.valueId;
    e.number = v.number;
    e.cf = v.cf;
    e.text = fault;
    log(e);
    // A faulty answer still advances the step but adds no value, so conditions on the entity find
    // none.
    if (fault.isEmpty())
        addValue(factId, v);
}

void Inference::addValue(qint64 factId, const FactValue &v)
{
    EntityState &st = state_[factId];
    if (st.values.empty())
        valueOrder_.push_back(factId);
    for (FactValue &old : st.values) {
        // Numbers match by sameNumber, list values by id. A match combines CFs (70 then 50 gives
        // 85), appends the rules, and stays fromAnswer only when both came from answers.
        const bool same = v.valueId == -1 ? (old.valueId == -1 && sameNumber(old.number, v.number))
                                          : old.valueId == v.valueId;
        if (same) {
            old.cf = combine(old.cf, v.cf);
            old.rules.insert(old.rules.end(), v.rules.begin(), v.rules.end());
            old.fromAnswer = old.fromAnswer && v.fromAnswer;
            return;
        }
    }
    st.values.push_back(v);
}

void Inference::evaluateRule(const Rule &rule)
{
    // A conclusion naming a value that is not the entity's own would give the entity a value
    // it cannot have: the rule is rejected before any of its conditions is asked about.
    if (rule.valueId != -1) {
        // A non-empty text describes the foreign value; the rule is rejected before any of its
        // conditions is asked about.
        const QString foreign = k_.foreignValue(rule.factId, rule.valueId);
        if (!foreign.isEmpty()) {
            Event e;
            e.kind = Event::RuleRejected;
            e.ruleId = rule.id;
            e.factId = rule.factId;
            e.text = QStringLiteral("в заключении ") + foreign;
            log(e);
            result_.dialog.emplace_back(rule.id, false);
            return;
        }
    }
    FrameGuard frame(*this, &rule, nullptr);
    // The premise is the weakest condition: degrees 80 and 60 give 60, and a rule trust of 90 then
    // gives a CF of 54.
    double premise = 100.0;
    for (const Condition &c : rule.conditions) {
        frame.at(int(&c - rule.conditions.data()));
        QString fault;
        const double d = degree(c, false, &fault);
        // Evaluation stops at the first failing condition, so entities in later conditions are not
        // asked about.
        if (d < kThreshold) {
            Event e;
            e.kind = Event::RuleRejected;
            e.ruleId = rule.id;
            e.factId = rule.factId;
            e.condition = &c;
            e.degree = d;
            e.text = fault;
            if (explaining_) {
                e.known = known(c.factId);
                e.number = c.valueId == -1 ? comparand_ : std::nan("");
            }
            log(e);
            result_.dialog.emplace_back(rule.id, false);
            return;
        }
        premise = std::min(premise, d);
    }
    FactValue v;
    v.cf = rule.trust * premise / 100.0;
    v.rules.push_back(rule.id);
    v.valueId = rule.valueId;
    if (rule.valueId == -1) {
        // The conclusion's expression is marked as the condition index equal to the number of
        // conditions.
        frame.at(int(rule.conditions.size()));
        try {
            v.number = evaluate(rule.expression, false);
        } catch (const EvalError &err) {
            Event e;
            e.kind = Event::RuleRejected;
            e.ruleId = rule.id;
            e.factId = rule.factId;
            e.text = QStringLiteral("ошибка в выражении заключения «%1»: %2")
                         .arg(rule.expression.text(), err.message());
            log(e);
            result_.dialog.emplace_back(rule.id, false);
            return;
        }
    }
    addValue(rule.factId, v);
    // total is the CF after merging: an existing 60 plus this 54 gives 81.6.
    double total = v.cf;
    for (const FactValue &old : state_[rule.factId].values)
        if (old.valueId == v.valueId && (v.valueId != -1 || sameNumber(old.number, v.number)))
            total = old.cf;
    Event e;
    e.kind = Event::RuleFired;
    e.ruleId = rule.id;
    e.factId = rule.factId;
    e.valueId = v.valueId;
    e.number = v.number;
    e.premise = premise;
    e.cf = v.cf;
    e.total = total;
    log(e);
    result_.dialog.emplace_back(rule.id, true);
}

double Inference::degree(const Condition &c, bool inMetarule, QString *fault)
{
    const Fact *fact = k_.fact(c.factId);
    if (!fact) {
        *fault = QStringLiteral("сущность № %1 не принадлежит задаче").arg(c.factId);
        return 0;
    }
    // A condition on a list value admits only 2 (takes) and 5 (does not take).
    if (c.valueId != -1) {
        if (c.relation != 2 && c.relation != 5) {
            *fault = (c.relation >= 1 && c.relation <= 6)
                         ? QStringLiteral("отношение «%1» не применимо к значению из списка")
                               .arg(relationWords(c.relation))
                         : QStringLiteral("отношение не определено (код %1)").arg(c.relation);
            return 0;
        }
        // A value of another entity never holds for this one; nobody is asked about it.
        const QString foreign = k_.foreignValue(c.factId, c.valueId);
        if (!foreign.isEmpty()) {
            *fault = foreign;
            return 0;
        }
        ensureKnown(c.factId, inMetarule);
        const EntityState &st = state_[c.factId];
        if (c.relation == 2)
            return cfOf(c.factId, c.valueId);
        // "Does not take" holds as strongly as the strongest other value: red 30, blue 70,
        // condition not red gives 70; no other value gives 0.
        double best = 0;
        for (const FactValue &v : st.values)
            if (v.valueId != c.valueId)
                best = std::max(best, v.cf);
        return best;
    }
    // Cleared first, so a bad relation code leaves NaN for the explanation.
    comparand_ = std::nan("");
    if (c.relation < 1 || c.relation > 6) {
        *fault = QStringLiteral("отношение не определено (код %1)").arg(c.relation);
        return 0;
    }
    ensureKnown(c.factId, inMetarule);
    double comparand = 0;
    try {
        comparand = evaluate(c.expression, inMetarule);
        // Set after the evaluation: the conditions evaluated on the way set it too.
        comparand_ = comparand;
    } catch (const EvalError &err) {
        comparand_ = std::nan("");
        *fault = QStringLiteral("ошибка в выражении «%1»: %2").arg(c.expression.text(), err.message());
        return 0;
    }
    // The compared number is the value with the highest CF: 38.5 (CF 70) and 37 (CF 40) under ">
    // 38" give 70.
    const FactValue *v = bestNumber(c.factId);
    if (!v) {
        *fault = QStringLiteral("у сущности нет числового значения");
        return 0;
    }
    return compare(v->number, c.relation, comparand) ? v->cf : 0;
}

double Inference::evaluate(const Expression &e, bool inMetarule)
{
    // Each reference is found by short name, must be numeric, is determined or asked on demand,
    // and yields its highest-CF number.
    return e.evaluate([&](const QString &name) -> double {
        QString reason;
        const Fact *f = k_.factByShortName(name, &reason);
        if (!f)
            throw EvalError(reason);
        if (!f->numeric)
            throw EvalError(QStringLiteral("сущность [%1] не числовая").arg(name));
        ensureKnown(f->id, inMetarule);
        const FactValue *v = bestNumber(f->id);
        if (!v)
            throw EvalError(QStringLiteral("у сущности [%1] нет значения").arg(name));
        return v->number;
    });
}

const FactValue *Inference::bestNumber(qint64 factId) const
{
    const auto it = state_.constFind(factId);
    if (it == state_.constEnd())
        return nullptr;
    const FactValue *best = nullptr;
    for (const FactValue &v : it->values)
        if (v.valueId == -1 && (!best || v.cf > best->cf))
            best = &v;
    return best;
}

double Inference::cfOf(qint64 factId, qint64 valueId) const
{
    const auto it = state_.constFind(factId);
    if (it == state_.constEnd())
        return 0;
    for (const FactValue &v : it->values)
        if (v.valueId == valueId)
            return v.cf;
    return 0;
}

bool Inference::hasCertain(qint64 factId) const
{
    const auto it = state_.constFind(factId);
    if (it == state_.constEnd())
        return false;
    for (const FactValue &v : it->values)
        if (v.cf >= 100.0 - 1e-9)
            return true;
    return false;
}

bool Inference::goalCertain() const
{
    if (!goal_)
        return false;
    const Fact *g = k_.fact(goal_);
    // Only a single-valued goal can end the consultation early; a multi-valued one never does.
    return g && !g->multi && hasCertain(goal_);
}

}  // namespace engine
