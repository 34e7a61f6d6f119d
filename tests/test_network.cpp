// Construction of the inference network into TVER and TREB: the rows of the typical shapes,
// the rebuild that replaces a network whole or not at all, and the goal check that builds once.

#include "TestKb.h"

#include "dbengine/Session.h"
#include "kb/Schema.h"
#include "kb/Sql.h"
#include "network/DataModule.h"

#include <QImage>

#include <functional>
#include <QProcess>

using namespace testing_kb;

namespace {

QString n(int v) { return QString::number(v); }

// A TVER row as the tests write it: NVER OBJ_ID VERT HOR RULE_ID TERMIN.
QString ver(int nver, int obj, int vert, int hor, int rule, const char *termin)
{
    return QStringList{n(nver), n(obj), n(vert), n(hor), n(rule), termin}.join('\t');
}

// A TREB row: VERFROM VERTO RESUME.
QString reb(int from, int to, int resume) { return QStringList{n(from), n(to), n(resume)}.join('\t'); }

QStringList vertices(int task)
{
    return rows("SELECT NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN FROM TVER WHERE TASK_ID=" + n(task) +
                " ORDER BY NVER");
}

// Edges in the order they were written.
QStringList edges(int task)
{
    return rows("SELECT VERFROM, VERTO, RESUME FROM TREB WHERE TASK_ID=" + n(task) + " ORDER BY nReb");
}

QStringList goalIds(int task)
{
    return rows("SELECT DISTINCT GOAL_ID FROM TVER WHERE TASK_ID=" + n(task) +
                " UNION SELECT DISTINCT GOAL_ID FROM TREB WHERE TASK_ID=" + n(task));
}

}  // namespace

class Network : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Тема"), "Задача");
        s = subtask(t, "Подзадача", 1);
    }
    int t = 0;
    int s = 0;
};

// The goal that no rule concludes is a leaf alone on level 1; the other entities of the task
// stand unconnected on level 2, in ascending identifiers, without edges and never leaves.
TEST_F(Network, GoalWithoutRules)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "А", "А");
    const int b = fact(t, "Б", "Б");
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), QStringList({ver(1, g, 1, 1, 0, "T"), ver(2, a, 2, 1, 0, "F"), ver(3, b, 2, 2, 0, "F")}));
    EXPECT_TRUE(edges(t).isEmpty());
    EXPECT_EQ(goalIds(t), QStringList{n(g)});
}

// Two rules conclude the goal, each testing the same two entities: the entities are written
// while the first rule is expanded; the second rule only gets edges to them. The conditions
// are entered in descending entity order, yet places follow ascending identifiers.
TEST_F(Network, TwoRulesWithTwoSharedConditionEntities)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int x = fact(t, "X", "X");
    const int y = fact(t, "Y", "Y");
    const int r1 = rule(t, s, g, -1, 90);
    const int r2 = rule(t, s, g, -1, 80);
    for (int r : {r1, r2}) {
        condition(r, y, -1, 2);
        condition(r, x, -1, 2);
        condition(r, x, -1, 5);  // the same entity twice gives one edge
    }
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), QStringList({ver(1, g, 1, 1, 0, "F"), ver(2, 0, 2, 1, r1, "F"), ver(3, 0, 2, 2, r2, "F"),
                                        ver(4, x, 3, 1, 0, "T"), ver(5, y, 3, 2, 0, "T")}));
    EXPECT_EQ(edges(t), QStringList({reb(1, 2, 1), reb(1, 3, 1), reb(2, 4, 0), reb(2, 5, 0), reb(3, 4, 0),
                                     reb(3, 5, 0)}));
}

// R1 concludes the goal X from Y, R2 concludes Y from X: the traversal ends with an edge
// from R2 back up to the goal.
TEST_F(Network, CycleEndsWithAnEdgeBackToTheKnownEntity)
{
    const int x = fact(t, "X", "X", "C", 1);
    const int y = fact(t, "Y", "Y");
    const int r1 = rule(t, s, x, -1, 100);
    condition(r1, y, -1, 2);
    const int r2 = rule(t, s, y, -1, 100);
    condition(r2, x, -1, 2);
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), QStringList({ver(1, x, 1, 1, 0, "F"), ver(2, 0, 2, 1, r1, "F"), ver(3, y, 3, 1, 0, "F"),
                                        ver(4, 0, 4, 1, r2, "F")}));
    EXPECT_EQ(edges(t), QStringList({reb(1, 2, 1), reb(2, 3, 0), reb(3, 4, 1), reb(4, 1, 0)}));
}

