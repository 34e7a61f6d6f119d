// Cases: the in-memory run against a stored consultation, verdicts (the same, a different
// certainty, a deleted value or entity, a task without a goal, a question without an answer),
// accepting the actual results, the case tables on both engines, and the command line
// (run with its JUnit report read back, add, list, compare of two knowledge bases).

#include "TestKb.h"

#include "app/MainMenu.h"
#include "cases/CaseWatcher.h"
#include "cases/CasesWindow.h"
#include "cases/Cases.h"
#include "consultation/ConsultationPage.h"
#include "consultation/Consultation.h"
#include "dbengine/Copy.h"
#include "dbengine/Session.h"
#include "engine/Knowledge.h"
#include "engine/Run.h"
#include "kb/CaseSchema.h"
#include "kb/Sql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamReader>

#include "ui/Modal.h"
#include "ui/Prompts.h"

using namespace testing_kb;

namespace {

class CasesTest : public KbTest {};

// A stored consultation of a case through the dialogue's own logic (the answers recorded in
// `questions` one by one as asked), as `zelmora-cli consult` runs one.
struct Stored {
    QStringList asked, facts, dialog;
};

Stored storedRun(const cases::Case &c, qint64 goal)
{
    consultation::CoreEngine eng;
    consultation::Consultation dialogue(eng);
    dialogue.cleanTable();
    auto outcome = dialogue.start(c.taskId, goal);
    QHash<qint64, cases::CaseAnswer> byFact;
    for (const cases::CaseAnswer &a : c.answers)
        byFact.insert(a.factId, a);
    Stored s;
    while (!outcome.over) {
        const qint64 fact = dialogue.asked();
        EXPECT_TRUE(byFact.contains(fact)) << fact;
        if (!byFact.contains(fact))
            break;
        const cases::CaseAnswer a = byFact.value(fact);
        outcome = a.valueId == -1 ? dialogue.acceptNumber(a.valueMean, a.trust) : dialogue.acceptValue(a.valueId, a.trust);
        EXPECT_TRUE(outcome.refusal.isEmpty()) << outcome.refusal.toStdString();
    }
    const QString sitting = QString::number(dialogue.sitting());
    s.asked = rows("SELECT OBJ_ID FROM TNextver WHERE SITTING_ID=" + sitting + " ORDER BY NVER");
    for (const QString &line : rows("SELECT FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT FROM TRFACT WHERE SITTING_ID=" +
                                    sitting + " ORDER BY trfact_id")) {
        QStringList f = line.split('\t');
        f[2] = QString::number(f[2].toDouble(), 'g', 15);
        f[3] = QString::number(f[3].toDouble(), 'g', 15);
        s.facts << f.join('\t');
    }
    s.dialog = rows("SELECT RULE_ID, LRES FROM TDIALOG WHERE SITTING_ID=" + sitting + " ORDER BY rowid");
    return s;
}

Stored memoryRun(const engine::RunResult &run)
{
    Stored s;
    for (const qint64 f : run.asked)
        s.asked << QString::number(f);
    for (const engine::ResultRow &r : run.facts)
        s.facts << QStringList{QString::number(r.factId), QString::number(r.valueId), QString::number(r.number, 'g', 15),
                               QString::number(r.trust, 'g', 15), r.comment}
                       .join('\t');
    for (const auto &[rule, fired] : run.dialog)
        s.dialog << QString::number(rule) + '\t' + (fired ? "1" : "0");
    return s;
}

// A small diagnosis with a numeric leaf, a leaf whose answer may be uncertain and two
// subtasks: «Диагноз» грипп from Т >= 38 and Кашель = есть (80), простуда from Т < 38 (60).
struct Small {
    int task = 0, goal = 0, t = 0, cough = 0, coughYes = 0, coughNo = 0, flu = 0, cold = 0;
    int ruleFlu = 0, ruleCold = 0;
};

Small buildSmall(int threshold = 30)
{
    Small s;
    const int topicId = topic("Тема");
    s.task = task(topicId, "Простуда", threshold);
    const int sub = subtask(s.task, "Симптомы", 1);
    s.goal = fact(s.task, "Диагноз", "Диагноз", "C", 1, 1);
    s.flu = value(s.goal, "грипп");
    s.cold = value(s.goal, "простуда");
    s.t = fact(s.task, "Температура", "Т", "N");
    s.cough = fact(s.task, "Кашель", "Кашель", "C", 0, 0, 0, 1);
    s.coughYes = value(s.cough, "есть");
    s.coughNo = value(s.cough, "нет");
    s.ruleFlu = rule(s.task, sub, s.goal, s.flu, 80);
    condition(s.ruleFlu, s.t, -1, 3, "38");
    condition(s.ruleFlu, s.cough, s.coughYes, 2);
    s.ruleCold = rule(s.task, sub, s.goal, s.cold, 60);
    condition(s.ruleCold, s.t, -1, 4, "38");
    return s;
}

engine::Knowledge knowledge(qint64 task) { return engine::Knowledge::load(kb::defaultDb(), task); }

cases::Case recorded(const Small &s, const QString &name, const QString &answers)
{
    const engine::Knowledge k = knowledge(s.task);
    cases::Case c = cases::recordCase(k, name, cases::parseAnswers(k, answers, "ответы"));
    cases::saveCase(kb::defaultDb(), c);
    return c;
}

cases::Outcome runStored(qint64 id)
{
    const std::optional<cases::Case> c = cases::loadCase(kb::defaultDb(), id);
    EXPECT_TRUE(c.has_value());
    return cases::runCase(knowledge(c->taskId), *c);
}

QString writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

}  // namespace

