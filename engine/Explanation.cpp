/*
 * Turns one inference run over a task's knowledge into Russian explanations: the chain of rules
 * behind a question ("Почему?"), and why an entity did not get a value ("Почему не …?"). An
 * Explanation either runs Inference itself with explaining switched on, from answers or from a
 * sitting read out of TSitting and `questions`, or takes a finished RunResult. After that every
 * query reads only `run_` and the shared Knowledge, never the database. why() walks the links
 * stored with a question, then the event log back to the start of its subtask. whyNotValue() joins
 * result rows, events and the task's rules into one line per rule, and Words keeps the quoting of
 * entities, values and conditions the same in both.
 */
#include "engine/Explanation.h"

#include "engine/Engine.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Relative tolerance scaled by the larger magnitude, but never below 1, so near zero it is an
// absolute 1e-9: 1000 and 1000.0000005 differ by 5e-7, which is within 1e-6, so they count as the
// same number.
bool sameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The small slack lets a combined certainty such as 99.9999999999 count as reaching 100 or the
// task's threshold.
bool reaches(double cf, double level) { return cf >= level - 1e-9; }

// Twelve significant digits in 'g' form, so 38.5 prints as 38.5 and rounding noise past twelve
// digits does not show.
QString numberText(double v) { return QString::number(v, 'g', 12); }

// The words of the explanations, over the knowledge of the task.
class Words {
public:
    // Only a reference is kept, so a Words must not outlive the Knowledge it was made from; both
    // callers keep it local to one query.
    explicit Words(const Knowledge &k) : k_(k) {}

    // An id the task does not know still prints, as "№ id"; a missing rule's 0 comes out as "№ 0".
    QString fact(qint64 id) const
    {
        const Fact *f = k_.fact(id);
        return f ? QStringLiteral("«%1»").arg(f->name) : QStringLiteral("№ %1").arg(id);
    }
    QString subtask(qint64 id) const
    {
        // With an implicit subtask every rule belongs to one subtask, so any id is named the same
        // way.
        if (k_.implicitSubtask)
            return QStringLiteral("«все правила задачи»");
        const Subtask *s = k_.subtask(id);
        return s ? QStringLiteral("«%1»").arg(s->name) : QStringLiteral("№ %1").arg(id);
    }
    QString value(qint64 valueId, double number) const
    {
        // valueId -1 marks a numeric value, and only then is `number` used.
        if (valueId == -1)
            return numberText(number);
        const Value *v = k_.value(valueId);
        return v ? QStringLiteral("«%1»").arg(v->mean) : QStringLiteral("значение № %1").arg(valueId);
    }
    // A condition in the words of the rules listing: «Кашель» принимает «есть», «Т» больше 38.
    QString condition(const Condition &c) const
    {
        // A symbolic condition names a value through relationWords; a numeric one prints its
        // expression through numericRelationWords. The 0 passed to value() is ignored because
        // valueId is not -1 here.
        if (c.valueId != -1)
            return fact(c.factId) + u' ' + relationWords(c.relation) + u' ' + value(c.valueId, 0);
        return fact(c.factId) + u' ' + numericRelationWords(c.relation) + u' ' + c.expression.text().trimmed();
    }
    QString conclusion(const Rule &r) const
    {
        // A numeric rule concludes its expression's text, a symbolic one the value's meaning.
        return fact(r.factId) + QStringLiteral(" = ") +
               (r.valueId == -1 ? r.expression.text().trimmed() : value(r.valueId, 0));
    }
    // "«есть», КД 75; «нет», КД 20"
    QString known(const std::vector<FactValue> &values) const
    {
        QStringList parts;
        // Each known value with its certainty, the pairs joined by "; ".
        for (const FactValue &v : values)
            parts << value(v.valueId, v.number) + QStringLiteral(", КД ") + cfText(v.cf);
        return parts.join(QStringLiteral("; "));
    }
    QString ruleHead(const Rule &r) const
    {
        return QStringLiteral("Правило № %1 (подзадача %2)").arg(r.id).arg(subtask(r.subtaskId));
    }

private:
    const Knowledge &k_;
};