// An entity tested by a rule on level 2 and by a rule on level 4 keeps the level and place of
// its first discovery; the deeper rule gets an edge up to it. Places restart on each new level
// and run across all parents of a level.
TEST_F(Network, EntityReachedFromTwoLevelsKeepsItsFirstPlace)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "A", "A");
    const int b = fact(t, "B", "B");
    const int c = fact(t, "C", "C");
    const int r1 = rule(t, s, g, -1, 100);  // g <- a, b
    condition(r1, a, -1, 2);
    condition(r1, b, -1, 2);
    const int r2 = rule(t, s, a, -1, 100);  // a <- b, c
    condition(r2, b, -1, 2);
    condition(r2, c, -1, 2);
    const int r3 = rule(t, s, c, -1, 100);  // c <- b
    condition(r3, b, -1, 2);
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), QStringList({ver(1, g, 1, 1, 0, "F"), ver(2, 0, 2, 1, r1, "F"), ver(3, a, 3, 1, 0, "F"),
                                        ver(4, b, 3, 2, 0, "T"), ver(5, 0, 4, 1, r2, "F"), ver(6, c, 5, 1, 0, "F"),
                                        ver(7, 0, 6, 1, r3, "F")}));
    EXPECT_EQ(edges(t), QStringList({reb(1, 2, 1), reb(2, 3, 0), reb(2, 4, 0), reb(3, 5, 1), reb(5, 4, 0),
                                     reb(5, 6, 0), reb(6, 7, 1), reb(7, 4, 0)}));
}

// A condition entity that no rule concludes is a leaf ("T"); an entity of the task outside
// the network is unconnected, one level below the deepest, and never a leaf. Rules of other
// tasks do not conclude anything here, entities of other tasks never join, and an entity that
// another task's network happens to name still belongs to this one.
TEST_F(Network, LeavesVersusUnconnectedEntities)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int leaf = fact(t, "Лист", "Л");
    const int loose1 = fact(t, "Отдельная 1", "О1");
    const int loose2 = fact(t, "Отдельная 2", "О2");
    const int r = rule(t, s, g, -1, 100);
    condition(r, leaf, -1, 2);
    const int other = task(topic("Другая тема"), "Другая задача");
    const int otherSub = subtask(other, "П", 1);
    rule(other, otherSub, leaf, -1, 100);  // concludes the leaf, but in another task
    const int otherGoal = fact(other, "Чужая", "Ч", "C", 1);
    // Another task's network that names an entity of this task does not hide it here.
    condition(rule(other, otherSub, otherGoal, -1, 100), loose1, -1, 2);
    TDataModule1::instance().FreshGraph(other);
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), QStringList({ver(1, g, 1, 1, 0, "F"), ver(2, 0, 2, 1, r, "F"), ver(3, leaf, 3, 1, 0, "T"),
                                        ver(4, loose1, 4, 1, 0, "F"), ver(5, loose2, 4, 2, 0, "F")}));
    EXPECT_EQ(edges(t), QStringList({reb(1, 2, 1), reb(2, 3, 0)}));
}

// Without a goal entity the rebuild writes the goal-0 network: a root with entity 0, a leaf,
// and every entity of the task unconnected on level 2.
TEST_F(Network, NoGoalBuildsTheGoalZeroNetwork)
{
    const int a = fact(t, "А", "А");
    const int b = fact(t, "Б", "Б");
    rule(t, s, a, -1, 100);
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), QStringList({ver(1, 0, 1, 1, 0, "T"), ver(2, a, 2, 1, 0, "F"), ver(3, b, 2, 2, 0, "F")}));
    EXPECT_TRUE(edges(t).isEmpty());
    EXPECT_EQ(goalIds(t), QStringList{"0"});
}

