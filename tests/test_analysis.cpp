// The analysis of a knowledge base: each class with its anomaly seeded beside a clean twin,
// the regions of a mixed symbolic and numeric space written out by hand, a space beyond any
// enumeration, a base built to have no finding, the window and zelmora-cli verify.

#include "TestKb.h"
#include "TestWidgets.h"

#include "kb/Sql.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"
#include "verification/Analysis.h"
#include "verification/Gaps.h"
#include "verification/TestAnalysis.h"

#include <QDir>
#include <QPushButton>

#include <functional>

using namespace testing_kb;
using verification::Finding;

namespace {

// The findings of a task as "CLASS OBJECTS" (or "CLASS OBJECTS TEXT" with texts).
QStringList findings(int task, const QString &kind = {}, bool withText = false)
{
    QStringList out;
    verification::analyse(task, [&](const Finding &f) {
        if (kind.isEmpty() || f.kind == kind)
            out << f.kind + ' ' + f.objects + (withText ? ' ' + f.text : QString());
    });
    return out;
}

QString R(int id) { return "R" + QString::number(id); }

// One small task per case: a goal with two values, two asked entities with two values each,
// a numeric one, and two subtasks.
struct Kb {
    int t, s1, s2;
    int goal, g1, g2;
    int x, xa, xb, y, ya, yb, temp;
};

Kb makeTask(const QString &name, int goalMulty = 0)
{
    Kb k{};
    k.t = task(topic(name), name);
    k.s1 = subtask(k.t, "Первая", 1);
    k.s2 = subtask(k.t, "Вторая", 2);
    k.goal = fact(k.t, "Цель", "Ц", "C", 1, goalMulty);
    k.g1 = value(k.goal, "г1");
    k.g2 = value(k.goal, "г2");
    k.x = fact(k.t, "Икс", "X");
    k.xa = value(k.x, "a");
    k.xb = value(k.x, "b");
    k.y = fact(k.t, "Игрек", "Y");
    k.ya = value(k.y, "a");
    k.yb = value(k.y, "b");
    k.temp = fact(k.t, "Температура", "Т", "N");
    return k;
}

}  // namespace

