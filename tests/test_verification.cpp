// The three tests of a task's rules: their reports line by line with styles, the order of the
// combinations, their windows (with a long run stopped halfway) and zelmora-cli verify.

#include "TestKb.h"
#include "TestWidgets.h"

#include "dbengine/Settings.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"
#include "verification/Analysis.h"
#include "verification/Checks.h"
#include "verification/Combinations.h"
#include "verification/TestConf.h"
#include "verification/TestLink.h"
#include "verification/TestRule.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <set>

using namespace testing_kb;
using verification::CombinationOrder;

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString B14 = QString(14, ' ');
const QString kHeading = "Покрытие правилами возможных комбинаций значений: ";
const QString kUncovered = "Не покрытые правилами комбинации значений: ";
const QString kAllCovered = "Покрыты правилами все комбинации значений. ";
const QString kNoValues = " не имеет допустимых значений и в комбинациях не участвует";

}  // namespace

// ----------------------------------------------------------------------------------------
// The order of the combinations

// The combinations as the test builds them: a list, object by object.
static QList<QList<int>> builtByList(const QList<int> &counts)
{
    QList<QList<int>> list;
    for (int v = 0; v < counts[0]; ++v)
        list.append(QList<int>{v});
    for (int k = 1; k < counts.size(); ++k) {
        const qsizetype n = list.size();
        for (int t = 0; t + 1 < counts[k]; ++t)
            for (qsizetype j = 0; j < n; ++j)
                list.append(list[j] + QList<int>{t});
        for (qsizetype j = 0; j < n; ++j)
            list[j].append(counts[k] - 1);
    }
    return list;
}

TEST(CombinationOrder, TwoObjectsInTheOrderOfTheListBuilding)
{
    // {a1, a2} and {b1, b2, b3}: (a1,b3) (a2,b3) (a1,b1) (a2,b1) (a1,b2) (a2,b2).
    const CombinationOrder order({2, 3});
    const QList<QList<int>> expected{{0, 2}, {1, 2}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    QList<QList<int>> byPosition, byOdometer;
    for (quint64 p = 0; p < order.exactCount(); ++p)
        byPosition << order.at(p);
    CombinationOrder odometer({2, 3});
    do
        byOdometer << QList<int>(odometer.values().begin(), odometer.values().end());
    while (odometer.next());
    EXPECT_EQ(byPosition, expected);
    EXPECT_EQ(byOdometer, expected);
}

TEST(CombinationOrder, AgreesWithTheListForManyShapes)
{
    const QList<QList<int>> shapes{{1}, {4}, {1, 1}, {3, 1, 2}, {2, 2, 2, 3}, {1, 4, 1, 3}, {3, 3, 3}};
    for (const QList<int> &counts : shapes) {
        const QList<QList<int>> expected = builtByList(counts);
        CombinationOrder order(counts);
        ASSERT_TRUE(order.countFits());
        ASSERT_EQ(order.exactCount(), quint64(expected.size()));
        double lastDone = -1;
        qsizetype i = 0;
        do {
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(QList<int>(order.values().begin(), order.values().end()), expected[i]);
            EXPECT_EQ(order.at(quint64(i)), expected[i]);
            EXPECT_NEAR(order.done(), double(i) / double(expected.size()), 1e-12);
            EXPECT_GT(order.done(), lastDone);
            lastDone = order.done();
            ++i;
        } while (order.next());
        EXPECT_EQ(i, expected.size());
    }
}

TEST(CombinationOrder, CountsBeyondSixtyFourBits)
{
    const CombinationOrder order(QList<int>(200, 3));
    EXPECT_FALSE(order.countFits());
    EXPECT_GT(order.count(), 1e95);
    EXPECT_EQ(order.values().size(), 200u);
}

// ----------------------------------------------------------------------------------------
// The completeness test

class Completeness : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
        s1 = subtask(t, "Первая", 1);
        s2 = subtask(t, "Вторая", 2);
        cough = fact(t, "Кашель", "К");
        coughYes = value(cough, "Да");
        coughNo = value(cough, "Нет");
        nose = fact(t, "Насморк", "Н");
        noseYes = value(nose, "Да");
        noseNo = value(nose, "Нет");
        diag = fact(t, "Диагноз", "Д", "C", 1);
        flu = value(diag, "Грипп");
        cold = value(diag, "ОРВИ");
    }
    int t = 0, s1 = 0, s2 = 0, cough = 0, coughYes = 0, coughNo = 0, nose = 0, noseYes = 0, noseNo = 0;
    int diag = 0, flu = 0, cold = 0;
};

TEST_F(Completeness, DetailedAndBriefReports)
{
    const int r1 = rule(t, s1, diag, flu, 90);
    condition(r1, cough, coughYes, 2);
    condition(r1, nose, noseYes, 2);
    // "Не принимает Да" of a two-valued entity holds for Нет: this rule covers (Нет, Нет).
    const int r2 = rule(t, s1, diag, cold, 70);
    condition(r2, nose, noseYes, 5);
    condition(r2, cough, coughYes, 5);

    // The second subtask has no rule for the entity: its headings stand alone.
    EXPECT_LINES(verification::completenessReport(t, false),
                 "*Задача: \"Простуда\"", "*", "*Проверка правил для сущности -- \"Диагноз\"",
                 "*", "*Подзадача \"Первая\"", "", "Допустимые значения для определяющих объектов:", "",
                 "Кашель", B14 + "Да", B14 + "Нет", "Насморк", B14 + "Да", B14 + "Нет",
                 "", kHeading, "",
                 "-  Да/  Нет", "+   Нет/  Нет", "+   Да/  Да", "-  Нет/  Да",
                 "", "*Подзадача \"Вторая\"", "", "Допустимые значения для определяющих объектов:", "");

    // Brief: no subtask named; bold stays on from the entity heading.
    EXPECT_LINES(verification::completenessReport(t, true),
                 "*Задача: \"Простуда\"", "*", "*Проверка правил для сущности -- \"Диагноз\"",
                 "*" + kUncovered, "*-  Да/  Нет", "*-  Нет/  Да");
}