// The rebuild replaces every network row of the task (of any goal, also one that is no longer
// the goal) and touches no other task; running it again gives the same rows.
TEST_F(Network, RebuildReplacesTheTaskRowsOnly)
{
    const int oldGoal = fact(t, "Старая цель", "СЦ", "C", 1);
    const int other = task(topic("Другая"), "Другая задача");
    fact(other, "Цель другой", "ЦД", "C", 1);
    TDataModule1::instance().FreshGraph(t);
    TDataModule1::instance().FreshGraph(other);
    const QStringList otherRows = vertices(other);

    kb::execSql("UPDATE TFACT SET GOAL=0 WHERE FACT_ID=" + n(oldGoal));
    const int g = fact(t, "Новая цель", "НЦ", "C", 1);
    const int r = rule(t, s, g, -1, 100);
    condition(r, oldGoal, -1, 2);
    TDataModule1::instance().FreshGraph(t);
    const QStringList first = vertices(t);
    EXPECT_EQ(first, QStringList({ver(1, g, 1, 1, 0, "F"), ver(2, 0, 2, 1, r, "F"), ver(3, oldGoal, 3, 1, 0, "T")}));
    EXPECT_EQ(goalIds(t), QStringList{n(g)});
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t), first);
    EXPECT_EQ(edges(t), QStringList({reb(1, 2, 1), reb(2, 3, 0)}));
    EXPECT_EQ(vertices(other), otherRows);
}

// A rebuild keeps the rows stored from the start of the network that it would write again,
// and deletes and writes the rest: whatever changed, and however the stored rows were
// damaged, the task's rows afterwards are those of a rebuild from nothing. An unchanged
// network is not written at all (its edges keep their row numbers).
TEST_F(Network, RebuildKeepsTheStoredStartAndWritesTheRest)
{
    struct Case {
        const char *what;
        std::function<void(int g, int a, int r1, int r2, int r3)> change;
    };
    const QString taskId = n(t);
    const std::vector<Case> cases = {
        {"nothing changed", [](int, int, int, int, int) {}},
        {"a condition added to the last rule",
         [&](int, int, int, int, int r3) { condition(r3, fact(t, "Новое", "Н"), -1, 2); }},
        {"a condition added to the first rule",
         [&](int, int, int r1, int, int) { condition(r1, fact(t, "Новое", "Н"), -1, 2); }},
        {"a rule removed",
         [&](int, int, int, int r2, int) {
             kb::execSql("DELETE FROM TCONDITION WHERE RULE_ID=" + n(r2));
             kb::execSql("DELETE FROM TRULE WHERE RULE_ID=" + n(r2));
         }},
        {"another goal",
         [&](int g, int a, int, int, int) {
             kb::execSql("UPDATE TFACT SET GOAL=0 WHERE FACT_ID=" + n(g));
             kb::execSql("UPDATE TFACT SET GOAL=1 WHERE FACT_ID=" + n(a));
         }},
        {"a vertex stored twice",
         [&](int, int, int, int, int) {
             kb::execSql("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) "
                         "SELECT NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID FROM TVER WHERE NVER=2 AND TASK_ID=" + taskId);
         }},
        {"a vertex without its number",
         [&](int, int, int, int, int) { kb::execSql("UPDATE TVER SET NVER=NULL WHERE NVER=4 AND TASK_ID=" + taskId); }},
        {"an edge without its end",
         [&](int, int, int, int, int) {
             kb::execSql("UPDATE TREB SET VERTO=NULL WHERE VERFROM=2 AND TASK_ID=" + taskId);
         }},
        {"a leaf no longer a leaf",
         [&](int, int, int, int, int) { kb::execSql("UPDATE TVER SET TERMIN='F' WHERE TERMIN='T' AND TASK_ID=" + taskId); }},
        {"another task's network written after it, then the last rule changed",
         [&](int, int, int, int, int r3) {
             const int other = task(topic("Другая"), "Другая задача");
             const int otherGoal = fact(other, "Цель другой", "ЦД", "C", 1);
             condition(rule(other, subtask(other, "П", 1), otherGoal, -1, 100), fact(other, "Лист", "Л"), -1, 2);
             TDataModule1::instance().FreshGraph(other);
             condition(r3, fact(t, "Новое", "Н"), -1, 2);
         }},
        {"rows beyond the network and of another goal",
         [&](int g, int, int, int, int) {
             kb::execSql("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) VALUES "
                         "(99, 0, 9, 1, " + taskId + ", 0, 'F', " + n(g) + "), (1, 0, 1, 1, " + taskId + ", 0, 'F', NULL)");
             kb::execSql("INSERT INTO TREB (VERFROM, VERTO, TASK_ID, RESUME, GOAL_ID) VALUES "
                         "(1, 99, " + taskId + ", 0, " + n(g) + "), (1, 2, " + taskId + ", 1, " + n(g + 1000) + ")");
         }},
    };
    auto &dm = TDataModule1::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *table : {"TCONDITION", "TRULE", "TFACT", "TVER", "TREB"})
            kb::execSql(QString("DELETE FROM ") + table);
        // g <- a, b; a <- c; b <- d, e
        const int g = fact(t, "Цель", "Ц", "C", 1);
        const int a = fact(t, "А", "А"), b = fact(t, "Б", "Б");
        const int cc = fact(t, "В", "В"), d = fact(t, "Г", "Г"), e = fact(t, "Д", "Д");
        const int r1 = rule(t, s, g, -1, 100);
        condition(r1, a, -1, 2);
        condition(r1, b, -1, 2);
        const int r2 = rule(t, s, a, -1, 100);
        condition(r2, cc, -1, 2);
        const int r3 = rule(t, s, b, -1, 100);
        condition(r3, d, -1, 2);
        condition(r3, e, -1, 2);
        dm.FreshGraph(t);
        const QStringList keysBefore = rows("SELECT nReb FROM TREB ORDER BY nReb");

        c.change(g, a, r1, r2, r3);
        dm.FreshGraph(t);
        const QStringList keptVertices = vertices(t), keptEdges = edges(t), keptGoals = goalIds(t);
        const QStringList keys = rows("SELECT nReb FROM TREB ORDER BY nReb");
        if (std::string(c.what) == "nothing changed") {
            EXPECT_EQ(keys, keysBefore);
        }
        // The drawing reads the edges along their run of row numbers: no other task's edge
        // lies inside it.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TREB WHERE TASK_ID<>" + taskId + " AND NREB BETWEEN "
                       "(SELECT MIN(NREB) FROM TREB WHERE TASK_ID=" + taskId + ") AND (SELECT MAX(NREB) FROM TREB WHERE TASK_ID=" + taskId + ")"),
                  QStringList{"0"});

        kb::execSql("DELETE FROM TVER");
        kb::execSql("DELETE FROM TREB");
        dm.FreshGraph(t);
        EXPECT_EQ(keptVertices, vertices(t));
        EXPECT_EQ(keptEdges, edges(t));
        EXPECT_EQ(keptGoals, goalIds(t));
    }
}