// Each class: the anomaly seeded (expected objects) and a clean twin (no finding of the class).
TEST_F(KbTest, EachClassWithItsAnomalyAndItsCleanTwin)
{
    struct Case {
        const char *kind;
        // Builds the seeded task and returns the expected objects of the class.
        std::function<QStringList(Kb &)> seeded;
        std::function<void(Kb &)> twin;
    };
    const Case cases[] = {
        {"CIRCULAR",
         [](Kb &k) {
             // Цель from Икс, Икс from Цель, and a rule of Икс that tests Икс itself.
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             const int r2 = rule(k.t, k.s1, k.x, k.xa, 80);
             condition(r2, k.goal, k.g1, 2);
             const int r3 = rule(k.t, k.s1, k.x, k.xb, 80);
             condition(r3, k.x, k.xa, 5);
             rule(k.t, k.s1, k.goal, k.g2, 50);
             return QStringList{"CIRCULAR " + R(r1) + "," + R(r2) + "," + R(r3)};
         },
         [](Kb &k) {
             // The same dependencies across two subtasks: the second uses what the first found.
             const int r1 = rule(k.t, k.s2, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             const int r2 = rule(k.t, k.s1, k.x, k.xa, 80);
             condition(r2, k.goal, k.g1, 2);
         }},
        {"REDUNDANT",
         [](Kb &k) {
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             condition(r1, k.y, k.yb, 5);
             const int r2 = rule(k.t, k.s1, k.goal, k.g1, 60);
             condition(r2, k.y, k.yb, 5);
             condition(r2, k.x, k.xa, 2);
             condition(r2, k.x, k.xa, 2);  // a repeated condition says nothing more
             return QStringList{"REDUNDANT " + R(r1) + "," + R(r2)};
         },
         [](Kb &k) {
             // The same rule in another subtask, and one whose relation differs.
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             const int r2 = rule(k.t, k.s2, k.goal, k.g1, 80);
             condition(r2, k.x, k.xa, 2);
             const int r3 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r3, k.x, k.xa, 5);
         }},
        {"SUBSUMED",
         [](Kb &k) {
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             condition(r1, k.temp, -1, 3, "38,0");
             const int r2 = rule(k.t, k.s1, k.goal, k.g1, 60);
             condition(r2, k.temp, -1, 3, "38");  // the same number written otherwise
             return QStringList{"SUBSUMED " + R(r1) + "," + R(r2)};
         },
         [](Kb &k) {
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             condition(r1, k.y, k.ya, 2);
             const int r2 = rule(k.t, k.s1, k.goal, k.g1, 60);
             condition(r2, k.x, k.xa, 5);
             condition(r2, k.y, k.ya, 2);
         }},
        {"CONFLICT",
         [](Kb &k) {
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 60);
             condition(r2, k.x, k.xa, 2);
             condition(r2, k.y, k.ya, 2);
             return QStringList{"CONFLICT " + R(r1) + "," + R(r2)};
         },
         [](Kb &k) {
             // A multi-valued entity may take both values.
             kb::execSql(QString("UPDATE TFACT SET MULTY=1 WHERE FACT_ID=%1").arg(k.goal));
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 60);
             condition(r2, k.x, k.xa, 2);
             condition(r2, k.y, k.ya, 2);
         }},
        {"UNSATISFIABLE",
         [](Kb &k) {
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             condition(r1, k.x, k.xb, 2);
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 80);
             condition(r2, k.y, k.ya, 2);
             condition(r2, k.y, k.ya, 5);
             const int r3 = rule(k.t, k.s1, k.goal, k.g2, 80);
             condition(r3, k.temp, -1, 4, "37");
             condition(r3, k.temp, -1, 6, "36,5 - 1");
             condition(r3, k.temp, -1, 1, "38");
             const int m = meta(k.t, k.s1, k.s2);
             condition(-1, k.temp, -1, 2, "37", m);
             condition(-1, k.temp, -1, 5, "37", m);
             return QStringList{"UNSATISFIABLE " + R(r1), "UNSATISFIABLE " + R(r2), "UNSATISFIABLE " + R(r3),
                                "UNSATISFIABLE M" + QString::number(m)};
         },
         [](Kb &k) {
             // Two values of a multi-valued entity hold side by side; ranges that meet.
             kb::execSql(QString("UPDATE TFACT SET MULTY=1 WHERE FACT_ID=%1").arg(k.x));
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             condition(r1, k.x, k.xb, 2);
             condition(r1, k.x, k.xa, 5);
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 80);
             condition(r2, k.temp, -1, 3, "37");
             condition(r2, k.temp, -1, 6, "37");
             condition(r2, k.temp, -1, 1, "[Т]");  // an expression with a reference: any outcome
         }},
        {"DEAD-CONDITION",
         [](Kb &k) {
             // Икс is concluded only as "a"; the numeric Температура only as 36,6.
             rule(k.t, k.s1, k.x, k.xa, 90);
             rule(k.t, k.s1, k.temp, -1, 90, "36,6");
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xb, 2);
             condition(r1, k.x, k.xb, 2);  // written twice, said once
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 80);
             condition(r2, k.x, k.xa, 5);
             condition(r2, k.temp, -1, 1, "37");
             return QStringList{"DEAD-CONDITION " + R(r1) + ",V" + QString::number(k.xb),
                                "DEAD-CONDITION " + R(r2) + ",F" + QString::number(k.temp),
                                "DEAD-CONDITION " + R(r2) + ",V" + QString::number(k.xa)};
         },
         [](Kb &k) {
             rule(k.t, k.s1, k.x, k.xa, 90);
             rule(k.t, k.s1, k.temp, -1, 90, "[Т] + 1");  // not a constant: anything may come
             const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r1, k.x, k.xa, 2);
             condition(r1, k.temp, -1, 1, "37");
             // An asked entity may take any of its values.
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 80);
             condition(r2, k.y, k.yb, 2);
         }},
        {"DEAD-END",
         [](Kb &k) {
             const int r = rule(k.t, k.s1, k.x, k.xa, 80);
             condition(r, k.y, k.ya, 2);
             rule(k.t, k.s1, k.goal, k.g1, 80);
             return QStringList{"DEAD-END F" + QString::number(k.x)};
         },
         [](Kb &k) {
             // Used by a metarule; the numeric one by a reference.
             const int r = rule(k.t, k.s1, k.x, k.xa, 80);
             condition(r, k.y, k.ya, 2);
             rule(k.t, k.s1, k.temp, -1, 80, "36");
             const int r2 = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r2, k.y, k.yb, 2);
             const int m = meta(k.t, k.s1, k.s2);
             condition(-1, k.x, k.xa, 2, "", m);
             const int other = fact(k.t, "Прочее", "П", "N");
             const int r3 = rule(k.t, k.s2, other, -1, 80, "[Т] * 2");
             condition(r3, other, -1, 1, "0");
         }},
        {"UNUSED-VALUE",
         [](Kb &k) {
             const int r = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r, k.x, k.xa, 2);
             rule(k.t, k.s1, k.goal, k.g2, 80);
             return QStringList{"UNUSED-VALUE V" + QString::number(k.xb), "UNUSED-VALUE V" + QString::number(k.ya),
                                "UNUSED-VALUE V" + QString::number(k.yb)};
         },
         [](Kb &k) {
             // "Не принимает a" holds when the answer is b: b is used.
             const int r = rule(k.t, k.s1, k.goal, k.g1, 80);
             condition(r, k.x, k.xa, 5);
             condition(r, k.y, k.ya, 2);
             const int r2 = rule(k.t, k.s1, k.goal, k.g2, 80);
             condition(r2, k.y, k.yb, 2);
         }},
        {"METARULE",
         [](Kb &k) {
             rule(k.t, k.s1, k.goal, k.g1, 80);
             const int s3 = subtask(k.t, "Третья", 3);
             rule(k.t, s3, k.goal, k.g2, 80);
             const int m1 = meta(k.t, k.s1, k.s1);
             const int m2 = meta(k.t, s3, k.s1);
             return QStringList{"METARULE M" + QString::number(m1), "METARULE M" + QString::number(m2),
                                "METARULE S" + QString::number(k.s2)};
         },
         [](Kb &k) {
             rule(k.t, k.s1, k.goal, k.g1, 80);
             rule(k.t, k.s2, k.goal, k.g2, 80);
             meta(k.t, k.s1, k.s2);
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Kb seeded = makeTask(QString("Задача %1").arg(++n));
        const QStringList expected = c.seeded(seeded);
        EXPECT_EQ(findings(seeded.t, c.kind), expected) << show(findings(seeded.t, {}, true));
        Kb twin = makeTask(QString("Двойник %1").arg(n));
        c.twin(twin);
        EXPECT_EQ(findings(twin.t, c.kind), QStringList()) << show(findings(twin.t, {}, true));
    }
}