// A rule or metarule as the chain of "Почему?" shows it, one line for each condition, the
// one being evaluated marked, the others with what was known of their entities.
QStringList linkBlock(const Words &w, const ChainLink &link, const QString &mark)
{
    QStringList lines;
    // A link carries either a rule or a metarule; when `rule` is null `meta` is dereferenced, so
    // one of the two must be set.
    const std::vector<Condition> &conditions = link.rule ? link.rule->conditions : link.meta->conditions;
    lines << (link.rule ? QStringLiteral("Правило № %1, подзадача %2:").arg(link.rule->id).arg(w.subtask(link.rule->subtaskId))
                        : QStringLiteral("Метаправило № %1:").arg(link.meta->id));
    for (size_t i = 0; i < conditions.size(); ++i) {
        QString line = (i == 0 ? QStringLiteral("  если ") : QStringLiteral("  и ")) + w.condition(conditions[i]);
        // `link.condition` is the index of the condition being evaluated; `known` runs parallel to
        // the conditions and may be shorter, so it is read only within its size.
        if (int(i) == link.condition)
            line += QStringLiteral(" ← ") + mark;
        else if (i < link.known.size() && !link.known[i].empty())
            line += QStringLiteral(" [известно: %1]").arg(w.known(link.known[i]));
        lines << line;
    }
    if (link.rule) {
        QString line = QStringLiteral("  то ") + w.conclusion(*link.rule) +
                       QStringLiteral(", с достоверностью %1").arg(link.rule->trust);
        // An index at or past the number of conditions means the conclusion itself is being
        // evaluated, so the mark goes on the "то" line.
        if (link.condition >= int(conditions.size()))
            line += QStringLiteral(" ← ") + mark;
        lines << line;
    } else {
        // A metarule concludes no value, only the switch from one subtask to another.
        lines << QStringLiteral("  то переход из подзадачи %1 в подзадачу %2")
                     .arg(w.subtask(link.meta->fromSubtask), w.subtask(link.meta->toSubtask));
    }
    return lines;
}

}  // namespace

Explanation::Explanation(std::shared_ptr<const Knowledge> knowledge, qint64 goal, const std::vector<Answer> &answers)
    : knowledge_(std::move(knowledge)), goal_(goal)
{
    // The run is made at once, so the queries never run inference.
    make(answers);
}

// A finished run is taken as it is; no inference is made here.
Explanation::Explanation(std::shared_ptr<const Knowledge> knowledge, qint64 goal, RunResult run)
    : knowledge_(std::move(knowledge)), goal_(goal), run_(std::move(run))
{
}

void Explanation::make(const std::vector<Answer> &answers)
{
    Inference inference(*knowledge_, goal_, answers);
    // The run is made with explaining switched on; whyNotValue later checks `run_.explaining`
    // before adding what a failed condition's entity held.
    inference.setExplaining(true);
    run_ = inference.run();
}

Explanation Explanation::ofSitting(QSqlDatabase db, qint64 sitting)
{
    // Without knowledge at hand, the other overload always loads the task's knowledge.
    return ofSitting(db, sitting, nullptr);
}

Explanation Explanation::ofSitting(QSqlDatabase db, qint64 sitting, std::shared_ptr<const Knowledge> knowledge)
{
    // The sitting and its answers are read as the engine reads them for a step.
    Explanation x;
    x.sitting_ = sitting;
    qint64 task = 0;
    {
        // An unknown sitting ends in EngineError before any answers are read.
        QSqlQuery q = kb::selectOnce(db, QStringLiteral("SELECT TASK_ID, GOAL_ID FROM TSitting WHERE SITTING_ID=%1").arg(sitting));
        if (!q.next())
            throw EngineError(QStringLiteral("Сеанс консультации № %1 не найден").arg(sitting));
        task = kb::wholeNumber(q.value(0));
        x.goal_ = kb::wholeNumber(q.value(1));
    }
    const std::vector<Answer> answers = sittingAnswers(db, sitting);
    // Knowledge passed in is reused only when it belongs to the sitting's task; otherwise it is
    // loaded for that task.
    x.knowledge_ = knowledge && knowledge->taskId == task ? std::move(knowledge)
                                                          : std::make_shared<const Knowledge>(Knowledge::load(db, task));
    // The engine reasons towards the goal only when it is an entity of the task.
    if (!x.knowledge_->fact(x.goal_))
        x.goal_ = 0;
    // Same answers and goal as the engine's replay, so the explanation describes the run the
    // sitting actually had.
    x.make(answers);
    return x;
}