// A statement that fails half-way through the rebuild leaves the previous network whole: the
// deletions and the rows already written are rolled back, and the error reaches the caller.
TEST_F(Network, FailedRebuildLeavesThePreviousNetwork)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "А", "А");
    const int r = rule(t, s, g, -1, 100);
    condition(r, a, -1, 2);
    TDataModule1::instance().FreshGraph(t);
    const QStringList oldVertices = vertices(t);
    const QStringList oldEdges = edges(t);
    ASSERT_EQ(oldVertices.size(), 3);

    // A second rule; the database refuses the edge to it, after the vertices were written.
    const int b = fact(t, "Б", "Б");
    const int r2 = rule(t, s, g, -1, 100);
    condition(r2, b, -1, 2);
    refuseRows("refuse_edge", "TREB", "INSERT", "NEW.VERTO=3", "отказ базы данных");
    try {
        TDataModule1::instance().FreshGraph(t);
        FAIL() << "the failure did not reach the caller";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("отказ базы данных")) << e.what();
    }
    EXPECT_EQ(vertices(t), oldVertices);
    EXPECT_EQ(edges(t), oldEdges);

    // The connection is usable afterwards and the next rebuild goes through.
    allowRowsAgain("refuse_edge", "TREB");
    TDataModule1::instance().FreshGraph(t);
    EXPECT_EQ(vertices(t).size(), 5);
}