// Every case of the sample, run in memory and as a stored consultation: the same questions in
// the same order, the same rules tried, the same values with the same certainties and sources;
// and the in-memory run writes nothing.
TEST_F(CasesTest, InMemoryRunEqualsTheStoredConsultationOnEveryCaseOfTheSample)
{
    useSample();
    const std::vector<cases::Case> all = cases::loadCases(kb::defaultDb(), 0);
    ASSERT_GE(all.size(), 12u);
    QSet<qint64> tasks;
    int noResult = 0;
    for (const cases::Case &c : all) {
        SCOPED_TRACE(c.name.toStdString());
        tasks.insert(c.taskId);
        noResult += c.expected.empty();
        const engine::Knowledge k = knowledge(c.taskId);
        const qint64 sittings = kb::scalarInteger("SELECT COUNT(*) FROM TSitting");
        const engine::RunResult memory = engine::runAnswers(k, cases::goalOf(k), cases::engineAnswers(c));
        EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TSitting"), sittings);
        const Stored stored = storedRun(c, cases::goalOf(k));
        const Stored inMemory = memoryRun(memory);
        EXPECT_EQ(inMemory.asked.join(' ').toStdString(), stored.asked.join(' ').toStdString());
        EXPECT_EQ(inMemory.facts.join('\n').toStdString(), stored.facts.join('\n').toStdString());
        EXPECT_EQ(inMemory.dialog.join(' ').toStdString(), stored.dialog.join(' ').toStdString());
        EXPECT_FALSE(stored.facts.isEmpty());
        // ... and the sample's cases hold.
        EXPECT_EQ(cases::runCase(k, c).verdict, cases::Verdict::Same) << cases::runCase(k, c).reason.toStdString();
    }
    EXPECT_EQ(tasks.size(), 3u) << "every task of the sample has cases";
    EXPECT_GE(noResult, 2) << "some cases expect no result";
}