// ---------------------------------------------------------------------------------------
// Почему?

std::vector<QStringList> Explanation::why(qint64 factId) const
{
    const Knowledge &k = *knowledge_;
    const Words w(k);
    // 0 asks about the question now waiting for an answer.
    if (factId == 0)
        factId = run_.pending;
    const QuestionContext *q = nullptr;
    // The first recorded question about the entity is the one explained.
    for (const QuestionContext &c : run_.questions)
        if (c.factId == factId) {
            q = &c;
            break;
        }
    std::vector<QStringList> steps;
    // No pending question, or an entity never asked, gives an empty list.
    if (!factId || !q)
        return steps;

    // Link 0 is the rule or metarule nearest the question; each later link is a rule that needs
    // the entity concluded by the link below it, so the steps read from the question upward.
    for (size_t i = 0; i < q->links.size(); ++i) {
        const ChainLink &link = q->links[i];
        QStringList lines;
        QString mark = QStringLiteral("проверяется сейчас");
        if (i == 0) {
            lines << (link.rule ? QStringLiteral("Вопрос о сущности %1 нужен, чтобы проверить правило № %2.")
                                      .arg(w.fact(factId))
                                      .arg(link.rule->id)
                                : QStringLiteral("Вопрос о сущности %1 нужен, чтобы проверить метаправило № %2.")
                                      .arg(w.fact(factId))
                                      .arg(link.meta->id));
            const std::vector<Condition> &conditions = link.rule ? link.rule->conditions : link.meta->conditions;
            // "об этом вопрос" marks the condition only when it is about the asked entity itself;
            // otherwise the evaluated condition is marked "проверяется сейчас".
            if (link.condition < int(conditions.size()) && conditions[size_t(link.condition)].factId == factId)
                mark = QStringLiteral("об этом вопрос");
        } else {
            // When the lower link is a metarule, rule number and entity fall back to 0 and print
            // as "№ 0".
            const Rule *below = q->links[i - 1].rule;
            lines << QStringLiteral("Правило № %1 выводит сущность %2, а она нужна, чтобы проверить правило № %3.")
                         .arg(below ? below->id : 0)
                         .arg(w.fact(below ? below->factId : 0))
                         .arg(link.rule ? link.rule->id : 0);
        }
        lines << linkBlock(w, link, mark);
        steps.push_back(lines);
    }

    // The top of the chain: what the subtask determines, and how the consultation came to it.
    QStringList last;
    // The last link is the top of the chain; it says what the whole chain serves.
    const ChainLink *top = q->links.empty() ? nullptr : &q->links.back();
    if (top && top->rule) {
        // A top rule that concludes the goal is named as serving the goal; any other is justified
        // by its subtask determining every entity its rules conclude.
        if (top->rule->factId == goal_)
            last << QStringLiteral("Правило № %1 выводит сущность %2 — цель консультации.")
                        .arg(top->rule->id)
                        .arg(w.fact(goal_));
        else
            last << QStringLiteral("Правило № %1 выводит сущность %2, а подзадача %3 определяет каждую сущность, "
                                   "которую выводят её правила.")
                        .arg(top->rule->id)
                        .arg(w.fact(top->rule->factId), w.subtask(q->subtaskId));
    } else if (top && top->meta) {
        last << QStringLiteral("Подзадача %1 пройдена; её метаправила решают, какая подзадача будет следующей.")
                    .arg(w.subtask(q->subtaskId));
    }
    // The subtask started last before the question, and what came just before its start.
    size_t start = q->eventIndex;
    while (start > 0 && !(run_.events[start - 1].kind == Event::SubtaskStart &&
                          run_.events[start - 1].subtaskId == q->subtaskId))
        --start;
    const Event *before = start >= 2 ? &run_.events[start - 2] : nullptr;
    if (k.implicitSubtask) {
        last << QStringLiteral("У задачи нет подзадач: все её правила составляют одну подзадачу.");
    } else if (before && before->kind == Event::MetaSwitch) {
        // The metarule is looked up by id to name the subtask it left; if it is not in the
        // knowledge, that subtask prints as "№ 0".
        const auto m = std::find_if(k.metarules.begin(), k.metarules.end(),
                                    [&](const Metarule &x) { return x.id == before->metaId; });
        last << QStringLiteral("В подзадачу %1 консультация перешла из подзадачи %2 по метаправилу № %3.")
                    .arg(w.subtask(q->subtaskId), w.subtask(m != k.metarules.end() ? m->fromSubtask : 0))
                    .arg(before->metaId);
    } else if (before && before->kind == Event::NextInTurn) {
        qint64 previous = 0;
        // Scans back from the event before the start for the last finished subtask; `previous`
        // stays 0 if none.
        for (size_t i = start - 1; i > 0; --i)
            if (run_.events[i - 1].kind == Event::SubtaskDone) {
                previous = run_.events[i - 1].subtaskId;
                break;
            }
        // The wording says no metarule fired only when the previous subtask has metarules at all.
        last << (k.metarulesFrom(previous).empty()
                     ? QStringLiteral("Подзадача %1 идёт по очереди за подзадачей %2.")
                           .arg(w.subtask(q->subtaskId), w.subtask(previous))
                     : QStringLiteral("Подзадача %1 идёт по очереди за подзадачей %2: ни одно метаправило "
                                      "из подзадачи %2 не сработало.")
                           .arg(w.subtask(q->subtaskId), w.subtask(previous)));
    } else {
        last << QStringLiteral("Подзадача %1 — первая по очереди.").arg(w.subtask(q->subtaskId));
    }
    // The goal is named here unless the top rule already named it.
    if (!(top && top->rule && top->rule->factId == goal_))
        last << (goal_ ? QStringLiteral("Цель консультации — сущность %1.").arg(w.fact(goal_))
                       : QStringLiteral("Цель консультации не задана."));
    steps.push_back(last);
    return steps;
}