TEST_F(Completeness, RulesThatCoverAllOrNothingAndSubtasksApart)
{
    // Subtask 1: two values of one entity in one rule cover nothing; the other rule covers
    // the combinations with Насморк = Да.
    const int r1 = rule(t, s1, diag, flu, 90);
    condition(r1, cough, coughYes, 2);
    condition(r1, cough, coughNo, 2);
    const int r2 = rule(t, s1, diag, cold, 90);
    condition(r2, nose, noseYes, 2);
    // Subtask 2: a rule without conditions covers every combination there, and only there.
    rule(t, s2, diag, flu, 50);
    const int r4 = rule(t, s2, diag, cold, 50);
    condition(r4, cough, coughYes, 2);
    // Subtask 3: only a rule without conditions: no objects, no coverage lines.
    const int s3 = subtask(t, "Третья", 3);
    rule(t, s3, diag, cold, 40);

    EXPECT_LINES(verification::completenessReport(t, true),
                 "*Задача: \"Простуда\"", "*", "*Проверка правил для сущности -- \"Диагноз\"",
                 "*" + kUncovered, "*-  Да/  Нет", "*-  Нет/  Нет", "*" + kAllCovered);

    const QStringList detailed = styled(verification::completenessReport(t, false));
    const QStringList third = detailed.mid(detailed.indexOf("*Подзадача \"Третья\""));
    EXPECT_EQ(third, (QStringList{"*Подзадача \"Третья\"", "", "Допустимые значения для определяющих объектов:", ""}))
        << show(detailed);
    const QStringList second = detailed.mid(detailed.indexOf("*Подзадача \"Вторая\""), 11);
    EXPECT_EQ(second, (QStringList{"*Подзадача \"Вторая\"", "", "Допустимые значения для определяющих объектов:", "",
                                   "Кашель", B14 + "Да", B14 + "Нет", "", kHeading, "", "+   Да"}))
        << show(detailed);
}

TEST_F(Completeness, NumericObjectsTakeNoPart)
{
    const int temp = fact(t, "Температура", "Т", "N");
    const int verdict = fact(t, "Вывод", "В");
    const int bad = value(verdict, "Плохо");
    const int score = fact(t, "Оценка", "О");
    const int high = value(score, "Высокая");
    // A numeric object after a symbolic one (where the list building would fail): it is
    // named, and the combinations are those of Кашель; its condition decides nothing.
    const int r1 = rule(t, s1, verdict, bad, 80);
    condition(r1, cough, coughYes, 2);
    condition(r1, temp, -1, 1, "38");
    // Only a numeric object: no combinations, and no claim that all are covered.
    const int r2 = rule(t, s1, score, high, 80);
    condition(r2, temp, -1, 3, "39");

    verification::Outcome outcome;
    kb::Report report;
    outcome = verification::completenessTest(t, true, [&](const kb::ReportLine &l) {
        report.add(l.text, l.bold, l.italic, l.color);
    });
    EXPECT_LINES(report, "*Задача: \"Простуда\"",
                 "*", "*Проверка правил для сущности -- \"Вывод\"",
                 "*Сущность \"Температура\"" + kNoValues, "*" + kUncovered, "*-  Нет",
                 "*", "*Проверка правил для сущности -- \"Оценка\"",
                 "*Сущность \"Температура\"" + kNoValues);
    EXPECT_TRUE(outcome.found);
    EXPECT_EQ(outcome.combinations, 2u);

    const QStringList detailed = styled(verification::completenessReport(t, false));
    const qsizetype at = detailed.indexOf("Температура");
    ASSERT_GE(at, 0) << show(detailed);
    EXPECT_EQ(detailed[at + 1], "Сущность \"Температура\"" + kNoValues);
    EXPECT_EQ(detailed[at + 2], "");
    EXPECT_EQ(detailed[at + 3], kHeading);
}

TEST_F(Completeness, EmptyTaskAndUnknownTask)
{
    const int empty = task(topic("Пусто"), "Пустая");
    EXPECT_LINES(verification::completenessReport(empty, true), "*Задача: \"Пустая\"");
    EXPECT_LINES(verification::completenessReport(empty, false), "*Задача: \"Пустая\"");
    EXPECT_THROW(verification::completenessReport(9999, true), verification::NoTask);
}

