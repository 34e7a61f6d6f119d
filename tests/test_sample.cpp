// The sample knowledge base as built from samples/: its rows hang together the way the editors
// and the engine expect, it shows every relation the condition editor offers, its pictures read
// back as images, and its documented cases reach the documented results.

#include "TestKb.h"

#include "engine/Engine.h"
#include "engine/Expression.h"
#include "kb/Sql.h"
#include "network/DataModule.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>

using namespace testing_kb;

namespace {

// Fixture for every test in this file: it runs the base fixture's setup first and only then calls
// useSample(), so whatever KbTest prepares is in place before the sample is chosen and every later
// rows() or kb::Query call reads the sample tables.
class SampleKb : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        // Must come after KbTest::SetUp(); calling it first would let the base setup run over
        // whatever useSample() prepared.
        useSample();
    }
};

// Each statement lists the rows that break one promise; none may come back.
struct Promise {
    // Printed on failure so the message names the broken promise rather than only echoing the SQL.
    const char *what;
    // Written so that each row it returns is one violation; an empty result is the only passing
    // outcome.
    const char *sql;
};

// Checked in order by KeepsEveryPromiseOfTheTables. For example, a rule stored with TRUST 120
// would be returned by the certainty query and reported under its text.
const Promise kPromises[] = {
    {"a rule concludes an entity of another task",
     "SELECT R.RULE_ID FROM TRULE R LEFT JOIN TFACT F ON F.FACT_ID=R.FACT_ID "
     "WHERE F.FACT_ID IS NULL OR F.TASK_ID<>R.TASK_ID"},
    {"a rule belongs to a subtask of another task",
     "SELECT R.RULE_ID FROM TRULE R LEFT JOIN TSUBTASK S ON S.SUBTASK_ID=R.SUBTASK_ID "
     "WHERE S.SUBTASK_ID IS NULL OR S.TASK_ID<>R.TASK_ID"},
    {"a symbolic conclusion's value is not a value of its entity",
     "SELECT R.RULE_ID FROM TRULE R JOIN TFACT F ON F.FACT_ID=R.FACT_ID WHERE F.TYPE='C' AND NOT EXISTS "
     "(SELECT 1 FROM TVALUE V WHERE V.VALUE_ID=R.VALUE_ID AND V.FACT_ID=R.FACT_ID)"},
    {"a numeric conclusion lacks VALUE_ID -1 or its expression",
     "SELECT R.RULE_ID FROM TRULE R JOIN TFACT F ON F.FACT_ID=R.FACT_ID "
     "WHERE F.TYPE='N' AND (R.VALUE_ID<>-1 OR TRIM(COALESCE(R.ACTION,''))='')"},
    {"a rule's certainty is outside 0..100", "SELECT RULE_ID FROM TRULE WHERE TRUST<0 OR TRUST>100"},
    {"a condition does not belong to exactly one rule or metarule with the matching flag",
     "SELECT COND_ID FROM TCONDITION WHERE BOOL<>'F' OR NOT ("
     "(RULE_ID>0 AND META_ID=-1 AND META='F' AND EXISTS (SELECT 1 FROM TRULE R WHERE R.RULE_ID=TCONDITION.RULE_ID)) OR "
     "(RULE_ID=-1 AND META_ID>0 AND META='T' AND EXISTS (SELECT 1 FROM TMETA M WHERE M.META_ID=TCONDITION.META_ID)))"},
    {"a rule's condition tests an entity of another task",
     "SELECT C.COND_ID FROM TCONDITION C JOIN TRULE R ON R.RULE_ID=C.RULE_ID LEFT JOIN TFACT F ON F.FACT_ID=C.FACT_ID "
     "WHERE F.FACT_ID IS NULL OR F.TASK_ID<>R.TASK_ID"},
    {"a metarule's condition tests an entity of another task",
     "SELECT C.COND_ID FROM TCONDITION C JOIN TMETA M ON M.META_ID=C.META_ID LEFT JOIN TFACT F ON F.FACT_ID=C.FACT_ID "
     "WHERE F.FACT_ID IS NULL OR F.TASK_ID<>M.TASK_ID"},
    {"a symbolic condition is not 'Принимает'/'Не принимает' one of its entity's values",
     "SELECT C.COND_ID FROM TCONDITION C JOIN TFACT F ON F.FACT_ID=C.FACT_ID WHERE F.TYPE='C' AND ("
     "C.NOTEQUAL NOT IN (2,5) OR COALESCE(C.ACTION,'')<>'' OR NOT EXISTS "
     "(SELECT 1 FROM TVALUE V WHERE V.VALUE_ID=C.VALUE_ID AND V.FACT_ID=C.FACT_ID))"},
    {"a numeric condition lacks VALUE_ID -1, a relation 1..6 or its comparand",
     "SELECT C.COND_ID FROM TCONDITION C JOIN TFACT F ON F.FACT_ID=C.FACT_ID WHERE F.TYPE='N' AND ("
     "C.VALUE_ID<>-1 OR C.NOTEQUAL NOT BETWEEN 1 AND 6 OR TRIM(COALESCE(C.ACTION,''))='')"},
    {"a metarule switches between subtasks not of its task, or to the same subtask",
     "SELECT M.META_ID FROM TMETA M LEFT JOIN TSUBTASK A ON A.SUBTASK_ID=M.OLDSUBTASK_ID "
     "LEFT JOIN TSUBTASK B ON B.SUBTASK_ID=M.SUBTASK_ID WHERE COALESCE(A.TASK_ID, -1)<>M.TASK_ID "
     "OR COALESCE(B.TASK_ID, -1)<>M.TASK_ID OR M.OLDSUBTASK_ID=M.SUBTASK_ID"},
    {"a metarule has no condition (it would always switch)",
     "SELECT META_ID FROM TMETA M WHERE NOT EXISTS (SELECT 1 FROM TCONDITION C WHERE C.META_ID=M.META_ID)"},
    {"an entity is outside the editors' limits",
     "SELECT FACT_ID FROM TFACT WHERE TRIM(FACT_SHORT)='' OR LENGTH(FACT_SHORT)>25 "
     "OR TRIM(COALESCE(FACT_QUESTION,''))='' OR LENGTH(FACT_QUESTION)>100 OR LENGTH(FACT_NAME)>100 "
     "OR COMPLEX NOT BETWEEN 0 AND 4 OR TYPE NOT IN ('C','N') OR GOAL NOT IN (0,1) "
     "OR MULTY NOT IN (0,1) OR NON_DET NOT IN (0,1) OR NORMAL NOT IN (0,1) OR (NORMAL=1 AND MULTY<>1)"},
    // Expressions and answers files name entities by short name, so it must be unambiguous.
    {"two entities of a task share a short name",
     "SELECT TASK_ID, FACT_SHORT FROM TFACT GROUP BY TASK_ID, FACT_SHORT HAVING COUNT(*)>1"},
    {"a symbolic entity offers fewer than two values, or a numeric one has values",
     "SELECT F.FACT_ID FROM TFACT F WHERE (F.TYPE='C' AND (SELECT COUNT(*) FROM TVALUE V WHERE V.FACT_ID=F.FACT_ID)<2) "
     "OR (F.TYPE='N' AND EXISTS (SELECT 1 FROM TVALUE V WHERE V.FACT_ID=F.FACT_ID))"},
    {"an entity has two values with the same text",
     "SELECT FACT_ID, VALUE_MEAN FROM TVALUE GROUP BY FACT_ID, VALUE_MEAN HAVING COUNT(*)>1"},
    // The network is drawn through conditions, so an entity that is only named inside an
    // expression would be missing from it.
    {"an entity neither is concluded nor tested in a condition",
     "SELECT F.FACT_ID FROM TFACT F WHERE NOT EXISTS (SELECT 1 FROM TRULE R WHERE R.FACT_ID=F.FACT_ID) "
     "AND NOT EXISTS (SELECT 1 FROM TCONDITION C WHERE C.FACT_ID=F.FACT_ID)"},
    {"a subtask has no rules",
     "SELECT S.SUBTASK_ID FROM TSUBTASK S WHERE NOT EXISTS (SELECT 1 FROM TRULE R WHERE R.SUBTASK_ID=S.SUBTASK_ID)"},
    {"two subtasks of a task share a turn",
     "SELECT TASK_ID, TURN FROM TSUBTASK GROUP BY TASK_ID, TURN HAVING COUNT(*)>1"},
    {"a subtask's turn is outside 0..999 or it has no description",
     "SELECT SUBTASK_ID FROM TSUBTASK WHERE TURN NOT BETWEEN 0 AND 999 OR TRIM(COALESCE(COMMENTS,''))=''"},
    {"a task lacks its fixed mark, a sensible threshold, a topic or a description",
     "SELECT T.TASK_ID FROM TTASK T WHERE T.GOALFACT_ID<>1 OR T.TRUSTLIMIT NOT BETWEEN 1 AND 100 "
     "OR TRIM(COALESCE(T.DESCRIPTION,''))='' OR NOT EXISTS (SELECT 1 FROM TTOPIC P WHERE P.TOPIC_ID=T.TOPIC_ID)"},
    {"a topic lacks its fixed key or a description",
     "SELECT TOPIC_ID FROM TTOPIC WHERE TOPIC_KEY<>1 OR TRIM(COALESCE(TOPIC_TEXT,''))=''"},
    {"a task does not have exactly one goal",
     "SELECT T.TASK_ID FROM TTASK T WHERE (SELECT COUNT(*) FROM TFACT F WHERE F.TASK_ID=T.TASK_ID AND F.GOAL>0)<>1"},
    {"a goal is never concluded",
     "SELECT F.FACT_ID FROM TFACT F WHERE F.GOAL>0 AND NOT EXISTS (SELECT 1 FROM TRULE R WHERE R.FACT_ID=F.FACT_ID)"},
};