// The goal check builds only when the goal has no vertex rows. A goal without edges is
// built once, however often the check runs, and an existing network is left alone.
TEST_F(Network, GoalCheckBuildsOnce)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    auto &dm = TDataModule1::instance();
    EXPECT_TRUE(dm.BuildIfMissing(t, g));
    EXPECT_FALSE(dm.BuildIfMissing(t, g));
    EXPECT_FALSE(dm.BuildIfMissing(t, g));
    EXPECT_EQ(vertices(t), QStringList{ver(1, g, 1, 1, 0, "T")});

    // Stale rows of another goal are cleared before the goal's network is written.
    const int g2 = fact(t, "Вторая", "В");
    EXPECT_TRUE(dm.BuildIfMissing(t, g2));
    EXPECT_EQ(goalIds(t), QStringList{n(g2)});
    EXPECT_EQ(vertices(t), QStringList({ver(1, g2, 1, 1, 0, "T"), ver(2, g, 2, 1, 0, "F")}));
}

// A rebuild is spared only when a build after the mark wrote this task's network and the
// knowledge stamp has not moved since: a change of any knowledge table, a build before the
// mark, another task's build or an appended network (Petri) all rebuild.
TEST_F(Network, RebuildSparedOnlyWhileTheKnowledgeStandsAsBuilt)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист", "Л");
    const int r = rule(t, s, g, -1, 100);
    condition(r, a, -1, 2);
    const int other = task(topic("Другая тема"), "Другая");
    fact(other, "Цель", "Ц", "C", 1);
    auto &dm = TDataModule1::instance();
    struct Case {
        const char *name;
        std::function<void()> between;  // after the build that follows the mark
        bool markAfterBuild;
        bool rebuilds;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false, false},
        {"a rule's certainty", [&] { kb::execSql("UPDATE TRULE SET TRUST=90 WHERE RULE_ID=" + n(r)); }, false, true},
        {"a condition added", [&] { condition(r, g, -1, 2); }, false, true},
        {"an entity renamed", [&] { kb::execSql("UPDATE TFACT SET FACT_NAME='Л' WHERE FACT_ID=" + n(a)); }, false, true},
        {"the build came before the mark", [] {}, true, true},
        {"another task's network built since", [&] { dm.FreshGraph(other); }, false, true},
        {"a network appended since", [&] { dm.Petri(t, g); }, false, true},
    };
    for (const Case &c : cases) {
        const qint64 mark = dm.builds();
        dm.FreshGraph(t);
        const QStringList built = vertices(t);
        c.between();
        const qint64 builds = dm.builds();
        EXPECT_EQ(dm.FreshGraphUnlessBuiltSince(t, c.markAfterBuild ? dm.builds() : mark), c.rebuilds) << c.name;
        EXPECT_EQ(dm.builds() - builds, c.rebuilds ? 1 : 0) << c.name;
        if (!c.rebuilds) {
            EXPECT_EQ(vertices(t), built) << c.name;
        }
    }
}

// Appending with Petri deletes nothing (the caller clears); the look-ups of the drawing.
TEST_F(Network, PetriAppendsAndLookups)
{
    const int g = fact(t, "Цель задачи", "Цель");
    const int r = rule(t, s, g, -1, 100);
    auto &dm = TDataModule1::instance();
    dm.Petri(t, g);
    dm.Petri(t, g);
    EXPECT_EQ(vertices(t).size(), 4);
    EXPECT_EQ(dm.SubtaskOfRule(r), s);
    EXPECT_EQ(dm.SubtaskOfRule(r + 100), 0);
    EXPECT_EQ(dm.NameObj(g, true), "Цель задачи");
    EXPECT_EQ(dm.NameObj(g, false), "Цель");
    EXPECT_EQ(dm.NameObj(g + 100, false), "");
    EXPECT_EQ(dm.GoalOfTask(t), 0);
}

// The command line: the rows of a rebuilt network, and a synthetic knowledge base that is the
// same for the same seed and whose network reaches every rule.
class NetworkCli : public KbTest {
protected:
    QString run(const QStringList &args, int expectedCode = 0)
    {
        const testing_kb::CliRun r = testing_kb::runCli(args, configDir());
        EXPECT_EQ(r.code, expectedCode) << r.err.toStdString();
        return r.out;
    }
};