TEST_F(CasesTest, VerdictsOfACaseAfterEditsOfTheKnowledge)
{
    // Each edit in a base of its own, made afresh: the case is recorded before the edit.
    struct Edit {
        const char *name;
        std::function<void(const Small &)> edit;
        cases::Verdict verdict;
        QString reason;  // a part of the reason
    };
    const Edit edits[] = {
        {"nothing changed", [](const Small &) {}, cases::Verdict::Same, ""},
        {"a rule's certainty changed",
         [](const Small &s) { kb::execSql(QString("UPDATE TRULE SET TRUST=70 WHERE RULE_ID=%1").arg(s.ruleFlu)); },
         cases::Verdict::Different, "«грипп»: ожидался КД 60, получен 52.5"},
        {"a rule removed: no result any more",
         [](const Small &s) {
             kb::execSql(QString("DELETE FROM TCONDITION WHERE RULE_ID=%1").arg(s.ruleFlu));
             kb::execSql(QString("DELETE FROM TRULE WHERE RULE_ID=%1").arg(s.ruleFlu));
         },
         cases::Verdict::Different, "«грипп»: ожидался КД 60, получен —"},
        {"the value answered deleted",
         [](const Small &s) { kb::execSql(QString("DELETE FROM TVALUE WHERE VALUE_ID=%1").arg(s.coughYes)); },
         cases::Verdict::Failed, "значение «есть» сущности «Кашель» удалено"},
        {"the entity answered deleted",
         [](const Small &s) {
             kb::execSql(QString("DELETE FROM TCONDITION WHERE FACT_ID=%1").arg(s.cough));
             kb::execSql(QString("DELETE FROM TVALUE WHERE FACT_ID=%1").arg(s.cough));
             kb::execSql(QString("DELETE FROM TFACT WHERE FACT_ID=%1").arg(s.cough));
         },
         cases::Verdict::Failed, "сущность «Кашель» удалена из задачи"},
        {"the expected value of the goal deleted",
         [](const Small &s) {
             kb::execSql(QString("UPDATE TRULE SET VALUE_ID=%1 WHERE RULE_ID=%2").arg(s.cold).arg(s.ruleFlu));
             kb::execSql(QString("DELETE FROM TVALUE WHERE VALUE_ID=%1").arg(s.flu));
         },
         cases::Verdict::Failed, "ожидаемое значение «грипп» цели «Диагноз» удалено"},
        {"the task has no goal any more",
         [](const Small &s) { kb::execSql(QString("UPDATE TFACT SET GOAL=0 WHERE FACT_ID=%1").arg(s.goal)); },
         cases::Verdict::Failed, "не задана цель"},
        {"a new question the case has no answer for",
         [](const Small &s) {
             const int extra = fact(s.task, "Озноб", "Озноб", "C");
             const int yes = value(extra, "есть");
             condition(s.ruleFlu, extra, yes, 2);
         },
         cases::Verdict::Failed, "спрашивает о сущности «Озноб», а ответа на этот вопрос в примере нет"},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        for (const char *t : {"TTOPIC", "TTASK", "TSUBTASK", "TFACT", "TVALUE", "TRULE", "TCONDITION", "TMETA", "TCase",
                              "TCaseAnswer", "TCaseResult"})
            kb::execSql(QString("DELETE FROM ") + t);
        const Small s = buildSmall();
        const cases::Case c = recorded(s, "Грипп", "Т = 39\nКашель = есть ; 75\n");
        ASSERT_EQ(c.expected.size(), 1u);
        EXPECT_EQ(c.expected[0].mean, "грипп");
        EXPECT_DOUBLE_EQ(c.expected[0].trust, 60);  // 80 x 75 / 100
        e.edit(s);
        const cases::Outcome o = runStored(c.id);
        EXPECT_EQ(o.verdict, e.verdict) << o.reason.toStdString();
        EXPECT_TRUE(o.reason.contains(e.reason)) << o.reason.toStdString();
    }
}