TEST_F(KbTest, FindingsNameTheirRulesAndEntities)
{
    Kb k = makeTask("Тексты");
    const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
    condition(r1, k.x, k.xa, 2);
    const int r2 = rule(k.t, k.s1, k.x, k.xa, 80);
    condition(r2, k.goal, k.g1, 2);
    const QStringList all = findings(k.t, "CIRCULAR", true);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], QString("CIRCULAR R%1,R%2 подзадача \"Первая\": \"Цель\" зависит от себя: \"Цель\" ← правило %1 ← "
                              "\"Икс\" ← правило %2 ← \"Цель\"")
                          .arg(r1)
                          .arg(r2));
}

// A conclusion or a condition naming a value of another entity: the engine rejects the rule,
// and the analysis says so, naming the value and both entities.
TEST_F(KbTest, AValueOfAnotherEntityMakesTheRuleUnsatisfiable)
{
    Kb k = makeTask("Чужие значения");
    const int r1 = rule(k.t, k.s1, k.goal, k.xa, 80);  // Цель = a of Икс
    condition(r1, k.y, k.ya, 2);
    const int r2 = rule(k.t, k.s1, k.goal, k.g1, 80);
    condition(r2, k.x, k.ya, 5);  // Икс "не принимает" a of Игрек
    const int r3 = rule(k.t, k.s1, k.goal, k.g2, 80);  // sound
    condition(r3, k.x, k.xb, 2);
    EXPECT_EQ(findings(k.t, "UNSATISFIABLE", true),
              QStringList({QString("UNSATISFIABLE R%1,V%2 Правило %1 никогда не сработает: в заключении значение «a» "
                                   "(№ %2) принадлежит сущности «Икс», а не сущности «Цель»")
                               .arg(r1)
                               .arg(k.xa),
                           QString("UNSATISFIABLE R%1 Правило %1 никогда не сработает: в условии на \"Икс\" значение "
                                   "«a» (№ %2) принадлежит сущности «Игрек», а не сущности «Икс»")
                               .arg(r2)
                               .arg(k.ya)}))
        << show(findings(k.t, {}, true));
}