QString Explanation::whyText(qint64 factId) const
{
    QStringList parts;
    for (const QStringList &step : why(factId))
        parts << step.join(u'\n');
    // Steps are split by a blank line and end in a newline; no steps give an empty string.
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral("\n\n")) + u'\n';
}

// ---------------------------------------------------------------------------------------
// Почему не …?

std::vector<Explanation::ValueState> Explanation::values(qint64 factId) const
{
    const Knowledge &k = *knowledge_;
    const Fact *f = k.fact(factId);
    std::vector<ValueState> out;
    if (!f)
        return out;
    // A numeric row must also carry the same number, since one numeric entity can have several
    // rows that differ only in it.
    auto rowOf = [&](qint64 valueId, double number) -> const ResultRow * {
        for (const ResultRow &r : run_.facts)
            if (r.factId == factId && r.valueId == valueId && (valueId != -1 || sameNumber(r.number, number)))
                return &r;
        return nullptr;
    };
    // For a symbolic entity every value of the entity is listed in knowledge order, found or not;
    // a value without a row keeps the default certainty and `found` false.
    if (!f->numeric) {
        for (const Value &v : k.values)
            if (v.factId == factId) {
                ValueState s;
                s.valueId = v.id;
                s.text = v.mean;
                if (const ResultRow *r = rowOf(v.id, 0)) {
                    s.cf = r->trust;
                    s.found = true;
                }
                out.push_back(s);
            }
    } else {
        // For a numeric entity only the numbers the run produced are listed.
        for (const ResultRow &r : run_.facts)
            if (r.factId == factId && r.valueId == -1) {
                ValueState s;
                s.number = r.number;
                s.text = numberText(r.number);
                s.cf = r.trust;
                s.found = true;
                out.push_back(s);
            }
    }
    return out;
}

// valueId -1 would be read as a numeric query, so whyNot is meant for symbolic values and
// whyNotNumber for numbers.
QStringList Explanation::whyNot(qint64 factId, qint64 valueId) const { return whyNotValue(factId, valueId, 0); }