TEST_F(CasesTest, NoResultIsAnExpectationAndAcceptingTheActualResultsMakesACaseMatch)
{
    const Small s = buildSmall(70);
    // 37 degrees: простуда 60, below the threshold 70: "no result".
    const cases::Case none = recorded(s, "Ниже порога", "Т = 37\n");
    EXPECT_TRUE(none.expected.empty());
    EXPECT_EQ(runStored(none.id).verdict, cases::Verdict::Same);

    kb::execSql(QString("UPDATE TTASK SET TRUSTLIMIT=50 WHERE TASK_ID=%1").arg(s.task));
    cases::Outcome o = runStored(none.id);
    ASSERT_EQ(o.verdict, cases::Verdict::Different);
    const std::vector<cases::CompareLine> lines = cases::compareLines({}, o.actual);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mean, "простуда");
    EXPECT_FALSE(lines[0].expected.has_value());
    EXPECT_DOUBLE_EQ(*lines[0].actual, 60);

    // "Принять результат": the actual results become the expected ones, in the base.
    cases::Case accepted = *cases::loadCase(kb::defaultDb(), none.id);
    accepted.expected = o.actual;
    cases::saveCase(kb::defaultDb(), accepted);
    EXPECT_EQ(runStored(none.id).verdict, cases::Verdict::Same);
    EXPECT_EQ(rows(QString("SELECT VALUE_MEAN, TRUST FROM TCaseResult WHERE CASE_ID=%1").arg(none.id)),
              QStringList{"простуда\t60"});
    EXPECT_EQ(cases::loadCases(kb::defaultDb(), s.task).size(), 1u) << "accepting adds no case";

    // A case that is deleted takes its answers and expectations along.
    cases::deleteCase(kb::defaultDb(), none.id);
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TCaseAnswer") + kb::scalarInteger("SELECT COUNT(*) FROM TCaseResult"), 0);
}

TEST_F(CasesTest, RecordingRefusesAnswersThatLeaveAQuestionOpenAndTakesOnlyTheAnswersAsked)
{
    const Small s = buildSmall();
    const engine::Knowledge k = knowledge(s.task);
    try {
        (void)cases::recordCase(k, "Неполный", cases::parseAnswers(k, "Т = 39\n", "ответы"));
        ADD_FAILURE() << "recorded without an answer about Кашель";
    } catch (const cases::CaseError &e) {
        EXPECT_TRUE(e.text().contains("«Кашель»")) << e.text().toStdString();
    }
    // 37 degrees: the cough is never asked, so its answer is not part of the case; a certainty
    // of a deterministic entity is taken as 100, as the dialogue takes it.
    const cases::Case c = cases::recordCase(k, "Простуда", cases::parseAnswers(k, "Кашель = нет\nТ = 37 ; 50\n", "ответы"));
    ASSERT_EQ(c.answers.size(), 1u);
    EXPECT_EQ(c.answers[0].factName, "Температура");
    EXPECT_EQ(c.answers[0].trust, 100);
    for (const QString &bad : {QString("Т = много\n"), QString("Кашель = сильный\n"), QString("Нет = 1\n"),
                               QString("Т = 1\nТ = 2\n"), QString("Кашель = есть ; 30\n")}) {
        EXPECT_THROW((void)cases::parseAnswers(k, bad, "ответы"), cases::CaseError) << bad.toStdString();
    }
}

TEST(CasesStatus, WordsOfTheStatusBar)
{
    EXPECT_EQ(cases::statusText(37, 2, 0), "Примеры: 37 совпадают, 2 отличаются");
    EXPECT_EQ(cases::statusText(1, 0, 0), "Примеры: 1 совпадает, 0 отличаются");
    EXPECT_EQ(cases::statusText(21, 11, 1), "Примеры: 21 совпадает, 11 отличаются, 1 не выполняется");
    EXPECT_EQ(cases::statusText(0, 0, 0), "");
}