// The coverage of the builder against the test's own way, rule by rule over a list of every
// combination, on knowledge bases made from a seed: several objects, rules without
// conditions, repeated and contradictory conditions, both relations ("Не принимает" v holding
// for every value but v), and more than 64 rules in one subtask.
TEST_F(Completeness, CoverageAgreesWithMarkingRuleByRule)
{
    struct Shape {
        int objects, rules;
        quint64 seed;
    };
    for (const Shape shape : {Shape{3, 6, 1}, Shape{4, 12, 2}, Shape{2, 3, 3}, Shape{4, 70, 4}, Shape{5, 130, 5}}) {
        const int tk = task(topic(QString("Тема %1").arg(shape.seed)), QString("Задача %1").arg(shape.seed));
        const int st = subtask(tk, "Подзадача", 1);
        quint64 state = shape.seed * 7919;
        auto rnd = [&](int n) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return int((state >> 33) % quint64(n));
        };
        QList<int> facts;
        QList<QList<int>> values;
        QList<QStringList> names;
        for (int k = 0; k < shape.objects; ++k) {
            facts << fact(tk, QString("Объект %1").arg(k), QString("О%1").arg(k));
            values.append(QList<int>());
            names.append(QStringList());
            const int count = 1 + rnd(3);
            for (int v = 0; v < count; ++v) {
                values.last() << value(facts.last(), QString("з%1%2").arg(k).arg(v));
                names.last() << QString("з%1%2").arg(k).arg(v);
            }
        }
        const int goal = fact(tk, "Цель", "Ц");
        const int yes = value(goal, "да");
        struct Cond {
            int object, value, relation;
        };
        QList<QList<Cond>> conditionsOf;  // per rule
        std::set<int> usedObjects;
        for (int r = 0; r < shape.rules; ++r) {
            const int ruleId = rule(tk, st, goal, yes, 50);
            conditionsOf.append(QList<Cond>());
            const int conds = rnd(4) == 0 ? 0 : 1 + rnd(shape.objects);
            for (int c = 0; c < conds; ++c) {
                const int k = rnd(shape.objects);
                const int v = rnd(int(values[k].size()));
                const int relation = rnd(2) ? 2 : 5;
                condition(ruleId, facts[k], values[k][v], relation);
                conditionsOf.last().append({k, v, relation});
                usedObjects.insert(k);
            }
        }
        // The objects in the report: those some condition names, by entity number.
        QList<int> objects(usedObjects.begin(), usedObjects.end());
        if (objects.isEmpty())
            continue;
        QList<int> counts;
        for (int k : objects)
            counts << int(values[k].size());
        QList<QList<int>> combos = builtByList(counts);
        QList<bool> uncovered(combos.size(), true);
        for (const auto &conds : conditionsOf)
            for (qsizetype p = 0; p < combos.size(); ++p) {
                bool all = true;
                for (const Cond &c : conds)
                    all = all && (combos[p][objects.indexOf(c.object)] == c.value) == (c.relation == 2);
                if (all)
                    uncovered[p] = false;
            }
        QStringList expected;
        for (qsizetype p = 0; p < combos.size(); ++p) {
            QString line = uncovered[p] ? "-" : "+ ";
            for (int i = 0; i < objects.size(); ++i)
                line += QString(i ? "/" : "") + "  " + names[objects[i]][combos[p][i]];
            expected << line;
        }
        const QStringList report = verification::completenessReport(tk, false).texts();
        const qsizetype at = report.indexOf(kHeading);
        ASSERT_GE(at, 0) << show(report);
        EXPECT_EQ(report.mid(at + 2), expected) << "seed " << shape.seed;
    }
}

// Which values of an entity one rule covers, by the relations of its conditions on it, as the
// engine reads them: "Принимает" v holds for v, "Не принимает" v for every other value, and a
// relation that a value from the list cannot be compared by for none, nor a value of another
// entity. The detailed report, the
// brief one and the gaps of the analysis say the same of every case.
TEST_F(Completeness, RelationsDecideWhichValuesARuleCovers)
{
    const int unsure = value(cough, "Не знаю");
    struct Cond {
        int valueId;
        int relation;
    };
    struct Case {
        const char *name;
        QList<Cond> conditions;
        QStringList covered;
    };
    const Case cases[] = {
        {"принимает Да", {{coughYes, 2}}, {"Да"}},
        {"не принимает Да", {{coughYes, 5}}, {"Нет", "Не знаю"}},
        {"не принимает Да и не принимает Нет", {{coughYes, 5}, {coughNo, 5}}, {"Не знаю"}},
        {"принимает Да и не принимает Нет", {{coughYes, 2}, {coughNo, 5}}, {"Да"}},
        {"принимает и не принимает Да", {{coughYes, 2}, {coughYes, 5}}, {}},
        {"принимает Да и принимает Нет", {{coughYes, 2}, {coughNo, 2}}, {}},
        {"не принимает Не знаю", {{unsure, 5}}, {"Да", "Нет"}},
        // The engine rejects a rule whose condition names a value of another entity.
        {"не принимает значение другой сущности", {{noseYes, 5}}, {}},
        {"принимает значение другой сущности", {{noseYes, 2}}, {}},
        {"отношение не определено", {{coughYes, 0}}, {}},
        {"больше", {{coughYes, 1}}, {}},
    };
    const QStringList all{"Да", "Нет", "Не знаю"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kb::execSql(QString("DELETE FROM TCONDITION WHERE RULE_ID IN (SELECT RULE_ID FROM TRULE WHERE TASK_ID=%1)").arg(t));
        kb::execSql(QString("DELETE FROM TRULE WHERE TASK_ID=%1").arg(t));
        const int r = rule(t, s1, diag, flu, 90);
        for (const Cond &cond : c.conditions)
            condition(r, cough, cond.valueId, cond.relation);
        QStringList uncovered;
        for (const QString &v : all)
            if (!c.covered.contains(v))
                uncovered << v;

        // Detailed: a line per value, "+ " when covered, "-" when not.
        const QStringList detailed = verification::completenessReport(t, false).texts();
        const qsizetype at = detailed.indexOf(kHeading);
        ASSERT_GE(at, 0) << show(detailed);
        QStringList plus, minus;
        for (const QString &line : detailed.mid(at + 2).mid(0, all.size()))
            (line.startsWith("+ ") ? plus : minus) << line.mid(line.startsWith("+ ") ? 4 : 3);
        EXPECT_EQ(plus, c.covered) << show(detailed);
        EXPECT_EQ(minus, uncovered) << show(detailed);

        // Brief: the uncovered values, or the line that all are covered.
        QStringList brief = verification::completenessReport(t, true).texts().mid(3);
        if (uncovered.isEmpty()) {
            EXPECT_EQ(brief, QStringList{kAllCovered});
        } else {
            ASSERT_FALSE(brief.isEmpty());
            EXPECT_EQ(brief.takeFirst(), kUncovered);
            for (QString &line : brief)
                line = line.mid(3);
            EXPECT_EQ(brief, uncovered);
        }

        // The analysis: its gaps for the entity in the subtask name the same values, and a rule
        // that covers nothing is one it finds can never fire. A relation that never holds
        // leaves it nothing to sweep: no gap, only that finding.
        const bool never = std::any_of(c.conditions.begin(), c.conditions.end(), [&](const Cond &cond) {
            return (cond.relation != 2 && cond.relation != 5) || cond.valueId == noseYes;
        });
        QStringList gaps;
        bool ruleNeverHolds = false;
        verification::analyse(t, [&](const verification::Finding &f) {
            if (f.kind == "UNSATISFIABLE" && f.objects == QString("R%1").arg(r))
                ruleNeverHolds = true;
            if (f.kind != "GAP")
                return;
            if (f.text == "*") {
                gaps << all;
                return;
            }
            const QString prefix = "\"Кашель\": ";
            ASSERT_TRUE(f.text.startsWith(prefix)) << f.text.toStdString();
            for (const QString &v : f.text.mid(prefix.size()).split(", "))
                gaps << v.mid(1, v.size() - 2);
        });
        std::sort(gaps.begin(), gaps.end());
        QStringList expectedGaps = never ? QStringList() : uncovered;
        std::sort(expectedGaps.begin(), expectedGaps.end());
        EXPECT_EQ(gaps, expectedGaps);
        EXPECT_EQ(ruleNeverHolds, c.covered.isEmpty()) << "a rule that covers nothing can never fire";
    }
}