// Uses EXPECT rather than ASSERT so that one broken promise does not hide the others; every
// promise is checked on every run.
TEST_F(SampleKb, KeepsEveryPromiseOfTheTables)
{
    for (const Promise &p : kPromises) {
        // rows() gives one string per result row; the other tests split these on tabs, so
        // multi-column rows such as TASK_ID and FACT_SHORT arrive tab-joined.
        const QStringList bad = rows(QString::fromUtf8(p.sql));
        // Offending rows are joined with " | ", so the message lists each bad key, not just a
        // count.
        EXPECT_TRUE(bad.isEmpty()) << p.what << ": " << bad.join(" | ").toStdString();
    }
}

// Shipped as a knowledge engineer leaves a base: every task's network is built and is the one
// the construction gives, so a rebuild finds nothing to change.
TEST_F(SampleKb, ComesWithEveryNetworkBuilt)
{
    // Ordered so the SCOPED_TRACE output below follows the same task order on every run.
    const QStringList tasks = rows("SELECT TASK_ID FROM TTASK ORDER BY TASK_ID");
    ASSERT_FALSE(tasks.isEmpty());
    for (const QString &task : tasks) {
        SCOPED_TRACE(task.toStdString());
        // Both queries carry ORDER BY so that the before and after snapshots compare as lists
        // element by element; without it the same rows could return in another order and the
        // equality would fail.
        const QString vertices = "SELECT NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN FROM TVER WHERE TASK_ID=" + task + " ORDER BY NVER";
        const QString edges = "SELECT VERFROM, VERTO, RESUME FROM TREB WHERE TASK_ID=" + task + " ORDER BY VERFROM, VERTO";
        // Taken before the rebuild: these are the rows exactly as the sample ships them.
        const QStringList shippedVertices = rows(vertices);
        const QStringList shippedEdges = rows(edges);
        // Without this, a task with no shipped network would pass, because a rebuild that also
        // produced nothing would compare equal.
        EXPECT_FALSE(shippedVertices.isEmpty());
        // The rebuild under test; it rewrites this task's TVER and TREB rows, which are then read
        // back through the same queries.
        TDataModule1::instance().FreshGraph(task.toInt());
        // Equality of both lists means the rebuild produced exactly the shipped vertices and
        // edges, numbering and flags included.
        EXPECT_EQ(rows(vertices), shippedVertices);
        EXPECT_EQ(rows(edges), shippedEdges);
    }
}