// A symbolic and a numeric determining object: Икс {a, b, c}; Температура cut at 38 into
// below, at and above. Rule 1 covers (a, above), rule 2 all of b, rule 3 everything below 38.
// Uncovered: a and c at 38, and c from 38 on; each region widened as far as it goes.
TEST_F(KbTest, GapRegionsOfASymbolicAndANumericObject)
{
    Kb k = makeTask("Области");
    const int xc = value(k.x, "c");
    const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
    condition(r1, k.x, k.xa, 2);
    condition(r1, k.temp, -1, 1, "38");
    const int r2 = rule(k.t, k.s1, k.goal, k.g1, 80);
    condition(r2, k.x, k.xb, 2);
    const int r3 = rule(k.t, k.s1, k.goal, k.g2, 80);
    condition(r3, k.temp, -1, 4, "38");
    (void)xc;
    const QString objects = QString("F%1,S%2").arg(k.goal).arg(k.s1);
    EXPECT_EQ(findings(k.t, "GAP", true),
              (QStringList{"GAP " + objects + " \"Икс\": \"a\", \"c\"; \"Температура\": = 38",
                           "GAP " + objects + " \"Икс\": \"c\"; \"Температура\": ≥ 38"}));

    // Intervals between cuts, a "not equal" puncture, and objects left whole.
    Kb m = makeTask("Интервалы");
    const int q1 = rule(m.t, m.s1, m.goal, m.g1, 80);
    condition(q1, m.temp, -1, 6, "36");
    const int q2 = rule(m.t, m.s1, m.goal, m.g1, 80);
    condition(q2, m.temp, -1, 3, "37");
    condition(q2, m.temp, -1, 5, "38");
    condition(q2, m.x, m.xa, 2);
    const int q3 = rule(m.t, m.s1, m.goal, m.g2, 80);
    condition(q3, m.x, m.xb, 2);
    const QString o2 = QString("F%1,S%2").arg(m.goal).arg(m.s1);
    EXPECT_EQ(findings(m.t, "GAP", true),
              (QStringList{"GAP " + o2 + " \"Икс\": \"a\"; \"Температура\": (36; 37) или = 38"}));

    // Covered everywhere: no region.
    Kb c = makeTask("Покрыто");
    const int p1 = rule(c.t, c.s1, c.goal, c.g1, 80);
    condition(p1, c.temp, -1, 4, "38");
    const int p2 = rule(c.t, c.s1, c.goal, c.g2, 80);
    condition(p2, c.temp, -1, 3, "38");
    condition(p2, c.x, c.xa, 5);
    const int p3 = rule(c.t, c.s1, c.goal, c.g2, 80);
    condition(p3, c.x, c.xa, 2);
    EXPECT_EQ(findings(c.t, "GAP"), QStringList());
}

