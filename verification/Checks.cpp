#include "verification/Checks.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "verification/Combinations.h"

#include <QHash>
#include <QSet>
#include <QList>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace verification {

using kb::quoted;

namespace {

// The pane's way of writing: bold and italics are switched on and off, and every line added
// takes the type in force, empty lines included.
class Writer {
public:
    explicit Writer(const LineSink &sink) : sink_(sink) {}
    void line(const QString &text) { sink_(kb::ReportLine{text, bold, italic, 0}); }
    void plainType()
    {
        bold = false;
        italic = false;
    }
    // Every test's report begins with its task, in bold (the type stays bold).
    void taskHeading(const QString &name)
    {
        bold = true;
        line(QStringLiteral("Задача: ") + quoted(name));
    }
    // A test the user stopped ends its report with the line that says it is not whole.
    void cutShort()
    {
        plainType();
        line(kCutShort);
    }

    bool bold = false;
    bool italic = false;

private:
    const LineSink &sink_;
};


struct Named {
    qint64 id;
    QString name;
};

// The first two columns of every row: an identifier and a name.
QList<Named> namedRows(const QString &sql)
{
    QList<Named> out;
    kb::Query q(sql);
    q.open();
    for (; !q.eof(); q.next())
        out.append({kb::wholeNumber(q.value(0)), q.value(1).toString()});
    return out;
}

// Calls the progress function, if any; false when it asks to stop.
class Pacer {
public:
    Pacer(const ProgressFn &fn, Outcome &outcome) : fn_(fn), outcome_(outcome) {}
    bool keepGoing()
    {
        if (!fn_ || outcome_.cancelled)
            return !outcome_.cancelled;
        state.combinations = outcome_.combinations;
        state.pairs = outcome_.pairs;
        if (!fn_(state))
            outcome_.cancelled = true;
        return !outcome_.cancelled;
    }
    Progress state;

private:
    const ProgressFn &fn_;
    Outcome &outcome_;
};

// --- completeness ---------------------------------------------------------------------------

struct Value {
    qint64 id;
    QString name;
};

// A determining object (the program's AListO with its RValue list).
struct DeterminingObject {
    qint64 factId;
    QString name;
    QList<Value> values;
};

const QString kFourteenBlanks = QString(14, QLatin1Char(' '));
const QString kAnalysisHint = QStringLiteral("Непокрытые области без перебора покажет анализ базы знаний.");

// The number of combinations as the report says it: exact while it fits in 64 bits, beyond
// that as a power of ten.
QString combinationCountText(const CombinationOrder &order)
{
    if (order.countFits())
        return groupedNumber(order.exactCount());
    const double n = order.count();
    const int exponent = int(std::floor(std::log10(n)));
    return QStringLiteral("около %1·10^%2")
        .arg(QString::number(n / std::pow(10.0, exponent), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')))
        .arg(exponent);
}

// The coverage check (the program's Test1) for one concluded entity and one subtask: every
// combination of values of the objects that have values, in the order of CombinationOrder;
// lines as they come. Returns false when stopped.
//
// A rule covers a combination when each of its conditions holds for a member of it, as the
// engine reads a condition: "Принимает" v holds for the value v alone, "Не принимает" v for
// every other value of the entity, and any other relation, which a value from the list cannot
// be compared by, for none; nor does a condition that names a value of another entity. Instead of marking combinations rule by rule, each (object,
// value) carries the set of rules that accept that value for that object (a rule without a
// condition on the object accepts all its values; one that asks for two different values of
// it accepts none). A combination is covered when the sets of its members have a
// rule in common. The odometer keeps the intersections of the higher objects, so that most
// combinations cost one intersection; memory grows with rules and values, never with the
// number of combinations.
//
// When the combinations are more than the limit, none is gone through: the check says how
// many there would be and points to the analysis, which finds the uncovered regions without
// enumerating them.
bool coverageCheck(Writer &w, bool brief, const QList<DeterminingObject> &objects, const QList<qint64> &rules,
                   const Named &subtask, quint64 limit, Outcome &outcome, Pacer &pacer)
{
    // Objects without admissible values take no part (they said so when collected).
    QList<const DeterminingObject *> taking;
    QHash<qint64, int> objectOfFact;
    for (const DeterminingObject &o : objects) {
        if (o.values.isEmpty())
            continue;
        objectOfFact.insert(o.factId, int(taking.size()));
        taking << &o;
    }
    if (taking.isEmpty())
        return true;

    const int m = int(taking.size());
    QList<int> counts;
    for (const DeterminingObject *o : taking)
        counts << int(o->values.size());
    const CombinationOrder order(counts);

    if (!order.countFits() || order.exactCount() > limit) {
        ++outcome.overLimit;
        if (!brief)
            w.line(QString());
        w.line(QStringLiteral("Подзадача ") + quoted(subtask.name) + QStringLiteral(": комбинаций значений ") +
               combinationCountText(order) + QStringLiteral(" — больше предела ") + groupedNumber(limit) +
               QStringLiteral(", перебор не выполнялся."));
        w.line(kAnalysisHint);
        return true;
    }

    if (!brief) {
        w.line(QString());
        w.line(QStringLiteral("Покрытие правилами возможных комбинаций значений: "));
        w.line(QString());
    }

    const int ruleCount = int(rules.size());
    const int words = std::max(1, (ruleCount + 63) / 64);
    std::vector<int> base(m + 1, 0);  // where the sets of each object's values begin
    for (int k = 0; k < m; ++k)
        base[k + 1] = base[k] + counts[k] * words;
    std::vector<quint64> accept(base[m], 0);
    std::vector<quint64> allRules(words, 0);
    for (int r = 0; r < ruleCount; ++r)
        allRules[r / 64] |= quint64(1) << (r % 64);
    for (int k = 0; k < m; ++k)
        for (int v = 0; v < counts[k]; ++v)
            std::copy(allRules.begin(), allRules.end(), accept.begin() + base[k] + v * words);

    const QString subtaskNumber = QString::number(subtask.id);
    for (int r = 0; r < ruleCount; ++r) {
        kb::Query c(QStringLiteral("SELECT DISTINCT C.FACT_ID, C.VALUE_ID, C.NOTEQUAL  FROM TCONDITION C, TFACT F, "
                                   "TRULE R  WHERE C.RULE_ID=") +
                    QString::number(rules[r]) +
                    QStringLiteral(" AND C.FACT_ID=F.FACT_ID AND C.RULE_ID=R.RULE_ID  AND R.SUBTASK_ID=") +
                    subtaskNumber + QStringLiteral(" ORDER BY C.FACT_ID, C.VALUE_ID, C.NOTEQUAL"));
        c.open();
        for (; !c.eof(); c.next()) {
            const int k = objectOfFact.value(kb::wholeNumber(c.value(0)), -1);
            if (k < 0)
                continue;  // an object without values: its conditions decide nothing here
            const qint64 valueId = kb::wholeNumber(c.value(1));
            const int relation = int(kb::wholeNumber(c.value(2)));
            const QList<Value> &values = taking[k]->values;
            // A condition that names a value of another entity (or none) is one the engine
            // rejects its rule for: it holds for no value.
            const bool ownValue = std::any_of(values.begin(), values.end(), [&](const Value &v) { return v.id == valueId; });
            for (int v = 0; v < values.size(); ++v) {
                const bool holds = !ownValue                     ? false
                                   : relation == kb::RelEqual    ? values[v].id == valueId
                                   : relation == kb::RelNotEqual ? values[v].id != valueId
                                                                 : false;
                if (!holds)
                    accept[base[k] + v * words + r / 64] &= ~(quint64(1) << (r % 64));
            }
        }
    }

    // The text of each member: two blanks and the value name, "/" before all but the first.
    std::vector<std::vector<QString>> pieces(m);
    for (int k = 0; k < m; ++k)
        for (const Value &v : taking[k]->values)
            pieces[k].push_back((k > 0 ? QStringLiteral("/  ") : QStringLiteral("  ")) + v.name);

    // suffix[k]: the rules that accept the current values of objects k .. m-1.
    std::vector<quint64> suffix((m + 1) * words, 0);
    std::copy(allRules.begin(), allRules.end(), suffix.begin() + m * words);
    std::vector<int> digit(m, 0), value(m, 0);
    for (int k = 0; k < m; ++k)
        value[k] = order.valueOfDigit(k, 0);
    auto recompute = [&](int from) {
        for (int k = from; k >= 1; --k) {
            const quint64 *a = &accept[base[k] + value[k] * words];
            const quint64 *up = &suffix[(k + 1) * words];
            quint64 *s = &suffix[k * words];
            for (int i = 0; i < words; ++i)
                s[i] = a[i] & up[i];
        }
    };
    recompute(m - 1);

    bool anyUncovered = false;
    auto writeCombination = [&](bool covered, int v0) {
        if (!covered && !anyUncovered && brief)
            w.line(QStringLiteral("Не покрытые правилами комбинации значений: "));
        anyUncovered = anyUncovered || !covered;
        QString text = covered ? QStringLiteral("+ ") : QStringLiteral("-");
        text += pieces[0][v0];
        for (int k = 1; k < m; ++k)
            text += pieces[k][value[k]];
        w.line(text);
        return 64 + text.size();
    };

    // The pacer is called about every million combinations; a line written counts as many
    // combinations as it has characters, and a few more.
    constexpr qint64 kBudget = qint64(1) << 20;
    qint64 budget = kBudget;
    const int c0 = counts[0];
    const quint64 *s1 = &suffix[words];
    for (;;) {
        for (int v0 = 0; v0 < c0; ++v0) {
            const quint64 *a = &accept[base[0] + v0 * words];
            bool covered = false;
            for (int i = 0; i < words && !covered; ++i)
                covered = (a[i] & s1[i]) != 0;
            if (!covered || !brief)
                budget -= writeCombination(covered, v0);
        }
        outcome.combinations += quint64(c0);
        budget -= c0;

        int k = 1;
        for (; k < m; ++k) {
            if (++digit[k] < counts[k])
                break;
            digit[k] = 0;
        }
        for (int j = 1; j <= k && j < m; ++j)
            value[j] = order.valueOfDigit(j, digit[j]);
        if (k >= m)
            break;
        recompute(k);

        if (budget <= 0) {
            budget = kBudget;
            double share = 0;
            for (int j = 1; j < m; ++j)
                share = (digit[j] + share) / counts[j];
            pacer.state.within = share;
            if (!pacer.keepGoing())
                return false;
        }
    }
    outcome.found = outcome.found || anyUncovered;
    if (brief && !anyUncovered)
        w.line(QStringLiteral("Покрыты правилами все комбинации значений. "));
    return true;
}

// --- consistency ----------------------------------------------------------------------------

// A rule of the entity under test (the program's ARule): its symbolic conditions as a set of
// (entity, value, relation), and how many rows they came from.
struct RuleConditions {
    qint64 ruleId;
    qsizetype rows = 0;
    std::vector<std::tuple<qint64, qint64, int>> set;  // sorted, without repeats
};

bool within(const RuleConditions &inner, const RuleConditions &outer)
{
    return std::includes(outer.set.begin(), outer.set.end(), inner.set.begin(), inner.set.end());
}

// Two rules conflict when every condition of the one with fewer conditions occurs among the
// conditions of the other (entity, value and relation alike).
bool conflict(const RuleConditions &a, const RuleConditions &b)
{
    return b.rows >= a.rows ? within(a, b) : within(b, a);
}

}  // namespace

Outcome completenessTest(qint64 taskId, bool brief, const LineSink &sink, const ProgressFn &progress,
                         quint64 combinationLimit)
{
    Outcome outcome;
    Pacer pacer(progress, outcome);
    Writer w(sink);
    const QString task = QString::number(taskId);
    const QString name = taskName(taskId);

    w.taskHeading(name);

    const QList<Named> entities = namedRows(
        QStringLiteral("SELECT DISTINCT F.FACT_ID, FACT_NAME  FROM TFACT F, TRULE R WHERE F.FACT_ID=R.FACT_ID AND F.TASK_ID=") +
        task + QStringLiteral(" ORDER BY F.FACT_ID"));
    const QList<Named> subtasks = namedRows(
        QStringLiteral("SELECT SUBTASK_ID, SUBTASK_NAME  FROM TSUBTASK WHERE TASK_ID=") + task +
        QStringLiteral(" ORDER BY SUBTASK_ID"));
    pacer.state.steps = entities.size() * subtasks.size();

    // The values of an entity do not change during the test: those of every entity in the
    // conditions of the rules are read at once, any other when it is first asked for.
    QHash<qint64, QList<Value>> valuesOfFact;
    const QString rulesOfTask = QStringLiteral("R.FACT_ID IN (SELECT FACT_ID FROM TFACT WHERE TASK_ID=") + task +
                                QStringLiteral(")");
    {
        kb::Query q(QStringLiteral("SELECT V.FACT_ID, V.VALUE_ID, V.VALUE_MEAN FROM TVALUE V WHERE V.FACT_ID IN "
                                   "(SELECT C.FACT_ID FROM TCONDITION C, TRULE R WHERE C.RULE_ID=R.RULE_ID AND ") +
                    rulesOfTask + QStringLiteral(") ORDER BY V.FACT_ID, V.VALUE_ID"));
        q.open();
        for (; !q.eof(); q.next())
            valuesOfFact[kb::wholeNumber(q.value(0))].append({kb::wholeNumber(q.value(1)), q.value(2).toString()});
    }
    auto valuesOf = [&](qint64 factId) -> const QList<Value> & {
        auto it = valuesOfFact.find(factId);
        if (it == valuesOfFact.end()) {
            QList<Value> values;
            kb::Query q(QStringLiteral("SELECT VALUE_ID, VALUE_MEAN FROM TVALUE  WHERE FACT_ID=") +
                        QString::number(factId) + QStringLiteral(" ORDER BY VALUE_ID"));
            q.open();
            for (; !q.eof(); q.next())
                values.append({kb::wholeNumber(q.value(0)), q.value(1).toString()});
            it = valuesOfFact.insert(factId, values);
        }
        return *it;
    };

    // The total the progress counts towards: the combinations of every entity in every
    // subtask, found from the entities its rules test before any is gone through; those of a
    // check above the limit are not counted, since it will not go through them.
    {
        QHash<qint64, int> subtaskKnown;
        for (const Named &st : subtasks)
            subtaskKnown.insert(st.id, 1);
        std::map<std::pair<qint64, qint64>, QList<int>> countsOf;  // (entity, subtask) -> value counts
        kb::Query q(QStringLiteral("SELECT DISTINCT R.FACT_ID, R.SUBTASK_ID, C.FACT_ID FROM TCONDITION C, TRULE R, "
                                   "TFACT F WHERE C.RULE_ID=R.RULE_ID AND C.FACT_ID=F.FACT_ID AND ") +
                    rulesOfTask);
        q.open();
        for (; !q.eof(); q.next()) {
            const qint64 subtaskId = kb::wholeNumber(q.value(1));
            const int values = int(valuesOf(kb::wholeNumber(q.value(2))).size());
            if (subtaskKnown.contains(subtaskId) && values > 0)
                countsOf[{kb::wholeNumber(q.value(0)), subtaskId}] << values;
        }
        for (const auto &[key, counts] : countsOf) {
            const CombinationOrder order(counts);
            if (order.countFits() && order.exactCount() <= combinationLimit)
                pacer.state.combinationsTotal += order.exactCount();
        }
    }

    auto run = [&]() {
        for (qsizetype e = 0; e < entities.size(); ++e) {
            const Named &entity = entities[e];
            w.line(QString());
            w.bold = true;
            w.line(QStringLiteral("Проверка правил для сущности -- ") + quoted(entity.name));

            struct RuleOf {
                qint64 ruleId, subtaskId;
            };
            QList<RuleOf> rulesOfEntity;
            {
                kb::Query q(QStringLiteral("SELECT RULE_ID, SUBTASK_ID FROM TRULE   WHERE FACT_ID=") +
                            QString::number(entity.id) + QStringLiteral(" ORDER BY RULE_ID"));
                q.open();
                for (; !q.eof(); q.next())
                    rulesOfEntity.append({kb::wholeNumber(q.value(0)), kb::wholeNumber(q.value(1))});
            }

            for (qsizetype s = 0; s < subtasks.size(); ++s) {
                const Named &subtask = subtasks[s];
                pacer.state.step = e * subtasks.size() + s;
                pacer.state.within = 0;
                if (!pacer.keepGoing())
                    return;
                if (!brief) {
                    w.line(QString());
                    w.bold = true;
                    w.line(QStringLiteral("Подзадача ") + quoted(subtask.name));
                    w.bold = false;
                    w.line(QString());
                    w.line(QStringLiteral("Допустимые значения для определяющих объектов:"));
                    w.line(QString());
                }

                QList<DeterminingObject> objects;
                kb::Query q(QStringLiteral("SELECT DISTINCT C.FACT_ID, F.FACT_NAME, R.SUBTASK_ID FROM TCONDITION C, "
                                           "TRULE R, TFACT F  WHERE C.RULE_ID=R.RULE_ID AND C.FACT_ID=F.FACT_ID AND  "
                                           "R.FACT_ID=") +
                            QString::number(entity.id) + QStringLiteral(" AND  R.SUBTASK_ID=") +
                            QString::number(subtask.id) + QStringLiteral(" ORDER BY C.FACT_ID"));
                q.open();
                for (; !q.eof(); q.next()) {
                    const qint64 factId = kb::wholeNumber(q.value(0));
                    if (std::any_of(objects.cbegin(), objects.cend(),
                                    [&](const DeterminingObject &o) { return o.factId == factId; }))
                        continue;
                    DeterminingObject object{factId, q.value(1).toString(), valuesOf(factId)};
                    if (!brief) {
                        w.line(object.name);
                        for (const Value &v : object.values)
                            w.line(kFourteenBlanks + v.name);
                    }
                    // A numeric entity has no values to combine: say so rather than let it
                    // empty the whole enumeration.
                    if (object.values.isEmpty())
                        w.line(QStringLiteral("Сущность ") + quoted(object.name) +
                               QStringLiteral(" не имеет допустимых значений и в комбинациях не участвует"));
                    objects.append(object);
                }

                if (!objects.isEmpty()) {
                    QList<qint64> rules;
                    for (const RuleOf &r : rulesOfEntity)
                        if (r.subtaskId == subtask.id)
                            rules << r.ruleId;
                    if (!coverageCheck(w, brief, objects, rules, subtask, combinationLimit, outcome, pacer))
                        return;
                }
            }
        }
    };
    run();
    if (outcome.cancelled)
        w.cutShort();
    return outcome;
}

Outcome consistencyTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress)
{
    Outcome outcome;
    Pacer pacer(progress, outcome);
    Writer w(sink);
    const QString task = QString::number(taskId);
    const QString name = taskName(taskId);

    w.taskHeading(name);
    w.line(QString());

    struct Entity {
        qint64 id;
        QString name;
        bool multy;
    };
    QList<Entity> entities;
    {
        kb::Query q(QStringLiteral("SELECT DISTINCT F.FACT_ID, FACT_NAME, MULTY FROM TFACT F WHERE   F.TASK_ID=") +
                    task + QStringLiteral(" ORDER BY F.FACT_ID"));
        q.open();
        for (; !q.eof(); q.next())
            entities.append({kb::wholeNumber(q.value(0)), q.value(1).toString(),
                             kb::wholeNumber(q.value(2)) != 0});
    }
    pacer.state.steps = entities.size();

    auto run = [&]() {
        for (qsizetype e = 0; e < entities.size(); ++e) {
            pacer.state.step = e;
            pacer.state.within = 0;
            if (!pacer.keepGoing())
                return;
            const Entity &entity = entities[e];
            // Rules with a numeric conclusion (VALUE_ID -1) drop out of the join.
            std::vector<RuleConditions> rules;
            {
                kb::Query q(QStringLiteral("SELECT  RULE_ID ,TRUST, R.VALUE_ID, V.VALUE_MEAN FROM  TRULE R, TVALUE V "
                                           "WHERE R.VALUE_ID=V.VALUE_ID AND  R.FACT_ID=") +
                            QString::number(entity.id) + QStringLiteral(" ORDER BY R.RULE_ID"));
                q.open();
                for (; !q.eof(); q.next())
                    rules.push_back({kb::wholeNumber(q.value(0)), 0, {}});
            }
            if (rules.empty())
                continue;

            w.plainType();
            w.bold = true;
            w.line(entity.name);
            w.plainType();
            w.italic = true;
            w.line(entity.multy ? QStringLiteral("Сущность многзначная") : QStringLiteral("Сущность однозначная"));

            for (RuleConditions &rule : rules) {
                // Conditions on numeric entities (VALUE_ID -1) drop out of the join.
                kb::Query q(QStringLiteral("SELECT C.FACT_ID, C.VALUE_ID, F.FACT_NAME,  V.VALUE_MEAN, NOTEQUAL  FROM "
                                           "TCONDITION C, TFACT F, TVALUE V WHERE RULE_ID=") +
                            QString::number(rule.ruleId) +
                            QStringLiteral(" AND C.FACT_ID=F.FACT_ID AND C.VALUE_ID=V.VALUE_ID ORDER BY C.COND_ID"));
                q.open();
                for (; !q.eof(); q.next()) {
                    rule.set.emplace_back(kb::wholeNumber(q.value(0)), kb::wholeNumber(q.value(1)),
                                          int(kb::wholeNumber(q.value(4))));
                    ++rule.rows;
                }
                std::sort(rule.set.begin(), rule.set.end());
                rule.set.erase(std::unique(rule.set.begin(), rule.set.end()), rule.set.end());
            }

            // The pair check (the program's Test), by position in the rule list.
            w.plainType();
            bool any = false;
            const size_t n = rules.size();
            quint64 sinceCall = 0;
            for (size_t i = 0; i < n; ++i) {
                for (size_t j = i + 1; j < n; ++j) {
                    if (conflict(rules[i], rules[j])) {
                        any = true;
                        w.line(QStringLiteral("Конфликтуют правила ") + QString::number(rules[i].ruleId) +
                               QStringLiteral(" и ") + QString::number(rules[j].ruleId));
                    }
                }
                outcome.pairs += n - i - 1;
                sinceCall += n - i - 1;
                if (sinceCall >= (quint64(1) << 16)) {
                    sinceCall = 0;
                    // Pairs of rows 0..i are done: their share of all n(n-1)/2.
                    const double done = double(i + 1) * double(2 * n - i - 2) / 2;
                    pacer.state.within = done / (double(n) * double(n - 1) / 2);
                    if (!pacer.keepGoing())
                        return;
                }
            }
            if (any)
                outcome.found = true;
            else
                w.line(QStringLiteral("Правила не конфликтуют"));
        }
    };
    run();
    if (outcome.cancelled)
        w.cutShort();
    return outcome;
}

Outcome connectivityTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress)
{
    Outcome outcome;
    Pacer pacer(progress, outcome);
    Writer w(sink);
    const QString task = QString::number(taskId);
    const QString name = taskName(taskId);

    w.taskHeading(name);
    w.line(QString());
    w.bold = false;

    // The network tables as they stand: the test does not rebuild them. The construction
    // gives every entity of the task a vertex, and places those that no chain of rules links
    // to the goal apart, with no edge reaching them. So an entity takes part when it has the
    // goal's vertex or a vertex that an edge reaches, in the network of the task's goal.
    const qint64 goal = TDataModule1::instance().GoalOfTask(taskId);
    const QString goalNumber = QString::number(goal);
    QSet<int> reached;  // vertices an edge comes to
    {
        kb::Query q(QStringLiteral("SELECT VERTO FROM TREB WHERE TASK_ID=") + task + QStringLiteral(" AND GOAL_ID=") +
                    goalNumber);
        q.open();
        for (; !q.eof(); q.next())
            reached.insert(int(kb::wholeNumber(q.value(0))));
    }
    QSet<qint64> linked;  // entities with a vertex on a path from the goal
    {
        kb::Query q(QStringLiteral("SELECT NVER, OBJ_ID FROM TVER WHERE TASK_ID=") + task +
                    QStringLiteral(" AND GOAL_ID=") + goalNumber + QStringLiteral(" AND OBJ_ID<>0"));
        q.open();
        for (; !q.eof(); q.next()) {
            const int nver = int(kb::wholeNumber(q.value(0)));
            if (nver == 1 || reached.contains(nver))
                linked.insert(kb::wholeNumber(q.value(1)));
        }
    }

    kb::Query q(QStringLiteral("SELECT FACT_ID, FACT_NAME FROM TFACT WHERE TASK_ID=") + task +
                QStringLiteral(" ORDER BY FACT_ID"));
    q.open();
    pacer.state.steps = 1;
    quint64 n = 0;
    for (; !q.eof(); q.next()) {
        if (linked.contains(kb::wholeNumber(q.value(0))))
            continue;
        if (!outcome.found) {
            outcome.found = true;
            w.line(QStringLiteral("Не задействованы сущности:"));
            w.bold = true;
        }
        w.line(q.value(1).toString());
        if (++n % 4096 == 0 && !pacer.keepGoing()) {
            w.cutShort();
            return outcome;
        }
    }
    if (!outcome.found)
        w.line(QStringLiteral("Все сущности задействованы"));
    return outcome;
}

namespace {
kb::Report collected(const std::function<Outcome(const LineSink &)> &test)
{
    kb::Report report;
    test([&](const kb::ReportLine &l) { report.add(l.text, l.bold, l.italic, l.color); });
    return report;
}
}  // namespace

kb::Report completenessReport(qint64 taskId, bool brief, quint64 combinationLimit)
{
    return collected([&](const LineSink &s) { return completenessTest(taskId, brief, s, {}, combinationLimit); });
}

kb::Report consistencyReport(qint64 taskId)
{
    return collected([&](const LineSink &s) { return consistencyTest(taskId, s); });
}

kb::Report connectivityReport(qint64 taskId)
{
    return collected([&](const LineSink &s) { return connectivityTest(taskId, s); });
}

QString groupedNumber(quint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

}  // namespace verification