TEST_F(SampleKb, ShowsTheShapeOfARealKnowledgeBase)
{
    // Subtasks that follow each other, metarules that switch between them, multi-valued,
    // normalised and non-deterministic entities, numbers and symbols: the sample is meant to
    // show each of these at least once.
    EXPECT_FALSE(rows("SELECT TOPIC_ID FROM TTOPIC T WHERE (SELECT COUNT(*) FROM TTASK K WHERE K.TOPIC_ID=T.TOPIC_ID)>=2")
                     .isEmpty());
    // Together with the check above, the sample must have at least two topics, at least one of
    // which holds two or more tasks.
    EXPECT_GE(rows("SELECT TOPIC_ID FROM TTOPIC").size(), 2);
    // The "main" task needs at least three subtasks and at least two metarules; only the first
    // such task is used for the entity checks below.
    const QStringList mainTask =
        rows("SELECT T.TASK_ID FROM TTASK T WHERE (SELECT COUNT(*) FROM TSUBTASK S WHERE S.TASK_ID=T.TASK_ID)>=3 "
             "AND (SELECT COUNT(*) FROM TMETA M WHERE M.TASK_ID=T.TASK_ID)>=2");
    ASSERT_FALSE(mainTask.isEmpty());
    const QString t = mainTask.first();
    // Appends a WHERE fragment after the task filter and is true when any entity of task t matches
    // it.
    const auto has = [&t](const QString &where) {
        return !rows("SELECT FACT_ID FROM TFACT WHERE TASK_ID=" + t + " AND " + where).isEmpty();
    };
    // NORMAL=1 is paired with MULTY=1 because the promise list rejects a normalised entity that is
    // not multi-valued.
    EXPECT_TRUE(has("TYPE='C' AND MULTY=1 AND NORMAL=1"));
    EXPECT_TRUE(has("TYPE='C' AND MULTY=0"));
    EXPECT_TRUE(has("NON_DET=1"));
    EXPECT_TRUE(has("TYPE='N'"));
    // At least one entity of the main task carries explanatory text.
    EXPECT_TRUE(has("TRIM(COALESCE(FACT_TEXT,''))<>''"));
    // Intermediate entities: concluded in one subtask, used by rules of another.
    EXPECT_FALSE(rows("SELECT DISTINCT R.FACT_ID FROM TRULE R JOIN TCONDITION C ON C.FACT_ID=R.FACT_ID "
                      "JOIN TRULE U ON U.RULE_ID=C.RULE_ID WHERE R.TASK_ID=" + t +
                      " AND U.SUBTASK_ID<>R.SUBTASK_ID")
                     .isEmpty());
    // Searches values across all tasks, not only the main task.
    EXPECT_FALSE(rows("SELECT VALUE_ID FROM TVALUE WHERE TRIM(COALESCE(VALUE_TEXT,''))<>''").isEmpty());
}