// A check with more combinations than the limit goes through none of them: it says how many
// there would be, for its subtask, and the report goes on with the next one.
TEST_F(Completeness, ChecksAboveTheLimitAreNotEnumerated)
{
    const int r1 = rule(t, s1, diag, flu, 90);
    condition(r1, cough, coughYes, 2);
    condition(r1, nose, noseYes, 2);
    const int r2 = rule(t, s2, diag, cold, 90);
    condition(r2, cough, coughYes, 2);
    const QString over = "Подзадача \"Первая\": комбинаций значений 4 — больше предела 3, перебор не выполнялся.";
    const QString hint = "Непокрытые области без перебора покажет анализ базы знаний.";

    for (const bool brief : {true, false}) {
        QList<kb::ReportLine> lines;
        quint64 total = 0;
        const verification::Outcome outcome = verification::completenessTest(
            t, brief, [&](const kb::ReportLine &l) { lines.append(l); },
            [&](const verification::Progress &p) {
                total = p.combinationsTotal;
                return true;
            },
            3);
        EXPECT_EQ(outcome.overLimit, 1u);
        EXPECT_EQ(outcome.combinations, 2u) << "only the second subtask's";
        EXPECT_EQ(total, 2u) << "the total leaves out what is not gone through";
        kb::Report report;
        for (const kb::ReportLine &l : lines)
            report.add(l.text, l.bold, l.italic, l.color);
        if (brief) {
            EXPECT_LINES(report, "*Задача: \"Простуда\"", "*", "*Проверка правил для сущности -- \"Диагноз\"",
                         "*" + over, "*" + hint, "*" + kUncovered, "*-  Нет");
        } else {
            // The objects are listed; the message takes the place of the coverage lines.
            const QStringList texts = styled(report);
            const qsizetype from = texts.indexOf("*Подзадача \"Первая\"");
            const qsizetype to = texts.indexOf("*Подзадача \"Вторая\"");
            ASSERT_TRUE(from >= 0 && to > from) << show(texts);
            EXPECT_EQ(texts.mid(from, to - from),
                      (QStringList{"*Подзадача \"Первая\"", "", "Допустимые значения для определяющих объектов:", "",
                                   "Кашель", B14 + "Да", B14 + "Нет", "Насморк", B14 + "Да", B14 + "Нет", "", over, hint,
                                   ""}))
                << show(texts);
        }
    }
    // At the limit itself the combinations are gone through.
    EXPECT_FALSE(verification::completenessReport(t, true, 4).texts().join('\n').contains("больше предела"));
    EXPECT_EQ(verification::completenessReport(t, true, 4).texts(),
              verification::completenessReport(t, true).texts());
}

// A count beyond 64 bits is said as a power of ten.
TEST_F(Completeness, CountBeyondSixtyFourBitsIsSaidAsAPowerOfTen)
{
    const int r = rule(t, s1, diag, flu, 90);
    for (int k = 0; k < 33; ++k) {
        const int f = fact(t, QString("Признак %1").arg(k), QString("П%1").arg(k));
        const int first = value(f, "в0");
        value(f, "в1");
        value(f, "в2");
        value(f, "в3");
        condition(r, f, first, 2);
    }
    const QStringList texts = verification::completenessReport(t, true).texts();
    // 4^33 = 7.4·10^19
    EXPECT_TRUE(texts.contains("Подзадача \"Первая\": комбинаций значений около 7,4·10^19 — больше предела 1 000 000, "
                               "перебор не выполнялся."))
        << show(texts);
}

// ----------------------------------------------------------------------------------------
// The consistency test

class Consistency : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
        s = subtask(t, "Первая", 1);
        x = fact(t, "Кашель", "К");
        xa = value(x, "Да");
        y = fact(t, "Насморк", "Н");
        yb = value(y, "Да");
    }
    // An entity with rules whose conditions are given as (entity, value, relation).
    using Cond = std::tuple<int, int, int>;
    int entityWithRules(const QString &name, const QList<QList<Cond>> &rules, int multy = 0)
    {
        const int e = fact(t, name, name.left(3), "C", 0, multy);
        const int v1 = value(e, "Первое");
        const int v2 = value(e, "Второе");
        for (qsizetype i = 0; i < rules.size(); ++i) {
            const int r = rule(t, s, e, i % 2 ? v2 : v1, 80);
            ruleIds << r;
            for (const auto &[f, v, rel] : rules[i])
                condition(r, f, v, rel);
        }
        return e;
    }
    int t = 0, s = 0, x = 0, xa = 0, y = 0, yb = 0;
    QList<int> ruleIds;
};