// The case tables: made by init, added to a base made before them when it is opened for
// writing (no other row touched), and copied with the base.
TEST_F(CasesTest, CaseTablesAreMadeAddedOnOpeningAndCopied)
{
    EXPECT_TRUE(kb::hasCaseTables(kb::defaultDb()));
    const Small s = buildSmall();
    recorded(s, "Грипп", "Т = 39\nКашель = есть\n");
    const QStringList knowledgeRows = rows("SELECT RULE_ID, TRUST FROM TRULE ORDER BY RULE_ID");

    // The copy carries the cases with their keys.
    const dbengine::Source copy = newSource("copy");
    (void)dbengine::copyKnowledgeBase(kbSource(), copy);

    // An older base: the case tables dropped, then the base opened again.
    for (const char *t : {"TCaseResult", "TCaseAnswer", "TCase"})
        kb::execSql(QString("DROP TABLE ") + t);
    auto &session = dbengine::Session::instance();
    session.close();
    session.openSource(kbSource());
    EXPECT_TRUE(kb::hasCaseTables(kb::defaultDb()));
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TCase"), 0);
    EXPECT_EQ(rows("SELECT RULE_ID, TRUST FROM TRULE ORDER BY RULE_ID"), knowledgeRows);

    session.close();
    session.openSource(copy);
    EXPECT_EQ(rows("SELECT CASE_NAME FROM TCase"), QStringList{"Грипп"});
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TCaseAnswer"), 2);
    EXPECT_EQ(runStored(kb::scalarInteger("SELECT CASE_ID FROM TCase")).verdict, cases::Verdict::Same);
}

TEST_F(CasesTest, CommandLineRunsCasesAndWritesJUnitThatAnXmlParserReads)
{
    const Small s = buildSmall();
    const QString answers = writeFile(dir_.path() + "/flu.answers", "Т = 39\nКашель = есть ; 75\n");
    CliRun r = runCli({"cases", "add", "--task", QString::number(s.task), "--answers", answers, "--name", "Грипп <&>"},
                      configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("грипп (КД 60)")) << r.out.toStdString();
    writeFile(dir_.path() + "/cold.answers", "Т = 37\n");
    r = runCli({"cases", "add", "--task", QString::number(s.task), "--answers", dir_.path() + "/cold.answers", "--name",
                "Простуда"},
               configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runCli({"cases", "add", "--task", QString::number(s.task), "--answers", answers, "--name", "Простуда"}, configDir());
    EXPECT_EQ(r.code, 1) << "a second case of the same name";

    r = runCli({"cases", "list"}, configDir());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.count('\n'), 2);

    r = runCli({"cases", "run", "--task", QString::number(s.task)}, configDir());
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Примеры: 2 совпадают, 0 отличаются"));

    kb::execSql(QString("UPDATE TRULE SET TRUST=90 WHERE RULE_ID=%1").arg(s.ruleFlu));
    r = runCli({"cases", "run", "--task", QString::number(s.task), "--format", "junit"}, configDir());
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    QXmlStreamReader xml(r.out);
    int testcases = 0, failures = 0, errors = 0;
    QString failedName, message;
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("testcase")) {
            ++testcases;
            current = xml.attributes().value("name").toString();
        } else if (xml.name() == QLatin1String("failure")) {
            ++failures;
            failedName = current;
            message = xml.attributes().value("message").toString();
        } else if (xml.name() == QLatin1String("error")) {
            ++errors;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(testcases, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(failedName, "Грипп <&>");
    EXPECT_EQ(message, "«грипп»: ожидался КД 60, получен 67.5");

    // A case that cannot run is an error of the run: exit code 2.
    kb::execSql(QString("DELETE FROM TVALUE WHERE VALUE_ID=%1").arg(s.coughYes));
    r = runCli({"cases", "run"}, configDir());
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.contains("не выполнен\t")) << r.out.toStdString();

    r = runCli({"cases", "run", "--format", "xml"}, configDir());
    EXPECT_EQ(r.code, 2);
}