// Twenty objects of four values, each rule excluding one value of one object: more than 10^12
// combinations, answered with one region at once.
TEST_F(KbTest, GapBeyondAnyEnumeration)
{
    Kb k = makeTask("Большая");
    QStringList parts;
    for (int i = 0; i < 20; ++i) {
        const int f = fact(k.t, QString("Признак %1").arg(i, 2, 10, QChar('0')), QString("П%1").arg(i));
        int first = 0;
        for (int v = 0; v < 4; ++v) {
            const int id = value(f, QString("в%1").arg(v));
            first = first ? first : id;
        }
        const int r = rule(k.t, k.s1, k.goal, k.g1, 50);
        condition(r, f, first, 2);
        parts << QString("\"Признак %1\": \"в1\", \"в2\", \"в3\"").arg(i, 2, 10, QChar('0'));
    }
    EXPECT_EQ(findings(k.t, "GAP", true),
              QStringList{QString("GAP F%1,S%2 ").arg(k.goal).arg(k.s1) + parts.join("; ")});
}

// Seventeen two-valued objects: one, the hub, meets each of the sixteen others in all four
// pairs of values, so every point is covered. Taken in the order of the entities' numbers, a
// hub entered last would come after 2^16 parts of the space, more than the sweep's budget of
// steps; the sweep splits on what the rules test most, and decides at once in either order.
TEST_F(KbTest, GapCoveredPairwiseInEitherOrderOfTheEntities)
{
    for (const bool hubFirst : {true, false}) {
        SCOPED_TRACE(hubFirst ? "hub entered first" : "hub entered last");
        const QString name = hubFirst ? "Узел первым" : "Узел последним";
        const int t = task(topic(name), name);
        const int s = subtask(t, "Единственная", 1);
        const int goal = fact(t, "Цель", "Ц", "C", 1);
        const int g[2] = {value(goal, "г1"), value(goal, "г2")};
        struct Object {
            int id, values[2];
        };
        auto twoValued = [&](const QString &name, const QString &shortName) {
            Object o{fact(t, name, shortName), {}};
            o.values[0] = value(o.id, "да");
            o.values[1] = value(o.id, "нет");
            return o;
        };
        Object hub{};
        if (hubFirst)
            hub = twoValued("Узел", "У");
        std::vector<Object> spokes;
        for (int i = 1; i <= 16; ++i)
            spokes.push_back(twoValued(QString("Признак %1").arg(i), QString("П%1").arg(i)));
        if (!hubFirst)
            hub = twoValued("Узел", "У");
        int n = 0;
        for (const Object &spoke : spokes)
            for (int a : {0, 1})
                for (int b : {0, 1}) {
                    const int r = rule(t, s, goal, g[n++ % 2], 80);
                    condition(r, hub.id, hub.values[a], 2);
                    condition(r, spoke.id, spoke.values[b], 2);
                }
        EXPECT_EQ(findings(t, {}, true), QStringList());
        EXPECT_EQ(verification::analysisReport(t).texts(), (QStringList{"Задача: \"" + name + "\"", "", "Аномалий не найдено"}));
        const CliRun run = runCli({"--db", kbSource().text(), "verify", "--task", QString::number(t), "--test", "analysis"},
                                  configDir());
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    }
}