TEST_F(Consistency, PairsOfNestedRules)
{
    entityWithRules("Одно правило", {{{x, xa, 2}}});
    entityWithRules("Одинаковые условия", {{{x, xa, 2}}, {{x, xa, 2}}, {{x, xa, 2}}}, 1);
    entityWithRules("Вложенные", {{{x, xa, 2}}, {{x, xa, 2}, {y, yb, 2}}});
    entityWithRules("Вложенные наоборот", {{{x, xa, 2}, {y, yb, 2}}, {{x, xa, 2}}});
    entityWithRules("Коды", {{{x, xa, 2}}, {{x, xa, 5}}, {{x, xa, 5}, {y, yb, 2}}});
    entityWithRules("Три", {{}, {{x, xa, 2}}, {{y, yb, 2}, {x, xa, 2}}});
    // Only numeric conclusions: left out of the report.
    const int number = fact(t, "Число", "Ч", "N");
    rule(t, s, number, -1, 80, "2+2");
    // A numeric condition drops out: this rule counts as one without conditions.
    const int temp = fact(t, "Температура", "Т", "N");
    entityWithRules("Числовое условие", {{{temp, -1, 1}}, {{x, xa, 2}}});

    const auto n = [&](int i) { return QString::number(ruleIds[i]); };
    verification::Outcome outcome;
    kb::Report report;
    outcome = verification::consistencyTest(t, [&](const kb::ReportLine &l) {
        report.add(l.text, l.bold, l.italic, l.color);
    });
    EXPECT_LINES(report, "*Задача: \"Простуда\"", "*",
                 "*Одно правило", "/Сущность однозначная", "Правила не конфликтуют",
                 "*Одинаковые условия", "/Сущность многзначная",
                 "Конфликтуют правила " + n(1) + " и " + n(2), "Конфликтуют правила " + n(1) + " и " + n(3),
                 "Конфликтуют правила " + n(2) + " и " + n(3),
                 "*Вложенные", "/Сущность однозначная", "Конфликтуют правила " + n(4) + " и " + n(5),
                 "*Вложенные наоборот", "/Сущность однозначная", "Конфликтуют правила " + n(6) + " и " + n(7),
                 "*Коды", "/Сущность однозначная", "Конфликтуют правила " + n(9) + " и " + n(10),
                 "*Три", "/Сущность однозначная", "Конфликтуют правила " + n(11) + " и " + n(12),
                 "Конфликтуют правила " + n(11) + " и " + n(13), "Конфликтуют правила " + n(12) + " и " + n(13),
                 "*Числовое условие", "/Сущность однозначная", "Конфликтуют правила " + n(14) + " и " + n(15));
    EXPECT_TRUE(outcome.found);
    EXPECT_FALSE(outcome.cancelled);
}

TEST_F(Consistency, NothingToReport)
{
    entityWithRules("Одно правило", {{{x, xa, 2}}});
    entityWithRules("Коды", {{{x, xa, 2}}, {{x, xa, 5}}});
    const verification::Outcome outcome = verification::consistencyTest(t, [](const kb::ReportLine &) {});
    EXPECT_FALSE(outcome.found);
    EXPECT_EQ(outcome.pairs, 1u);
    const int empty = task(topic("Пусто"), "Пустая");
    EXPECT_LINES(verification::consistencyReport(empty), "*Задача: \"Пустая\"", "*");
}

// ----------------------------------------------------------------------------------------
// The connectivity test