// Two versions of a knowledge base: the second has one rule's certainty changed. compare runs
// the first one's cases on both and names the case and the value that differ.
TEST_F(CasesTest, CompareTwoKnowledgeBasesWhereOneRuleChanged)
{
    const Small s = buildSmall();
    recorded(s, "Грипп", "Т = 39\nКашель = есть\n");
    recorded(s, "Простуда", "Т = 37\n");
    const dbengine::Source other = newSource("other");
    (void)dbengine::copyKnowledgeBase(kbSource(), other);

    CliRun r = runCli({"cases", "compare", "--db", kbSource().text(), "--against", other.text()}, configDir());
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    auto &session = dbengine::Session::instance();
    session.close();
    session.openSource(other);
    kb::execSql(QString("UPDATE TRULE SET TRUST=50 WHERE RULE_ID=%1").arg(s.ruleFlu));
    session.close();
    session.openSource(kbSource());

    r = runCli({"cases", "compare", "--db", kbSource().text(), "--against", other.text(), "--task",
                QString::number(s.task)},
               configDir());
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QString("%1\tГрипп\n\tгрипп\t80\t50\n").arg(s.task));
}

// --- The workbench ----------------------------------------------------------------------------

namespace {

// Waits (processing events) until the condition holds or five seconds pass.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 5000)
        QTest::qWait(10);
    return condition();
}

class CasesWindowTest : public CasesTest {
protected:
    void SetUp() override
    {
        CasesTest::SetUp();
        // The program directory holds the engine library, as the installed program's does.
        QFile::link(QStringLiteral(ZELMORA_BIN_DIR "/libquorbbde.so"), programDir() + "libquorbbde.so");
    }
};

}  // namespace

// The real main window: its status bar tells the verdicts of the current task's cases, and an
// edit of a rule's certainty that breaks one of them is seen there without a command; a click
// on it opens the window with the differing case chosen, expected and actual side by side.
TEST_F(CasesWindowTest, StatusBarAfterAnEditThatBreaksACaseAndTheWindowItOpens)
{
    const Small s = buildSmall();
    recorded(s, "Грипп", "Т = 39\nКашель = есть ; 75\n");
    recorded(s, "Простуда", "Т = 37\n");
    ui::ScriptedPrompts prompts;
    auto w = std::make_unique<TForm1>();
    w->show();
    QApplication::processEvents();
    w->selectTaskById(s.task, "Простуда");
    QPushButton *status = w->casesStatus();
    ASSERT_TRUE(status);
    EXPECT_TRUE(waitFor([&] { return status->text() == "Примеры: 2 совпадают, 0 отличаются"; }))
        << status->text().toStdString();
    EXPECT_TRUE(status->isVisible());

    // The edit is saved as an editor saves it: one statement on the program's connection.
    QElapsedTimer sinceSave;
    kb::execSql(QString("UPDATE TRULE SET TRUST=70 WHERE RULE_ID=%1").arg(s.ruleFlu));
    sinceSave.start();
    EXPECT_TRUE(waitFor([&] { return status->text() == "Примеры: 1 совпадает, 1 отличается"; }))
        << status->text().toStdString();
    std::cout << "[ figure ] from the edit's save to the status bar's new text: " << sinceSave.elapsed() << " ms\n";

    ui::ScriptedModal modal;
    QImage picture;
    modal.drivers.push_back([&](QDialog *d) {
        auto *window = qobject_cast<cases::CasesWindow *>(d);
        ASSERT_TRUE(window);
        QTableWidget *list = window->list();
        ASSERT_EQ(list->rowCount(), 2);
        EXPECT_EQ(list->item(0, 0)->text(), "Грипп");
        EXPECT_EQ(list->item(0, 1)->text(), "отличается");
        EXPECT_EQ(list->item(1, 1)->text(), "совпадает");
        EXPECT_EQ(list->currentRow(), 0) << "the differing case is chosen";
        QTableWidget *cmp = window->comparison();
        ASSERT_EQ(cmp->rowCount(), 1);
        EXPECT_EQ(cmp->item(0, 0)->text(), "грипп");
        EXPECT_EQ(cmp->item(0, 1)->text(), "60");
        EXPECT_EQ(cmp->item(0, 2)->text(), "52.5");
        EXPECT_TRUE(window->course()->toPlainText().contains(QString("Правило № %1 сработало").arg(s.ruleFlu)));
        EXPECT_TRUE(window->acceptButton()->isEnabled());
        d->resize(900, 520);
        picture = d->grab().toImage();
        // "Принять результат": the case matches again, in the window and in the status bar.
        window->acceptButton()->click();
        EXPECT_EQ(list->item(0, 1)->text(), "совпадает");
        d->reject();
    });
    status->click();
    EXPECT_EQ(modal.opened, QStringList{"Примеры"});
    if (const QByteArray shot = qgetenv("ZELMORA_CASES_SHOT"); !shot.isEmpty())
        picture.save(QString::fromLocal8Bit(shot));
    EXPECT_TRUE(waitFor([&] { return status->text() == "Примеры: 2 совпадают, 0 отличаются"; }))
        << status->text().toStdString();
    EXPECT_TRUE(prompts.said.isEmpty()) << prompts.texts().join('|').toStdString();
}