// Ten pigeons and nine holes: a rule for every two pigeons in one hole covers every point (no
// two pigeons can all sit apart), but no order of splitting shows it in fewer steps than the
// sweep's budget. The analysis says that the coverage was not decided, as a note and not as a
// finding, and the command line exits 3: neither "clean" (0) nor "found" (1) would be true.
TEST_F(KbTest, CoverageNotDecidedWithinTheBudgetIsSaidSo)
{
    const int t = task(topic("Голуби"), "Голуби");
    const int s = subtask(t, "Единственная", 1);
    const int goal = fact(t, "Цель", "Ц", "C", 1);
    const int g[2] = {value(goal, "г1"), value(goal, "г2")};
    std::vector<std::pair<int, std::vector<int>>> pigeons;
    for (int p = 1; p <= 10; ++p) {
        const int f = fact(t, QString("Голубь %1").arg(p, 2, 10, QChar('0')), QString("Г%1").arg(p));
        std::vector<int> holes;
        for (int h = 1; h <= 9; ++h)
            holes.push_back(value(f, QString("гнездо %1").arg(h)));
        pigeons.push_back({f, holes});
    }
    int n = 0;
    for (size_t i = 0; i < pigeons.size(); ++i)
        for (size_t j = i + 1; j < pigeons.size(); ++j)
            for (size_t h = 0; h < 9; ++h) {
                const int r = rule(t, s, goal, g[n++ % 2], 80);
                condition(r, pigeons[i].first, pigeons[i].second[h], 2);
                condition(r, pigeons[j].first, pigeons[j].second[h], 2);
            }

    QStringList notes;
    const verification::Outcome outcome = verification::analyse(
        t, [&](const Finding &f) { ADD_FAILURE() << f.kind.toStdString() << ' ' << f.text.toStdString(); }, {},
        [&](const Finding &f) { notes << f.kind + ' ' + f.objects + ' ' + f.context + ": " + f.text; });
    const QString objects = QString("F%1,S%2").arg(goal).arg(s);
    const QString note = "\"Цель\", подзадача \"Единственная\": перебор остановлен на пределе в 200000 шагов: покрыты "
                         "ли правилами все комбинации, не установлено";
    EXPECT_EQ(notes, QStringList{"UNDECIDED " + objects + ' ' + note});
    EXPECT_FALSE(outcome.found);
    EXPECT_EQ(outcome.findings, 0u);
    EXPECT_EQ(outcome.undecided, 1u);
    const QStringList report{"Задача: \"Голуби\"",
                             "",
                             "Покрытие правилами не установлено",
                             "   " + note,
                             "",
                             "Аномалий не найдено, но покрытие правилами установлено не везде"};
    EXPECT_EQ(verification::analysisReport(t).texts(), report);

    auto verify = [&](const QStringList &more) {
        return runCli(QStringList{"--db", kbSource().text(), "verify", "--task", QString::number(t), "--test", "analysis"} +
                          more,
                      configDir());
    };
    const CliRun text = verify({});
    EXPECT_EQ(text.code, 3) << text.err.toStdString();
    EXPECT_EQ(text.out, report.join('\n') + '\n');
    // tsv: stdout holds findings only; the note goes to stderr in the same three fields.
    const CliRun tsv = verify({"--format", "tsv"});
    EXPECT_EQ(tsv.code, 3);
    EXPECT_EQ(tsv.out, "");
    EXPECT_EQ(tsv.err, "UNDECIDED\t" + objects + "\tперебор остановлен на пределе в 200000 шагов: покрыты ли правилами "
                       "все комбинации, не установлено\n");

    // A finding besides: exit 1, for the finding.
    const int extra = value(goal, "г3");
    (void)extra;
    EXPECT_EQ(verify({}).code, 1);
}