// An entity takes part when a path of the task's network links it to the goal. The network is
// read as it stands: the test builds nothing.
TEST_F(KbTest, ConnectivityListsTheEntitiesNoPathLinksToTheGoal)
{
    const int t = task(topic("Медицина"), "Простуда");
    const int s = subtask(t, "Первая", 1);
    const int goal = fact(t, "Диагноз", "Д", "C", 1);
    const int g = value(goal, "Грипп");
    const int cough = fact(t, "Кашель", "К");
    const int yes = value(cough, "Да");
    const int height = fact(t, "Рост", "Р", "N");  // named by no rule
    // Concluded from Кашель and Возраст, but used by no rule: apart from the goal, and so is
    // Возраст, which only it tests.
    const int complication = fact(t, "Осложнение", "О");
    const int severe = value(complication, "Есть");
    const int age = fact(t, "Возраст", "В");
    const int old = value(age, "Пожилой");
    const int r = rule(t, s, goal, g, 90);
    condition(r, cough, yes, 2);
    const int r2 = rule(t, s, complication, severe, 80);
    condition(r2, cough, yes, 2);
    condition(r2, age, old, 2);
    const int other = task(topic("Другая"), "Чужая");
    fact(other, "Чужая сущность", "Ч");

    const QStringList apart{"*Рост", "*Осложнение", "*Возраст"};
    struct Case {
        const char *name;
        std::function<void()> change;
        QStringList listed;  // empty: "Все сущности задействованы"
    };
    const Case cases[] = {
        {"no network built", [] {}, QStringList{"*Диагноз", "*Кашель"} + apart},
        {"right after the rebuild", [&] { TDataModule1::instance().FreshGraph(t); }, apart},
        {"a vertex missing from the tables",
         [&] { kb::execSql(QString("DELETE FROM TVER WHERE TASK_ID=%1 AND OBJ_ID=%2").arg(t).arg(cough)); },
         QStringList{"*Кашель"} + apart},
        {"the edge to a vertex missing",
         [&] {
             TDataModule1::instance().FreshGraph(t);
             kb::execSql(QString("DELETE FROM TREB WHERE TASK_ID=%1 AND VERTO IN (SELECT NVER FROM TVER WHERE "
                                 "TASK_ID=%1 AND OBJ_ID=%2)")
                             .arg(t)
                             .arg(cough));
         },
         QStringList{"*Кашель"} + apart},
        {"everything linked once a rule uses Осложнение and Рост",
         [&] {
             const int r3 = rule(t, s, goal, g, 60);
             condition(r3, complication, severe, 2);
             condition(r3, height, -1, 1, "170");
             TDataModule1::instance().FreshGraph(t);
         },
         {}},
        {"no goal: nothing is linked",
         [&] {
             kb::execSql(QString("UPDATE TFACT SET GOAL=0 WHERE FACT_ID=%1").arg(goal));
             TDataModule1::instance().FreshGraph(t);
         },
         QStringList{"*Диагноз", "*Кашель", "*Рост", "*Осложнение", "*Возраст"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        kb::Report report;
        const verification::Outcome outcome = verification::connectivityTest(t, [&](const kb::ReportLine &l) {
            report.add(l.text, l.bold, l.italic, l.color);
        });
        if (c.listed.isEmpty())
            EXPECT_LINES(report, "*Задача: \"Простуда\"", "*", "Все сущности задействованы");
        else
            EXPECT_LINES(report, QStringList{"*Задача: \"Простуда\"", "*", "Не задействованы сущности:"} + c.listed);
        EXPECT_EQ(outcome.found, !c.listed.isEmpty());
    }

    const int empty = task(topic("Пусто"), "Пустая");
    EXPECT_LINES(verification::connectivityReport(empty), "*Задача: \"Пустая\"", "*", "Все сущности задействованы");
}

// In the sample's first task the two side conclusions lead to nothing further: the network
// drawn back from the goal leaves them apart, and the test names them.
TEST_F(KbTest, ConnectivityOnTheSample)
{
    useSample();
    TDataModule1::instance().FreshGraph(1);
    EXPECT_LINES(verification::connectivityReport(1),
                 "*Задача: \"Диагностика острой респираторной инфекции\"", "*", "Не задействованы сущности:",
                 "*Неотложные мероприятия", "*Рекомендуемая тактика");
}

// ----------------------------------------------------------------------------------------
// The windows

class Windows : public Completeness {
protected:
    void SetUp() override
    {
        Completeness::SetUp();
        const int r1 = rule(t, s1, diag, flu, 90);
        condition(r1, cough, coughYes, 2);
        condition(r1, nose, noseYes, 2);
        const int r2 = rule(t, s1, diag, cold, 70);
        condition(r2, cough, coughYes, 2);
    }

    // In the second subtask, a goal that a rule without conditions concludes and `count`
    // entities of four values, each with a rule on its first value: 4^count combinations,
    // every one covered.
    void addFourValuedEntities(int count)
    {
        const int goal = fact(t, "Итог", "И");
        const int done = value(goal, "да");
        rule(t, s2, goal, done, 50);  // covers everything: a brief report only counts
        for (int k = 0; k < count; ++k) {
            const int f = fact(t, QString("Признак %1").arg(k), QString("П%1").arg(k));
            int first = 0;
            for (int v = 0; v < 4; ++v) {
                const int id = value(f, QString("в%1").arg(v));
                first = first ? first : id;
            }
            const int r = rule(t, s2, goal, done, 50);
            condition(r, f, first, 2);
        }
    }
};

TEST_F(Windows, CompletenessAsksBriefThenShowsTheReport)
{
    for (const bool brief : {true, false}) {
        ui::ScriptedPrompts prompts;
        prompts.answers = {brief};
        ui::ScriptedModal modal;
        modal.drivers.push_back(onForm<verification::TfTestRule>([&](verification::TfTestRule *f) {
            f->FormShow();
            EXPECT_EQ(f->pane()->report().lines(), verification::completenessReport(t, brief).lines());
            EXPECT_EQ(f->printButton()->text(), "Печатать");
            EXPECT_TRUE(f->printButton()->isEnabled());
            EXPECT_FALSE(f->progressBar()->isVisible());
            EXPECT_EQ(f->size(), QSize(516, 379));
            shot(f, brief ? "test-rule-brief" : "test-rule-detailed");
            f->okButton()->click();
        }));
        verification::ShowTestRule(nullptr, t);
        EXPECT_EQ(modal.opened, QStringList{"Тест достаточности правил"});
        EXPECT_EQ(prompts.texts(), QStringList{"Краткий вывод?"});
    }
}

// The limit is a setting of the program: a value typed in the window is kept, and the next
// run goes through no more combinations than it allows.
TEST_F(Windows, CombinationLimitIsKeptInTheSettings)
{
    ui::ScriptedPrompts prompts;
    prompts.answers = {true, false};
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<verification::TfTestRule>([&](verification::TfTestRule *f) {
        EXPECT_EQ(f->limitBox()->value(), 1000000);
        f->FormShow();
        EXPECT_EQ(f->pane()->report().lines(), verification::completenessReport(t, true).lines());
        f->limitBox()->setValue(3);
        f->okButton()->click();
    }));
    modal.drivers.push_back(onForm<verification::TfTestRule>([&](verification::TfTestRule *f) {
        EXPECT_EQ(f->limitBox()->value(), 3);
        f->FormShow();
        EXPECT_EQ(f->pane()->report().lines(), verification::completenessReport(t, false, 3).lines());
        EXPECT_TRUE(f->pane()->report().texts().join('\n').contains("больше предела 3"));
        EXPECT_EQ(f->outcome().overLimit, 1u);
        shot(f, "test-rule-over-limit");
        f->reject();
    }));
    verification::ShowTestRule(nullptr, t);
    EXPECT_EQ(dbengine::readCombinationLimit(0), 3u);
    verification::ShowTestRule(nullptr, t);
    EXPECT_EQ(modal.opened.size(), 2);
}

TEST_F(Windows, ConsistencyAndConnectivityWindows)
{
    ui::ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<verification::TfTestConf>([&](verification::TfTestConf *f) {
        f->FormShow();
        EXPECT_EQ(f->pane()->report().lines(), verification::consistencyReport(t).lines());
        EXPECT_EQ(f->printButton()->text(), "Печать");
        EXPECT_EQ(f->size(), QSize(536, 341));
        shot(f, "test-conf");
    }));
    modal.drivers.push_back(onForm<verification::TfTestLink>([&](verification::TfTestLink *f) {
        f->FormShow();
        EXPECT_EQ(f->pane()->report().lines(), verification::connectivityReport(t).lines());
        EXPECT_EQ(f->minimumSize(), QSize(536, 341));
        shot(f, "test-link");
        // With no printer the report can go to a PDF file, under its document title.
        if (QPrinterInfo::defaultPrinter().isNull()) {
            const QString pdf = dir_.path() + "/link.pdf";
            prompts.files.push_back(pdf);
            f->printButton()->click();
            QFile file(pdf);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray title = "\xfe\xff";
            for (QChar c : QString("Проверка связанности"))
                title += char(c.unicode() >> 8), title += char(c.unicode() & 0xff);
            EXPECT_TRUE(file.readAll().contains(title)) << "the document title";
        }
    }));
    verification::ShowTestConf(nullptr, t);
    verification::ShowTestLink(nullptr, t);
    EXPECT_EQ(modal.opened, (QStringList{"Тест непротиворечивости правил", "Тест связанности"}));
    EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Ask).isEmpty()) << "only the completeness test asks";
    EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Error).isEmpty()) << prompts.last().toStdString();
}