TEST_F(NetworkCli, NetworkPrintsTheRows)
{
    const int t = task(topic("Тема"), "Задача");
    const int s = subtask(t, "П", 1);
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "А", "А");
    const int r = rule(t, s, g, -1, 100);
    condition(r, a, -1, 2);
    const QString out = run({"--db", kbSource().text(), "network", "--task", n(t)});
    EXPECT_EQ(out, "# TVER\n" + ver(1, g, 1, 1, 0, "F") + "\n" + ver(2, 0, 2, 1, r, "F") + "\n" +
                       ver(3, a, 3, 1, 0, "T") + "\n# TREB\n" + reb(1, 2, 1) + "\n" + reb(2, 3, 0) + "\n");
    run({"--db", kbSource().text(), "network", "--task", n(t + 50)}, 1);
}

TEST_F(NetworkCli, GenerateIsTheSameForTheSameSeed)
{
    const QString a = dir_.path() + "/gen-a", b = dir_.path() + "/gen-b", c = dir_.path() + "/gen-c";
    const QStringList size = {"--rules", "300", "--entities", "80", "--conditions", "900"};
    run(QStringList{"generate", "--out", a, "--seed", "5"} + size);
    run(QStringList{"generate", "--out", b, "--seed", "5"} + size);
    run(QStringList{"generate", "--out", c, "--seed", "6"} + size);
    run(QStringList{"generate", "--out", a, "--seed", "5"} + size, 1);  // never over an existing base
    const QString networkA = run({"--db", a, "network", "--task", "1"});
    EXPECT_EQ(networkA, run({"--db", b, "network", "--task", "1"}));
    EXPECT_NE(networkA, run({"--db", c, "network", "--task", "1"}));

    // Every rule is reached from the goal.
    const QStringList tver = networkA.section("# TREB", 0, 0).split('\n', Qt::SkipEmptyParts).mid(1);
    int ruleVertices = 0;
    for (const QString &line : tver)
        if (line.split('\t')[4] != "0")
            ++ruleVertices;
    EXPECT_EQ(ruleVertices, 300);

    // Counts as asked, trust 50..100, one goal, every entity with a question and values.
    dbengine::Session::instance().openDirectory(a);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TRULE"), QStringList{"300"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT"), QStringList{"80"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION WHERE RULE_ID>0 AND META_ID=-1"), QStringList{"900"});
    EXPECT_EQ(rows("SELECT MIN(TRUST) >= 50, MAX(TRUST) <= 100 FROM TRULE"), QStringList{"1\t1"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT WHERE GOAL>0"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT F WHERE FACT_QUESTION='' OR "
                   "(SELECT COUNT(*) FROM TVALUE V WHERE V.FACT_ID=F.FACT_ID) < 2"),
              QStringList{"0"});
    // Conclusions and conditions name values of their own entities.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TRULE R JOIN TVALUE V ON V.VALUE_ID=R.VALUE_ID AND V.FACT_ID=R.FACT_ID"),
              QStringList{"300"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION C JOIN TVALUE V ON V.VALUE_ID=C.VALUE_ID AND V.FACT_ID=C.FACT_ID"),
              QStringList{"900"});
    // Leaves to ask: entities that no rule concludes.
    EXPECT_GT(rows("SELECT COUNT(*) FROM TFACT WHERE FACT_ID NOT IN (SELECT FACT_ID FROM TRULE)")[0].toInt(), 30);
}

// The benchmarks run on a generated base and report each run and the median.
TEST_F(NetworkCli, BenchmarksReportRunsAndMedian)
{
    const QString base = dir_.path() + "/gen";
    run({"generate", "--out", base, "--rules", "50", "--entities", "20", "--conditions", "120"});
    const QString rebuild = run({"--db", base, "bench", "network", "--task", "1", "--runs", "3"});
    for (const char *line : {"rebuild, network as stored run 3: ", "rebuild, network as stored median: ",
                             "rebuild, every row written run 3: ", "rebuild, every row written median: "})
        EXPECT_TRUE(rebuild.contains(line)) << rebuild.toStdString();
    const QString png = dir_.path() + "/view.png";
    const QString view = run({"--db", base, "bench", "view", "--task", "1", "--runs", "1", "--save", png});
    EXPECT_TRUE(view.contains("load and repaint median: ")) << view.toStdString();
    EXPECT_FALSE(QImage(png).isNull());
    run({"--db", base, "bench", "network", "--task", "2"}, 1);
}