// A consultation's results saved as a case; the case edited by hand and then opened as a
// consultation, which replays its answers and stops at the question it has no answer for.
TEST_F(CasesWindowTest, SaveAConsultationAsACaseEditItAndReplayIt)
{
    const Small s = buildSmall();
    ui::ScriptedPrompts prompts;
    auto w = std::make_unique<TForm1>();
    w->show();
    QApplication::processEvents();
    w->selectTaskById(s.task, "Простуда");

    // A consultation held in the window's own dialogue, answered as a case would be.
    QHash<qint64, consultation::ConsultationPage::GivenAnswer> answers;
    answers.insert(s.t, {-1, "39", 100});
    answers.insert(s.cough, {s.coughYes, {}, 75});
    {
        ui::ScriptedModal results;  // the results window that ends it is closed at once
        w->findChild<consultation::ConsultationPage *>()->replay(answers);
    }
    EXPECT_FALSE(w->dialogRunning());
    const qint64 sitting = w->sitting();
    ASSERT_GT(sitting, 0);
    {
        ui::ScriptedModal modal;
        modal.drivers.push_back([](QDialog *d) {
            d->findChild<QLineEdit *>("CaseName")->setText("Грипп из консультации");
            d->accept();
        });
        EXPECT_TRUE(cases::saveSittingAsCase(w.get(), sitting));
    }
    const std::vector<cases::Case> saved = cases::loadCases(kb::defaultDb(), s.task);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Грипп из консультации");
    EXPECT_EQ(saved[0].answers.size(), 2u);
    ASSERT_EQ(saved[0].expected.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0].expected[0].trust, 60);
    EXPECT_EQ(prompts.last(), "Пример «Грипп из консультации» сохранён.");
    EXPECT_TRUE(waitFor([&] { return w->casesStatus()->text() == "Примеры: 1 совпадает, 0 отличаются"; }))
        << w->casesStatus()->text().toStdString();

    // Edited by hand: the cough's answer taken out, a wrong line refused with its reason.
    ui::ScriptedModal modal;
    modal.drivers.push_back([&](QDialog *d) {
        auto *window = qobject_cast<cases::CasesWindow *>(d);
        ASSERT_TRUE(window);
        ui::ScriptedModal *outer = ui::ScriptedModal::current();
        outer->drivers.push_front([](QDialog *e) {
            auto *edit = qobject_cast<cases::CaseEditDialog *>(e);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->answersEdit()->toPlainText(), "Т = 39\nКашель = есть ; 75\n");
            edit->answersEdit()->setPlainText("Т = 39\nКашель = сильный\n");
            edit->tryAccept();
            EXPECT_TRUE(edit->errorLabel()->text().contains("нет значения «сильный»"));
            edit->answersEdit()->setPlainText("Т = 39\n");
            edit->tryAccept();
        });
        window->editButton()->click();
        EXPECT_EQ(window->list()->item(0, 1)->text(), "не выполнен");
        EXPECT_TRUE(window->reason()->text().contains("ответа на этот вопрос в примере нет"));
        window->openButton()->click();
    });
    w->action(app::Command::Cases)->trigger();
    // The replay stops at the cough, which the case does not answer; the user goes on.
    EXPECT_TRUE(w->dialogRunning());
    EXPECT_EQ(w->consultation().asked(), s.cough);
}