QStringList Explanation::whyNotNumber(qint64 factId, double number) const { return whyNotValue(factId, -1, number); }

QStringList Explanation::whyNotValue(qint64 factId, qint64 valueId, double number) const
{
    const Knowledge &k = *knowledge_;
    const Words w(k);
    QStringList lines;
    const Fact *fact = k.fact(factId);
    if (!fact) {
        lines << QStringLiteral("Сущности № %1 нет в задаче.").arg(factId);
        return lines;
    }
    // The query's kind is fixed by valueId alone and must match the entity's kind, or only that
    // mismatch is reported.
    const bool numeric = valueId == -1;
    const QString valueText = w.value(valueId, number);
    lines << QStringLiteral("Почему не %1 = %2?").arg(w.fact(factId), valueText);
    if (numeric != fact->numeric) {
        lines << (fact->numeric ? QStringLiteral("Сущность %1 числовая: её значение — число.").arg(w.fact(factId))
                                : QStringLiteral("Сущность %1 символьная: её значение выбирается из списка.")
                                      .arg(w.fact(factId)));
        return lines;
    }
    if (!numeric) {
        // A non-empty text from foreignValue is the whole answer, with its first letter raised and
        // a full stop added.
        const QString foreign = k.foreignValue(factId, valueId);
        if (!foreign.isEmpty()) {
            lines << foreign.left(1).toUpper() + foreign.mid(1) + u'.';
            return lines;
        }
    }
    // Symbolic values match by id only; numeric ones also by number.
    auto isTheValue = [&](qint64 vid, double n) { return vid == valueId && (!numeric || sameNumber(n, number)); };
    const double threshold = k.trustLimit;
    const QString thresholdText = cfText(threshold);

    // What the entity got.
    const ResultRow *row = nullptr;
    // The last matching result row is the one judged.
    for (const ResultRow &r : run_.facts)
        if (r.factId == factId && isTheValue(r.valueId, r.number))
            row = &r;
    bool fromAnswer = false;
    for (const Event &e : run_.events)
        if (e.kind == Event::Question && e.factId == factId && isTheValue(e.valueId, e.number))
            fromAnswer = true;
    // Obtained means the final certainty reaches the task's trustLimit, within the slack of
    // reaches().
    const bool obtained = row && reaches(row->trust, threshold);
    if (!row)
        lines << QStringLiteral("Сущность %1 не получила значения %2.").arg(w.fact(factId), valueText);
    else if (!obtained)
        lines << QStringLiteral("Сущность %1 получила значение %2 с КД %3 — меньше порога задачи (%4).")
                     .arg(w.fact(factId), valueText, cfText(row->trust), thresholdText);
    else
        lines << QStringLiteral("Сущность %1 получила значение %2 с КД %3, не меньше порога задачи (%4).")
                     .arg(w.fact(factId), valueText, cfText(row->trust), thresholdText);
    if (fromAnswer)
        lines << QStringLiteral("Это значение дано ответом пользователя.");

    // The course of the run, subtask by subtask: where each visit's events lie.
    struct Visit {
        qint64 subtask = 0;
        size_t begin = 0, end = 0;
    };
    // Each SubtaskStart opens a visit that ends at the next start or at the end of the log: starts
    // at 0 and 7 in 12 events give [0,7) and [7,12).
    std::vector<Visit> visits;
    const std::vector<Event> &events = run_.events;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == Event::SubtaskStart) {
            if (!visits.empty())
                visits.back().end = i;
            visits.push_back({events[i].subtaskId, i, events.size()});
        }
    }
    // Only the first visit of a subtask is found, so a later return to it is not looked at.
    auto visitOf = [&](qint64 subtask) -> const Visit * {
        for (const Visit &v : visits)
            if (v.subtask == subtask)
                return &v;
        return nullptr;
    };
    // The last GoalCertain event, if the goal became certain.
    const Event *goalCertain = nullptr;
    for (const Event &e : events)
        if (e.kind == Event::GoalCertain)
            goalCertain = &e;
    const bool pending = run_.pending != 0;
    const QString waiting = pending ? QStringLiteral("она ждёт ответа на вопрос о сущности %1").arg(w.fact(run_.pending))
                                    : QString();
    const QString goalEnded = goalCertain ? QStringLiteral("цель %1 получила значение %2 с КД 100")
                                                .arg(w.fact(goalCertain->factId),
                                                     w.value(goalCertain->valueId, goalCertain->number))
                                          : QString();

    // Why a subtask was never entered.
    auto notVisited = [&](qint64 subtask) -> QString {
        // subtaskIndex gives the subtask's place in the task's order, negative when the task lacks
        // it.
        const int s = k.subtaskIndex(subtask);
        if (s < 0)
            return QStringLiteral("его подзадачи № %1 нет среди подзадач задачи").arg(subtask);
        // A metarule that led from a subtask before it to one after it passed it by; the last
        // such jump is the one the consultation never came back from.
        const Event *jump = nullptr;
        qint64 from = 0;
        qint64 current = 0;
        for (const Event &e : events) {
            if (e.kind == Event::SubtaskStart)
                current = e.subtaskId;
            // `current` follows the latest started subtask; a metarule switch from a place before
            // s to a place after s skipped s, and the last such switch is kept. Without one, goal
            // certainty, a waiting question and a plain end are tried in that order.
            if (e.kind == Event::MetaSwitch && k.subtaskIndex(current) < s && k.subtaskIndex(e.subtaskId) > s) {
                jump = &e;
                from = current;
            }
        }
        if (jump)
            return QStringLiteral("консультация не заходила в подзадачу %1: метаправило № %2 перевело её из "
                                  "подзадачи %3 в подзадачу %4")
                .arg(w.subtask(subtask))
                .arg(jump->metaId)
                .arg(w.subtask(from), w.subtask(jump->subtaskId));
        if (goalCertain)
            return QStringLiteral("консультация окончилась раньше, чем дошла до подзадачи %1: %2")
                .arg(w.subtask(subtask), goalEnded);
        if (pending)
            return QStringLiteral("консультация ещё не дошла до подзадачи %1: %2").arg(w.subtask(subtask), waiting);
        return QStringLiteral("консультация окончилась, не дойдя до подзадачи %1").arg(w.subtask(subtask));
    };

    // The value that reached 100 first, for a single-valued entity.
    const Event *certain = nullptr;
    // The first event that made the entity certain, for any of its values: a rule whose combined
    // total reached 100, or an answer given with certainty 100.
    for (const Event &e : events)
        if ((e.kind == Event::RuleFired && e.factId == factId && reaches(e.total, 100)) ||
            (e.kind == Event::Question && e.factId == factId && reaches(e.cf, 100))) {
            certain = &e;
            break;
        }
    // Called only where `certain` is checked first.
    auto certainText = [&]() {
        return w.value(certain->valueId, certain->number) +
               (certain->kind == Event::RuleFired ? QStringLiteral(" (правило № %1)").arg(certain->ruleId)
                                                  : QStringLiteral(" (ответ пользователя)"));
    };

    // The rules that conclude the value.
    std::vector<const Rule *> rules;
    // Numeric rules conclude the entity whenever their valueId is -1; symbolic ones only when they
    // conclude exactly this value.
    for (const Rule &r : k.rules)
        if (r.factId == factId && (numeric ? r.valueId == -1 : r.valueId == valueId))
            rules.push_back(&r);
    if (rules.empty()) {
        lines << (numeric ? QStringLiteral("Ни одно правило задачи не выводит значение сущности %1.").arg(w.fact(factId))
                          : QStringLiteral("Ни одно правило задачи не выводит значение %1 сущности %2.")
                                .arg(valueText, w.fact(factId)));
        // When concludedByTask(factId) is true no more is said; otherwise the entity is taken as
        // asked of the user, and the last question or rejected answer about it is reported.
        if (!k.concludedByTask(factId)) {
            const Event *asked = nullptr;
            for (const Event &e : events)
                if ((e.kind == Event::Question || e.kind == Event::AnswerFault) && e.factId == factId)
                    asked = &e;
            if (!asked)
                lines << (run_.pending == factId
                              ? QStringLiteral("Сущность %1 спрашивается у пользователя; вопрос о ней ждёт ответа.")
                                    .arg(w.fact(factId))
                              : QStringLiteral("Сущность %1 спрашивается у пользователя, но вопрос о ней не задавался.")
                                    .arg(w.fact(factId)));
            else if (asked->kind == Event::AnswerFault)
                lines << QStringLiteral("Сущность %1 спрашивается у пользователя; ответ не принят: %2.")
                             .arg(w.fact(factId), asked->text);
            else
                lines << QStringLiteral("Сущность %1 спрашивается у пользователя; ответ: %2, КД %3.")
                             .arg(w.fact(factId), w.value(asked->valueId, asked->number), cfText(asked->cf));
        }
        return lines;
    }

    // The value's certainty through the run: each fired rule's share combined, and each
    // normalisation of the entity. It reached the threshold at some point when `peak` did.
    QStringList course;
    // `cf` follows the value's certainty: each firing records its combined total, shown as a + b −
    // a·b/100, so 60 then 50 gives 60 + 50 − 30 = 80. When the entity's values sum past 100, the
    // Normalised event's total is that sum and cf is scaled by 100/total: 80 with a sum of 160
    // becomes 50. `peak` keeps the highest value reached.
    double cf = 0, peak = 0;
    for (const Event &e : events) {
        if (e.kind == Event::RuleFired && e.factId == factId && isTheValue(e.valueId, e.number)) {
            course << (course.isEmpty() ? QStringLiteral("правило № %1 — %2").arg(e.ruleId).arg(cfText(e.cf))
                                        : QStringLiteral("правило № %1 — %2, вместе %3 + %2 − %3·%2/100 = %4")
                                              .arg(e.ruleId)
                                              .arg(cfText(e.cf), cfText(cf), cfText(e.total)));
            cf = e.total;
            peak = std::max(peak, cf);
        } else if (e.kind == Event::Normalised && e.factId == factId && cf > 0) {
            QStringList others;
            for (const FactValue &v : e.known)
                if (!isTheValue(v.valueId, v.number))
                    others << w.value(v.valueId, v.number) + QStringLiteral(" КД ") + cfText(v.cf);
            cf = cf * 100.0 / e.total;
            course << QStringLiteral("нормализация: сумма КД значений %1%2 — %3, больше 100, и КД значения "
                                     "умножен на 100/%3: %4")
                          .arg(w.fact(factId),
                               others.isEmpty() ? QString() : QStringLiteral(" (с %1)").arg(others.join(QStringLiteral(", "))),
                               cfText(e.total), cfText(cf));
        }
    }
    // Outweighed: a row exists and falls below the threshold now, but the value's certainty
    // reached it at some point before normalisation brought it down.
    const bool outweighed = !obtained && row && reaches(peak, threshold);

    lines << (rules.size() == 1 ? QStringLiteral("Это значение выводит одно правило задачи:")
                                : QStringLiteral("Это значение выводят правила задачи (%1):").arg(rules.size()));
    for (const Rule *r : rules) {
        const QString head = w.ruleHead(*r);
        // Its evaluation, if any: a rule is evaluated at most once in a run.
        const Event *done = nullptr;
        // The first evaluation event of the rule is taken.
        for (const Event &e : events)
            if ((e.kind == Event::RuleFired || e.kind == Event::RuleRejected) && e.ruleId == r->id) {
                done = &e;
                break;
            }
        if (done && done->kind == Event::RuleRejected) {
            const Event &e = *done;
            // A rejection without a failed condition carries its reason only in the text.
            if (!e.condition) {
                lines << head + QStringLiteral(" отвергнуто: ") + e.text + u'.';
                continue;
            }
            QString line = head + QStringLiteral(" отвергнуто: условие %1 не выполнено — степень %2 (меньше %3)")
                                      .arg(w.condition(*e.condition), cfText(e.degree), cfText(kThreshold));
            if (!e.text.isEmpty()) {
                line += QStringLiteral(": ") + e.text;
            } else if (run_.explaining) {
                line += e.known.empty() ? QStringLiteral("; у сущности %1 значения нет").arg(w.fact(e.condition->factId))
                                        : QStringLiteral("; у сущности %1: %2").arg(w.fact(e.condition->factId),
                                                                                    w.known(e.known));
                if (e.condition->valueId == -1 && std::isfinite(e.number)) {
                    double literal = 0;
                    // The computed number of a numeric condition is added only when the expression
                    // is not a plain decimal, which would only repeat itself.
                    if (!parseDecimal(e.condition->expression.text(), &literal))
                        line += QStringLiteral(", а выражение %1 равно %2")
                                    .arg(e.condition->expression.text().trimmed(), numberText(e.number));
                }
            }
            lines << line + u'.';
            continue;
        }
        if (done) {
            const Event &e = *done;
            const QString share = QStringLiteral("посылка %1, КД %2 × %1 / 100 = %3")
                                      .arg(cfText(e.premise))
                                      .arg(r->trust)
                                      .arg(cfText(e.cf));
            // A numeric rule can fire with a number other than the one asked about; its share then
            // says nothing about this value.
            if (numeric && !isTheValue(e.valueId, e.number))
                lines << head + QStringLiteral(" сработало, но вывело другое число: %1 (%2).")
                                    .arg(numberText(e.number), share);
            else if (obtained)
                lines << head + QStringLiteral(" сработало: ") + share + u'.';
            else if (outweighed)
                lines << head + QStringLiteral(" сработало, но значение перевешено: ") + share + u'.';
            else
                lines << head + QStringLiteral(" сработало со слишком малой достоверностью: ") + share + u'.';
            continue;
        }
        // Not evaluated.
        const Visit *visit = visitOf(r->subtaskId);
        QString reason;
        if (!visit) {
            reason = notVisited(r->subtaskId);
        } else {
            const Event *stop = nullptr, *cut = nullptr, *goalInVisit = nullptr;
            // Within the visit, a stop of a single-valued entity outranks a chain cut, which
            // outranks the goal becoming certain; a waiting question counts only in the last
            // visit.
            for (size_t i = visit->begin; i < visit->end; ++i) {
                const Event &e = events[i];
                if (e.kind == Event::SingleStop && e.factId == factId)
                    stop = &e;
                if (e.kind == Event::ChainTooLong && e.factId == factId)
                    cut = &e;
                if (e.kind == Event::GoalCertain)
                    goalInVisit = &e;
            }
            if (stop)
                reason = QStringLiteral("однозначная сущность %1 уже получила значение %2 с КД 100, и её остальные "
                                        "правила не проверялись")
                             .arg(w.fact(factId), certain ? certainText() : QStringLiteral("?"));
            else if (cut)
                reason = QStringLiteral("цепочка правил над сущностью %1 слишком длинна, и в подзадаче %2 она не "
                                        "выводилась")
                             .arg(w.fact(factId), w.subtask(r->subtaskId));
            else if (goalInVisit)
                reason = QStringLiteral("консультация окончилась раньше, чем дошла до него: %1").arg(goalEnded);
            else if (pending && visit == &visits.back())
                reason = QStringLiteral("консультация ещё не дошла до него: ") + waiting;
            else
                reason = QStringLiteral("в подзадаче %1 до него не дошло").arg(w.subtask(r->subtaskId));
        }
        lines << head + QStringLiteral(" не проверялось: ") + reason + u'.';
    }
    // The final certainty comes from the result row when there is one, otherwise from the traced
    // course.
    if (!course.isEmpty())
        lines << (obtained ? QStringLiteral("КД значения %1: %2; итог %3, не меньше порога задачи (%4).")
                           : QStringLiteral("КД значения %1: %2; итог %3 меньше порога задачи (%4)."))
                     .arg(valueText, course.join(QStringLiteral("; ")), cfText(row ? row->trust : cf), thresholdText);
    // For a single-valued entity the search stopped at the first value to reach 100, which may be
    // another value than the one asked about.
    if (!fact->multi && certain)
        lines << QStringLiteral("Сущность %1 однозначная: значение %2 первым получило КД 100, и на этом поиск её "
                                "значений окончился.")
                     .arg(w.fact(factId), certainText());
    return lines;
}

}  // namespace engine