// The crossings of a network as built and as ordered for the picture: the first rule's two
// conditions and the second rule's one cross once, and the order removes it. bench order times
// the ordering.
TEST_F(NetworkCli, CrossingsAsBuiltAndOrdered)
{
    const int t = task(topic("Тема"), "Задача");
    const int s = subtask(t, "П", 1);
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "А", "А");
    const int b = fact(t, "Б", "Б");
    const int r1 = rule(t, s, g, -1, 100);
    condition(r1, a, -1, 2);
    condition(r1, b, -1, 2);
    condition(rule(t, s, g, -1, 100), a, -1, 2);
    EXPECT_EQ(run({"--db", kbSource().text(), "network", "--task", n(t), "--crossings"}), "as built\t1\nordered\t0\n");
    const QString bench = run({"--db", kbSource().text(), "bench", "order", "--task", n(t), "--runs", "2"});
    EXPECT_TRUE(bench.contains("crossings as built 1, ordered 0")) << bench.toStdString();
    EXPECT_TRUE(bench.contains("order median: ")) << bench.toStdString();
    run({"--db", kbSource().text(), "network", "--task", n(t + 50), "--crossings"}, 1);
}

// A network large enough to be written without the indexes of TVER and TREB: its rows are
// the ones the traversal gives, the indexes are all there again afterwards, and another
// task's rows stay. A rebuild that fails halfway leaves the previous rows and every index.
TEST_F(Network, LargeNetworkKeepsItsRowsAndTheIndexes)
{
    // Rule i concludes the goal from leaves i and i+1 (the last one from leaf 0 and its own):
    // the rules stand on level 2 in identifier order, the leaves on level 3 in the order they
    // are met, and rule i's edges go to the vertices of leaves i and i+1.
    constexpr int kRules = 7000;
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int other = task(topic("Другая"), "Другая задача");
    const int otherGoal = fact(other, "Цель другой", "ЦД", "C", 1);
    condition(rule(other, subtask(other, "П", 1), otherGoal, -1, 100), fact(other, "Лист другой", "ЛД"), -1, 2);
    TDataModule1::instance().FreshGraph(other);
    const QStringList otherRows = vertices(other) + edges(other);
    const QString numbers = "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                            n(kRules - 1) + ") ";
    kb::execSql(numbers + "INSERT INTO TFACT (FACT_NAME, FACT_SHORT, FACT_QUESTION, TASK_ID, GOAL, TYPE) "
                          "SELECT 'Лист ' || i, 'Л' || i, '', " + n(t) + ", 0, 'C' FROM k ORDER BY i");
    kb::execSql(numbers + "INSERT INTO TRULE (FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, ACTION) "
                          "SELECT " + n(g) + ", -1, " + n(t) + ", 100, " + n(s) + ", '' FROM k ORDER BY i");
    const int leaf0 = rows("SELECT MIN(FACT_ID) FROM TFACT WHERE FACT_NAME LIKE 'Лист %' AND TASK_ID=" + n(t))[0].toInt();
    const int rule0 = rows("SELECT MIN(RULE_ID) FROM TRULE WHERE TASK_ID=" + n(t))[0].toInt();
    for (const QString &next : {QString("i"), "(i + 1) % " + n(kRules)})
        kb::execSql(numbers + "INSERT INTO TCONDITION (FACT_ID, VALUE_ID, RULE_ID, META_ID, NOTEQUAL, ACTION) "
                              "SELECT " + n(leaf0) + " + " + next + ", -1, " + n(rule0) + " + i, -1, 2, '' FROM k");

    QStringList expectedVertices{ver(1, g, 1, 1, 0, "F")};
    QStringList expectedEdges;
    for (int i = 0; i < kRules; ++i) {
        expectedVertices << ver(2 + i, 0, 2, 1 + i, rule0 + i, "F");
        expectedEdges << reb(1, 2 + i, 1);
    }
    for (int i = 0; i < kRules; ++i)
        expectedVertices << ver(kRules + 2 + i, leaf0 + i, 3, 1 + i, 0, "T");
    // A rule's condition entities in ascending identifiers: the last rule's leaf 0 comes first.
    for (int i = 0; i + 1 < kRules; ++i)
        expectedEdges << reb(2 + i, kRules + 2 + i, 0) << reb(2 + i, kRules + 3 + i, 0);
    expectedEdges << reb(kRules + 1, kRules + 2, 0) << reb(kRules + 1, 2 * kRules + 1, 0);

    const auto indexes = [] {
        QStringList out;
        for (const QString &name : kb::presentIndexes(kb::defaultDb()))
            if (name.startsWith("TVer_") || name.startsWith("TReb_"))
                out << name;
        return out;
    };
    const QStringList indexesBefore = indexes();
    ASSERT_EQ(indexesBefore, QStringList({"TReb_Task_id", "TReb_VerFrom", "TReb_VerTo", "TVer_Task_id"}));
    TDataModule1::instance().FreshGraph(t);
    EXPECT_TRUE(vertices(t) == expectedVertices);
    EXPECT_TRUE(edges(t) == expectedEdges);
    EXPECT_EQ(vertices(other) + edges(other), otherRows);
    EXPECT_EQ(indexes(), indexesBefore);

    // The writing stops with an error after a hundred edges: the rows from before the attempt
    // (made to differ from what a rebuild writes) and the indexes are all there still.
    kb::execSql("UPDATE TVER SET HOR=HOR+1000 WHERE TASK_ID=" + n(t));
    kb::execSql("DELETE FROM TREB WHERE TASK_ID=" + n(t));
    const QStringList verticesBefore = vertices(t);
    refuseRows("Stop", "TREB", "INSERT", "(SELECT COUNT(*) FROM TREB WHERE TASK_ID=" + n(t) + ") >= 100", "стоп");
    EXPECT_THROW(TDataModule1::instance().FreshGraph(t), kb::DbError);
    allowRowsAgain("Stop", "TREB");
    EXPECT_TRUE(vertices(t) == verticesBefore);
    EXPECT_TRUE(edges(t).isEmpty());
    EXPECT_EQ(indexes(), indexesBefore);
}