// A subtask whose rules test fifteen entities of four values each: a thousand million
// combinations, under the window's largest limit. The run shows its progress towards the
// total, and stopping it (with the button, or by closing the window) ends the report with a
// line saying it was cut short.
class LongRun : public Windows {
protected:
    void SetUp() override
    {
        Windows::SetUp();
        addFourValuedEntities(15);
    }
    static constexpr int kLargestLimit = 2000000000;
    static constexpr quint64 kTotal = 4 + (quint64(1) << 30);  // Диагноз in the first subtask, Итог in the second
};

TEST_F(LongRun, ShowsProgressAndStops)
{

    for (const bool byClosing : {false, true}) {
        ui::ScriptedPrompts prompts;
        prompts.answers = {true};
        ui::ScriptedModal modal;
        bool sawProgress = false;
        modal.drivers.push_back(onForm<verification::TfTestRule>([&](verification::TfTestRule *f) {
            f->setProgressDelay(0);
            f->limitBox()->setValue(kLargestLimit);
            f->onProgressForTests = [&, f](const verification::Progress &p) {
                if (p.combinations < 3000000 || sawProgress)
                    return;
                sawProgress = true;
                EXPECT_EQ(p.combinationsTotal, kTotal);
                QStringList labels;
                for (const QLabel *label : f->findChildren<QLabel *>())
                    labels << label->text();
                EXPECT_TRUE(labels.contains("Проверено комбинаций: " + QLocale().toString(p.combinations) + " из " +
                                            QLocale().toString(kTotal)))
                    << labels.join(" | ").toStdString();
                EXPECT_EQ(f->size(), QSize(516, 379)) << "the count fits without widening the window";
                EXPECT_NEAR(f->progressBar()->value(), 0, 5) << "a few million of a thousand million";
                EXPECT_TRUE(f->running());
                EXPECT_TRUE(f->progressBar()->isVisible());
                EXPECT_TRUE(f->stopButton()->isVisible());
                EXPECT_FALSE(f->printButton()->isEnabled());
                shot(f, "test-rule-running");
                if (byClosing)
                    f->reject();
                else
                    f->stopButton()->click();
            };
            f->FormShow();
            EXPECT_TRUE(sawProgress);
            EXPECT_TRUE(f->outcome().cancelled);
            EXPECT_FALSE(f->running());
            EXPECT_FALSE(f->progressBar()->isVisible());
            const QList<kb::ReportLine> &lines = f->pane()->report().lines();
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.last(), (kb::ReportLine{verification::kCutShort, false, false, 0}));
            // The first entity's report came before the long one and is whole.
            kb::Report report;
            for (const kb::ReportLine &l : lines)
                report.add(l.text, l.bold, l.italic, l.color);
            EXPECT_EQ(styled(report).mid(0, 8),
                      (QStringList{"*Задача: \"Простуда\"", "*", "*Проверка правил для сущности -- \"Диагноз\"",
                                   "*" + kUncovered, "*-  Нет/  Нет", "*-  Нет/  Да", "*",
                                   "*Проверка правил для сущности -- \"Итог\""}));
            EXPECT_EQ(lines.size(), 9);
            EXPECT_EQ(f->isVisible(), !byClosing) << "closing during the run closes once it has stopped";
            shot(f, "test-rule-stopped");
        }));
        verification::ShowTestRule(nullptr, t);
        EXPECT_EQ(modal.opened.size(), 1);
    }
}

// Stopped while the pane was still taking a detailed report's lines: what the window shows
// is the beginning of the whole report, then the line saying it was cut short.
TEST_F(LongRun, StoppedReportIsTheBeginningOfTheWholeOne)
{
    ui::ScriptedPrompts prompts;
    prompts.answers = {false};
    ui::ScriptedModal modal;
    QList<kb::ReportLine> shown;
    modal.drivers.push_back(onForm<verification::TfTestRule>([&](verification::TfTestRule *f) {
        f->setProgressDelay(0);
        f->limitBox()->setValue(kLargestLimit);
        QTimer::singleShot(400, f->stopButton(), [f] { f->stopButton()->click(); });
        f->FormShow();
        shown = f->pane()->report().lines();
        EXPECT_TRUE(f->outcome().cancelled);
    }));
    verification::ShowTestRule(nullptr, t);
    ASSERT_GT(shown.size(), 30);
    EXPECT_EQ(shown.last(), (kb::ReportLine{verification::kCutShort, false, false, 0}));
    shown.removeLast();

    QList<kb::ReportLine> whole;
    verification::completenessTest(
        t, false, [&](const kb::ReportLine &l) { whole.append(l); },
        [&](const verification::Progress &) { return whole.size() < shown.size() + 10; }, kLargestLimit);
    ASSERT_GE(whole.size(), shown.size());
    EXPECT_EQ(shown, whole.mid(0, shown.size()));
}

// Nine entities of four values in one subtask: a detailed report of 262,144 combination
// lines, several megabytes of text. The window shows it whole while its pane holds a few
// blocks of lines in memory and the rest in its spool file.
class BigReport : public Windows {
protected:
    void SetUp() override
    {
        Windows::SetUp();
        addFourValuedEntities(9);
    }
};