TEST_F(SampleKb, UsesEveryRelationTheConditionEditorOffers)
{
    // Collects the set of relation codes used, split by the tested entity's type, so that
    // duplicates collapse.
    QSet<int> symbolic, numeric;
    for (const QString &row : rows("SELECT F.TYPE, C.NOTEQUAL FROM TCONDITION C JOIN TFACT F ON F.FACT_ID=C.FACT_ID")) {
        // f[0] is TYPE and f[1] is NOTEQUAL. Any type other than 'C' falls into numeric, which is
        // sound only because the promises allow no types besides C and N.
        const QStringList f = row.split('\t');
        (f[0] == "C" ? symbolic : numeric).insert(f[1].toInt());
    }
    // Set equality, so an extra code fails as well as a missing one: symbolic conditions must use
    // codes 2 and 5, and nothing else.
    EXPECT_EQ(symbolic, (QSet<int>{2, 5}));
    // Numeric conditions must cover all six relation codes 1 to 6.
    EXPECT_EQ(numeric, (QSet<int>{1, 2, 3, 4, 5, 6}));
    // Metarules test symbols and numbers too.
    EXPECT_EQ(rows("SELECT DISTINCT F.TYPE FROM TCONDITION C JOIN TFACT F ON F.FACT_ID=C.FACT_ID "
                   "WHERE C.META='T' ORDER BY F.TYPE")
                  .join(" "),
              "C N");
}