// The sweep on its own: a region is reported once, and the limit says when more exist.
TEST(Gaps, RegionsAreMaximalAndTheLimitIsSaid)
{
    using namespace verification::gaps;
    // Three objects of two elements; one box per object holding element 0.
    std::vector<Bits> universes(3, Bits::all(2));
    std::vector<Box> boxes;
    for (int o = 0; o < 3; ++o) {
        Box b;
        Bits s(2);
        s.set(0);
        b.sets.emplace_back(o, s);
        boxes.push_back(b);
    }
    int regions = 0;
    EXPECT_EQ(uncoveredRegions(universes, boxes, [&](const Region &r) {
                  ++regions;
                  for (const Bits &s : r)
                      EXPECT_TRUE(!s.test(0) && s.test(1));
              }),
              Ending::Complete);
    EXPECT_EQ(regions, 1);

    // Boxes that each fix two of many objects leave a space of very many regions: the limit.
    std::vector<Bits> many(24, Bits::all(2));
    std::vector<Box> pairs;
    for (int o = 0; o + 1 < 24; o += 2)
        for (int v = 0; v < 2; ++v) {
            Box b;
            Bits s(2);
            s.set(v);
            b.sets.emplace_back(o, s);
            b.sets.emplace_back(o + 1, s);
            pairs.push_back(b);
        }
    regions = 0;
    EXPECT_EQ(uncoveredRegions(many, pairs, [&](const Region &) { ++regions; }, {}, 5), Ending::Limited);
    EXPECT_EQ(regions, 5);
    EXPECT_EQ(uncoveredRegions(many, pairs, [](const Region &) {}, [] { return false; }, 1000000, 1000000),
              Ending::Stopped);
    // Out of steps after some regions: the rest is undecided, not "more regions".
    regions = 0;
    EXPECT_EQ(uncoveredRegions(many, pairs, [&](const Region &) { ++regions; }, {}, 1000000, 200), Ending::Undecided);
    EXPECT_GT(regions, 0);
}

// A hub object meeting each of sixteen others in all four pairs covers the space. The sweep
// decides it in a handful of steps with the hub numbered last; out of steps it says undecided,
// never that a region exists.
TEST(Gaps, CoveredSpaceDecidedByTheRulesNotByTheNumbers)
{
    using namespace verification::gaps;
    for (const int hub : {0, 16}) {
        SCOPED_TRACE(hub);
        std::vector<Bits> universes(17, Bits::all(2));
        std::vector<Box> boxes;
        for (int o = 0; o < 17; ++o)
            if (o != hub)
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) {
                        Bits sa(2), sb(2);
                        sa.set(a);
                        sb.set(b);
                        Box box;
                        box.sets.emplace_back(std::min(o, hub), o < hub ? sb : sa);
                        box.sets.emplace_back(std::max(o, hub), o < hub ? sa : sb);
                        boxes.push_back(box);
                    }
        int regions = 0;
        const auto count = [&](const Region &) { ++regions; };
        EXPECT_EQ(uncoveredRegions(universes, boxes, count, {}, kMaxRegions, 20), Ending::Complete);
        EXPECT_EQ(uncoveredRegions(universes, boxes, count, {}, kMaxRegions, 3), Ending::Undecided);
        EXPECT_EQ(regions, 0);
    }
}

// A base built to have no anomaly: every value used, every region covered, nothing left over.
TEST_F(KbTest, CleanBaseHasNoFinding)
{
    const int t = task(topic("Чисто"), "Чистая");
    const int s = subtask(t, "Единственная", 1);
    const int goal = fact(t, "Цель", "Ц", "C", 1);
    const int g1 = value(goal, "г1");
    const int g2 = value(goal, "г2");
    const int x = fact(t, "Икс", "X");
    const int xa = value(x, "a");
    const int xb = value(x, "b");
    const int temp = fact(t, "Температура", "Т", "N");
    const int r1 = rule(t, s, goal, g1, 80);
    condition(r1, x, xa, 2);
    condition(r1, temp, -1, 1, "37");
    const int r2 = rule(t, s, goal, g2, 80);
    condition(r2, x, xb, 2);
    const int r3 = rule(t, s, goal, g2, 60);
    condition(r3, temp, -1, 6, "37");
    condition(r3, x, xa, 2);
    EXPECT_EQ(findings(t), QStringList());
    const QStringList report = verification::analysisReport(t).texts();
    EXPECT_EQ(report, (QStringList{"Задача: \"Чистая\"", "", "Аномалий не найдено"}));
    EXPECT_THROW(verification::analysisReport(9999), verification::NoTask);
}