TEST_F(BigReport, TheWindowSpoolsTheReportInsteadOfHoldingIt)
{
    QList<kb::ReportLine> sample;  // every 1000th line of the whole report, and its last
    qsizetype whole = 0;
    kb::ReportLine last;
    verification::completenessTest(t, false, [&](const kb::ReportLine &l) {
        if (whole++ % 1000 == 0)
            sample.append(l);
        last = l;
    });
    ASSERT_GT(whole, 262144);

    ui::ScriptedPrompts prompts;
    prompts.answers = {false};
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<verification::TfTestRule>([&](verification::TfTestRule *f) {
        f->FormShow();
        ui::ReportPane *pane = f->pane();
        ASSERT_EQ(pane->lineCount(), whole);
        for (qsizetype i = 0; i < sample.size(); ++i)
            ASSERT_EQ(pane->line(i * 1000), sample[i]) << i * 1000;
        EXPECT_EQ(pane->line(whole - 1), last);
        const ui::ReportSpool &spool = pane->spool();
        EXPECT_TRUE(spool.onDisk());
        EXPECT_LE(spool.linesInMemory(), ui::ReportSpool::kBlockLines * (ui::ReportSpool::kCachedBlocks + 1));
        EXPECT_LE(spool.packedBytesInMemory(), ui::ReportSpool::kMemoryBytes);
        EXPECT_EQ(pane->firstVisibleLine(), 0) << "the report is shown from its top";
        EXPECT_TRUE(f->printButton()->isEnabled());
        shot(f, "test-rule-big");
    }));
    verification::ShowTestRule(nullptr, t);
    EXPECT_EQ(modal.opened.size(), 1);
}

// ----------------------------------------------------------------------------------------
// zelmora-cli verify

TEST_F(Completeness, CommandLineVerify)
{
    const int r1 = rule(t, s1, diag, flu, 90);
    condition(r1, cough, coughYes, 2);
    const int r2 = rule(t, s1, diag, cold, 90);
    condition(r2, cough, coughYes, 2);
    const QString db = kbSource().text();
    auto verify = [&](const QStringList &more) { return runCli(QStringList{"--db", db, "verify"} + more, configDir()); };
    auto text = [](const kb::Report &r) { return r.texts().join('\n') + '\n'; };

    struct Case {
        QStringList args;
        int code;
        QString out;
    };
    const QString task = QString::number(t);
    const Case cases[] = {
        {{"--task", task, "--test", "completeness", "--brief"}, 1, text(verification::completenessReport(t, true))},
        {{"--task", task, "--test", "completeness"}, 1, text(verification::completenessReport(t, false))},
        {{"--task", task, "--test", "consistency"}, 1, text(verification::consistencyReport(t))},
        {{"--task", task, "--test", "connectivity"}, 1, text(verification::connectivityReport(t))},
    };
    for (const Case &c : cases) {
        const CliRun r = verify(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(verify(cases[0].args).out.startsWith("Задача: \"Простуда\"\n\nПроверка правил для сущности -- "
                                                     "\"Диагноз\"\nНе покрытые правилами комбинации значений: \n-  Нет\n"));

    // More combinations than the limit: the report says how many, none is gone through, and
    // the exit code is 2 with the reason on stderr.
    for (const bool brief : {true, false}) {
        QStringList args{"--task", task, "--test", "completeness", "--limit", "1"};
        if (brief)
            args << "--brief";
        const CliRun over = verify(args);
        EXPECT_EQ(over.code, 2) << over.err.toStdString();
        EXPECT_EQ(over.out, text(verification::completenessReport(t, brief, 1)));
        EXPECT_TRUE(over.out.contains("комбинаций значений 2 — больше предела 1")) << over.out.toStdString();
        EXPECT_FALSE(over.out.contains("\n-") || over.out.contains("\n+ ")) << over.out.toStdString();
        EXPECT_TRUE(over.err.startsWith("zelmora-cli: проверок полноты не выполнено: 1")) << over.err.toStdString();
        EXPECT_TRUE(over.err.contains("--limit") && over.err.contains("--test analysis")) << over.err.toStdString();
    }
    EXPECT_EQ(verify({"--task", task, "--test", "completeness", "--brief", "--limit", "2"}).code, 1);

    // Nothing to report: exit code 0.
    kb::execSql(QString("DELETE FROM TCONDITION WHERE RULE_ID=%1").arg(r2));
    condition(r2, cough, coughNo, 2);
    kb::execSql(QString("DELETE FROM TRULE WHERE RULE_ID=%1").arg(r1));
    kb::execSql(QString("DELETE FROM TCONDITION WHERE RULE_ID=%1").arg(r1));
    const int r3 = rule(t, s1, diag, flu, 90);
    condition(r3, cough, coughNo, 5);
    // Насморк, which no rule names, would stand apart from the goal.
    kb::execSql(QString("DELETE FROM TVALUE WHERE FACT_ID=%1").arg(nose));
    kb::execSql(QString("DELETE FROM TFACT WHERE FACT_ID=%1").arg(nose));
    TDataModule1::instance().FreshGraph(t);
    for (const char *test : {"completeness", "consistency", "connectivity"}) {
        const CliRun r = verify({"--task", task, "--test", test, "--brief"});
        EXPECT_EQ(r.code, 0) << test << r.out.toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(verify({"--task", task, "--test", "completeness", "--brief"}).out,
              text(verification::completenessReport(t, true)));

    // Errors: exit code 2, a message on stderr, nothing on stdout.
    const QStringList errors[] = {
        {"--task", "9999", "--test", "consistency"},
        {"--task", task, "--test", "everything"},
        {"--test", "completeness"},
        {"--task", task, "--test", "completeness", "--limit", "0"},
        {"--task", task, "--test", "completeness", "--limit", "many"},
        {"--task", task, "--test", "completeness", "--limit"},
    };
    for (const QStringList &args : errors) {
        const CliRun r = verify(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.isEmpty());
    }
    const CliRun noBase = runCli({"--db", dir_.path() + "/none", "verify", "--task", "1", "--test", "connectivity"},
                                 configDir());
    EXPECT_EQ(noBase.code, 2) << noBase.err.toStdString();
    EXPECT_EQ(noBase.out, "");
}