TEST_F(SampleKb, NumericExpressionsParseAndNameNumericEntitiesOfTheirTask)
{
    // Task id mapped to the short names of its numeric entities: the only names an expression of
    // that task may use.
    QHash<int, QStringList> numericShorts;
    for (const QString &row : rows("SELECT TASK_ID, FACT_SHORT FROM TFACT WHERE TYPE='N'")) {
        const QStringList f = row.split('\t');
        numericShorts[f[0].toInt()] << f[1];
    }
    // Each row holds the task, a label, and the expression. The three parts cover computed rule
    // conclusions, rule condition comparands and metarule condition comparands (VALUE_ID -1 in
    // each case). The label's "rule"/"condition" prefix decides which counter a row feeds below.
    const QStringList actions =
        rows("SELECT R.TASK_ID, 'rule ' || R.RULE_ID, R.ACTION FROM TRULE R WHERE R.VALUE_ID=-1 "
             "UNION ALL SELECT R.TASK_ID, 'condition ' || C.COND_ID, C.ACTION FROM TCONDITION C "
             "JOIN TRULE R ON R.RULE_ID=C.RULE_ID WHERE C.VALUE_ID=-1 "
             "UNION ALL SELECT M.TASK_ID, 'condition ' || C.COND_ID, C.ACTION FROM TCONDITION C "
             "JOIN TMETA M ON M.META_ID=C.META_ID WHERE C.VALUE_ID=-1");
    // An empty list would let the counts below fail for a reason the loop never shows, so the test
    // stops here first.
    ASSERT_FALSE(actions.isEmpty());
    int computedConclusions = 0, computedComparands = 0;
    for (const QString &row : actions) {
        const QStringList f = row.split('\t');
        // value() gives an empty list for a task with no numeric entities, so any name in that
        // task's expressions is then unknown to the check.
        const QStringList known = numericShorts.value(f[0].toInt());
        // An empty QString is the expected result; anything else is printed next to the row's
        // label and expression.
        EXPECT_EQ(engine::checkExpression(f[2], &known), QString()) << f[1].toStdString() << ": " << f[2].toStdString();
        // Only expressions that name at least one entity are counted, so a plain constant adds
        // nothing to either counter.
        if (!engine::Expression::parse(f[2]).references().isEmpty())
            ++(f[1].startsWith("rule") ? computedConclusions : computedComparands);
    }
    // Conclusions computed from other entities, and a comparand that is a formula.
    EXPECT_GE(computedConclusions, 2);
    // At least one condition must compare against a formula that names an entity, not against a
    // constant.
    EXPECT_GE(computedComparands, 1);
    // At least one rule action must contain the text ДЕЛЕНИЕ( somewhere in it.
    EXPECT_FALSE(rows("SELECT RULE_ID FROM TRULE WHERE ACTION LIKE '%ДЕЛЕНИЕ(%'").isEmpty());
}

TEST_F(SampleKb, PicturesReadBackAsImages)
{
    // Each picture column paired with its table, so one loop checks all four kinds of picture.
    const struct {
        const char *table, *column;
    } columns[] = {{"TTOPIC", "TOPIC_PICTURE"}, {"TTASK", "TASK_PICTURE"}, {"TFACT", "FACT_PICTURE"},
                   {"TVALUE", "VALUE_PICTURE"}};
    for (const auto &c : columns) {
        // %1 is the column, used three times, and %2 is the table. The alias P lets asBlob("P")
        // read every table the same way. NULL and zero-length blobs are excluded, so only stored
        // pictures are checked.
        kb::Query q(QString("SELECT %1 P FROM %2 WHERE %1 IS NOT NULL AND LENGTH(%1)>0").arg(c.column, c.table));
        q.open();
        int pictures = 0;
        for (; !q.eof(); q.next()) {
            QImage image;
            // loadFromData detects the format from the bytes and returns false if it cannot decode
            // them.
            EXPECT_TRUE(image.loadFromData(q.asBlob("P"))) << c.table;
            // Both sides must lie within 16..128 pixels: 32x32 passes, while 200x50 fails on its
            // width and is reported as "200x50".
            EXPECT_TRUE(image.width() >= 16 && image.width() <= 128 && image.height() >= 16 && image.height() <= 128)
                << c.table << " " << image.width() << "x" << image.height();
            ++pictures;
        }
        // Each of the four columns must hold at least one decodable picture.
        EXPECT_GE(pictures, 1) << c.table;
    }
}