// Two people rebuild one task's network at once (two zelmora-cli processes, each with its own
// connection through the alias): the rebuilds take their turns, and one network remains,
// row for row the one a single rebuild writes. Another task's network is left alone.
TEST_F(NetworkCli, TwoRebuildsAtOnceLeaveOneNetwork)
{
    const int t = task(topic("Тема"), "Задача");
    const int other = task(topic("Другая"), "Другая задача");
    fact(other, "Цель другой", "ЦД", "C", 1);
    {
        // A network large enough that the two rebuilds overlap: rules in three layers, each
        // with conditions on entities of the layer below.
        kb::Transaction tx;
        const int s = subtask(t, "П", 1);
        QList<int> layer{fact(t, "Цель", "Ц", "C", 1)};
        for (int depth = 1; depth <= 3; ++depth) {
            QList<int> below;
            for (int i = 0; i < 12 * depth; ++i)
                below << fact(t, QString("Сущность %1.%2").arg(depth).arg(i), QString("С%1.%2").arg(depth).arg(i));
            for (int i = 0; i < 40 * depth; ++i) {
                const int r = rule(t, s, layer[i % layer.size()], -1, 100);
                for (int k = 0; k < 3; ++k)
                    condition(r, below[(i * 7 + k * 5) % below.size()], -1, 2);
            }
            layer = below;
        }
        tx.commit();
    }
    TDataModule1::instance().FreshGraph(other);
    const QStringList otherVertices = vertices(other);
    TDataModule1::instance().FreshGraph(t);
    const QStringList single = vertices(t), singleEdges = edges(t);
    ASSERT_GT(single.size(), 200);
    const QString printed = run({"network", "--task", n(t)});

    auto start = [&] {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", configDir());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->start(QString(ZELMORA_BIN_DIR) + "/zelmora-cli", {"network", "--task", n(t)});
        return std::unique_ptr<QProcess>(p);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto first = start();
        auto second = start();
        for (QProcess *p : {first.get(), second.get()}) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()), printed) << "each saw a whole network";
        }
        EXPECT_EQ(vertices(t), single);
        EXPECT_EQ(edges(t), singleEdges);
        EXPECT_EQ(vertices(other), otherVertices);
    }
}