// The window on the sample knowledge base: its report is the builder's, under its headings.
TEST_F(KbTest, AnalysisWindowOnTheSample)
{
    useSample();
    ui::ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    modal.drivers.push_back([&](QDialog *d) {
        auto *f = qobject_cast<verification::TfTestAnalysis *>(d);
        ASSERT_NE(f, nullptr);
        f->resize(900, 600);
        f->FormShow();
        EXPECT_EQ(f->pane()->report().lines(), verification::analysisReport(1).lines());
        EXPECT_EQ(f->printButton()->text(), "Печать");
        EXPECT_TRUE(f->printButton()->isEnabled());
        EXPECT_TRUE(f->outcome().found);
        const QStringList texts = f->pane()->report().texts();
        EXPECT_TRUE(texts.contains("Тупиковые сущности")) << show(texts);
        EXPECT_TRUE(texts.contains("Непокрытые области")) << show(texts);
        // The classes by their Russian names only: no code of a class anywhere in the window.
        for (const QString &code : verification::analysisClasses())
            for (const QString &line : texts)
                EXPECT_FALSE(line.contains(code)) << line.toStdString();
        shot(f, "test-analysis");
    });
    verification::ShowTestAnalysis(nullptr, 1);
    EXPECT_EQ(modal.opened, QStringList{"Анализ базы знаний"});
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(KbTest, CommandLineAnalysis)
{
    Kb k = makeTask("Командная строка");
    const int r1 = rule(k.t, k.s1, k.goal, k.g1, 80);
    condition(r1, k.x, k.xa, 2);
    condition(r1, k.x, k.xb, 2);
    const int r2 = rule(k.t, k.s1, k.goal, k.g2, 80);
    condition(r2, k.y, k.ya, 2);
    auto verify = [&](const QStringList &more) {
        return runCli(QStringList{"--db", kbSource().text(), "verify", "--task", QString::number(k.t), "--test", "analysis"} + more,
                      configDir());
    };
    QStringList expected;
    verification::analyse(k.t, [&](const Finding &f) { expected << verification::tsvLine(f); });
    const CliRun tsv = verify({"--format", "tsv"});
    EXPECT_EQ(tsv.code, 1) << tsv.err.toStdString();
    EXPECT_EQ(tsv.out, expected.join('\n') + '\n');
    // Ordered by class, then by objects; three fields a line.
    QStringList kinds;
    for (const QString &line : expected) {
        EXPECT_EQ(line.split('\t').size(), 3) << line.toStdString();
        kinds << line.section('\t', 0, 0);
    }
    EXPECT_EQ(kinds, (QStringList{"UNSATISFIABLE", "UNUSED-VALUE", "METARULE", "GAP"}));
    EXPECT_TRUE(expected[0].startsWith("UNSATISFIABLE\tR" + QString::number(r1) + "\t"));

    const CliRun text = verify({});
    EXPECT_EQ(text.code, 1);
    EXPECT_EQ(text.out, verification::analysisReport(k.t).texts().join('\n') + '\n');

    // Nothing found: exit code 0; a wrong format or a format of another test: 2.
    const int clean = task(topic("Пусто"), "Пустая");
    const CliRun none = runCli({"--db", kbSource().text(), "verify", "--task", QString::number(clean), "--test", "analysis",
                                "--format", "tsv"},
                               configDir());
    EXPECT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(verify({"--format", "csv"}).code, 2);
    const CliRun other = runCli({"--db", kbSource().text(), "verify", "--task", QString::number(k.t), "--test", "completeness",
                                 "--format", "tsv"},
                                configDir());
    EXPECT_EQ(other.code, 2);
    EXPECT_FALSE(other.err.isEmpty());

    const CliRun bench = runCli({"--db", kbSource().text(), "bench", "verify", "--task", QString::number(k.t), "--test",
                                 "analysis", "--runs", "1"},
                                configDir());
    EXPECT_EQ(bench.code, 0) << bench.err.toStdString();
    EXPECT_TRUE(bench.out.contains("verify analysis median:")) << bench.out.toStdString();
}