// The answers files of samples/ run through the engine, one answer per question, the way
// zelmora-cli consult runs them.
struct Case {
    // A name relative to samples/ in the source tree.
    const char *file;
    // Matched exactly against TASK_NAME.
    const char *task;
    QStringList goalValues;  // at or above the task's threshold, by certainty
    const char *skipped;     // a subtask a metarule jumps over (its rules are never tried)
};

// Parses lines of the form "short = answer ; certainty". For example, "t = 39 ; 80" gives t ->
// {"39","80"}, and "t = 39" gives t -> {"39","100"}. An unreadable file yields an empty hash,
// which the caller asserts against.
QHash<QString, QStringList> readAnswers(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QHash<QString, QStringList> answers;  // short name -> answer, certainty
    for (const QString &raw : QString::fromUtf8(file.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        // Splits at the first '=', so the answer text may itself contain '=', but the short name
        // may not.
        const qsizetype eq = line.indexOf('=');
        // Blank lines and lines without '=' are skipped silently.
        if (line.isEmpty() || eq < 0)
            continue;
        QString answer = line.mid(eq + 1).trimmed();
        QString trust = "100";
        // Splits at the last ';', so only the text after it is taken as the certainty.
        const qsizetype semi = answer.lastIndexOf(';');
        if (semi >= 0) {
            trust = answer.mid(semi + 1).trimmed();
            answer = answer.left(semi).trimmed();
        }
        // If a short name appears twice, insert overwrites it, so the later line wins.
        answers.insert(line.left(eq).trimmed(), {answer, trust});
    }
    return answers;
}

TEST_F(SampleKb, DocumentedCasesReachTheirGoals)
{
    const Case cases[] = {
        {"sample.answers", "Диагностика острой респираторной инфекции", {"Грипп"}, "Неотложные мероприятия"},
        {"sample-mild.answers", "Диагностика острой респираторной инфекции", {"ОРВИ негриппозной этиологии"},
         "Объективное обследование"},
        {"sample-severe.answers", "Диагностика острой респираторной инфекции", {"Внебольничная пневмония"},
         "Оценка тяжести состояния"},
        {"sample-bmi.answers", "Оценка массы тела", {"избыточная масса тела"}, ""},
        {"sample-car.answers", "Почему не заводится двигатель", {"свечи залиты топливом"}, ""},
    };
    // One engine on the default database serves all cases; each case gets its own sitting, so
    // answers do not leak between cases.
    engine::Engine eng(kb::defaultDb());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QHash<QString, QStringList> answers = readAnswers(QString(ZELMORA_SOURCE_DIR) + "/samples/" + c.file);
        ASSERT_FALSE(answers.isEmpty());
        // The task is found by name; the ASSERT below stops the test if it is missing.
        kb::Query t("SELECT TASK_ID FROM TTASK WHERE TASK_NAME=:P0");
        t.setString("P0", QString::fromUtf8(c.task));
        t.open();
        ASSERT_FALSE(t.eof());
        const int task = int(t.asInteger("TASK_ID"));
        // Takes the task's single goal entity; the promises require exactly one per task.
        const int goal = int(kb::scalarInteger("SELECT FACT_ID FROM TFACT WHERE GOAL>0 AND TASK_ID=" + QString::number(task)));
        // The sitting id returned here keys every later answer row and result query for this case.
        const int sitting = eng.initBase(task, goal);
        // A step with a nonzero nextFact asks for that entity's answer; a zero nextFact ends the
        // loop.
        engine::Engine::Step step = eng.dial(sitting);
        for (int asked = 0; step.nextFact; ++asked) {
            // Caps the dialogue at 100 questions so a loop of repeated questions fails instead of
            // hanging.
            ASSERT_LT(asked, 100) << "the consultation does not end";
            // The asked entity's short name finds its answer in the file; TYPE chooses between
            // value and number, and NON_DET decides whether the file's certainty is used.
            kb::Query f("SELECT FACT_SHORT, TYPE, NON_DET FROM TFACT WHERE FACT_ID=:P0");
            f.setFloat("P0", step.nextFact);
            f.open();
            const QString shortName = f.asString("FACT_SHORT");
            ASSERT_TRUE(answers.contains(shortName)) << "no answer for " << shortName.toStdString();
            const QStringList a = answers[shortName];
            // Defaults mirror the table conventions: a numeric answer is sent with VALUE_ID -1,
            // and a symbolic answer with the number 0.
            int valueId = -1;
            double number = 0;
            if (f.asString("TYPE") == "C") {
                // The answer text is matched against VALUE_MEAN; a promise forbids two values of
                // one entity with the same text, so at most one row matches.
                kb::Query v("SELECT VALUE_ID FROM TVALUE WHERE FACT_ID=:P0 AND VALUE_MEAN=:P1");
                v.setFloat("P0", step.nextFact);
                v.setString("P1", a[0]);
                v.open();
                ASSERT_FALSE(v.eof()) << shortName.toStdString() << " has no value " << a[0].toStdString();
                valueId = int(v.asInteger("VALUE_ID"));
            } else {
                // A numeric answer that does not parse fails the case here.
                ASSERT_TRUE(engine::parseDecimal(a[0], &number)) << a[0].toStdString();
            }
            // The answer reaches the engine only as this row, so it must be written before the
            // next dial().
            kb::Query q("INSERT INTO questions (SITTING_ID, FACT_ID, value_ans, TRUST, nnum) VALUES (:P0, :P1, :P2, :P3, :P4)");
            q.setFloat("P0", sitting);
            q.setFloat("P1", step.nextFact);
            q.setFloat("P2", valueId);
            // The file's certainty counts only for non-deterministic entities; every other answer
            // is sent with 100, whatever the file says.
            q.setFloat("P3", f.asInteger("NON_DET") ? a[1].toInt() : 100);
            q.setFloat("P4", number);
            q.exec();
            step = eng.dial(sitting);
        }
        const QString s = QString::number(sitting);
        // Goal values at or above the task's TRUSTLIMIT, highest certainty first, joined with " |
        // " and compared as a whole, so any extra value fails the case.
        EXPECT_EQ(rows("SELECT V.VALUE_MEAN FROM TRFACT R JOIN TVALUE V ON V.VALUE_ID=R.VALUE_ID "
                       "JOIN TTASK T ON T.TASK_ID=" + QString::number(task) + " WHERE R.SITTING_ID=" + s +
                       " AND R.FACT_ID=" + QString::number(goal) + " AND R.TRUST>=T.TRUSTLIMIT ORDER BY R.TRUST DESC")
                      .join(" | ")
                      .toStdString(),
                  c.goalValues.join(" | ").toStdString());
        // An empty string means the case names no subtask; the test of the first character skips
        // the check.
        if (*c.skipped) {
            // Any TDIALOG row of this sitting for a rule of the named subtask fails, because the
            // case expects those rules never to be tried.
            EXPECT_EQ(rows("SELECT D.RULE_ID FROM TDIALOG D JOIN TRULE R ON R.RULE_ID=D.RULE_ID JOIN TSUBTASK S "
                           "ON S.SUBTASK_ID=R.SUBTASK_ID WHERE D.SITTING_ID=" + s + " AND S.SUBTASK_NAME='" +
                           QString::fromUtf8(c.skipped) + "'")
                          .join(" | ")
                          .toStdString(),
                      "");
        }
    }
}

}  // namespace
