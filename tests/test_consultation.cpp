// The consultation: the engine library's loading, the dialogue controller, the dialogue panel
// of the main window, and the results window, against the real engine library.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/MainMenu.h"
#include "consultation/Consultation.h"
#include "consultation/Dialog.h"
#include "consultation/Result.h"
#include "consultation/UseDLL.h"
#include "consultation/ShowObj.h"
#include "consultation/Explanations.h"
#include "engine/Explanation.h"
#include "dbengine/Settings.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"

#include <QComboBox>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace testing_kb;
using consultation::Consultation;
using Kind = ui::ScriptedPrompts::Kind;

namespace {

// A key press and release as the keyboard delivers them (shortcuts first).
void keyClick(QWidget *w, int key)
{
    // sendEvent delivers each event at once instead of queueing it, so whatever the press triggers
    // has already run before the release is sent and before the caller checks the window. No
    // modifier is set, so F9, Esc and Enter arrive bare.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// A letter with Alt, as an access key is pressed on a Russian keyboard; waits until done()
// (a button pressed by its access key shows itself pressed for a moment first).
void altKey(QWidget *w, QChar letter, const std::function<bool()> &done)
{
    // The key code is the upper-case letter's Unicode value, and the lower-case letter is the
    // event text. For u'п' the key is that of 'П' with Alt held, which is how the panel's
    // "&Почему?" access key is matched.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(letter.toUpper().unicode()), QString(letter), Qt::AltModifier);
    // Waits at most 40 × 50 ms, about two seconds, and stops as soon as done() holds. If done()
    // never holds it returns quietly, so the caller must check the outcome itself.
    for (int i = 0; i < 40 && !done(); ++i)
        QTest::qWait(50);
}

// The lines a "Почему?" pane shows after n steps: the steps apart by an empty line.
QStringList whyLines(const std::vector<QStringList> &steps, size_t n)
{
    // Example: steps of 2 and 3 lines with n = 2 give 2 + 1 + 3 = 6 lines. n = 0 gives an empty
    // list. An n beyond the number of steps is clipped by the loop condition.
    QStringList lines;
    for (size_t i = 0; i < n && i < steps.size(); ++i) {
        if (i > 0)
            lines << QString();
        lines << steps[i];
    }
    return lines;
}

// Runs inspect on the results window as soon as it is open, then presses its "OK". Returns a
// flag that tells whether the window was seen.
std::shared_ptr<bool> onResults(std::function<void(TfResult &)> inspect = {})
{
    // The flag is shared with the timer's lambda, which outlives this call. The caller reads it
    // after the click that opened the window has returned.
    auto seen = std::make_shared<bool>(false);
    // The timer has no parent and polls every 5 ms. It deletes itself only after it has found a
    // results window, so it must be armed before the action that opens that window modally.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, inspect] {
        // activeModalWidget is non-null only while a modal window runs its own event loop. The
        // cast skips any other modal window, and the poll simply tries again on the next tick.
        auto *w = qobject_cast<TfResult *>(QApplication::activeModalWidget());
        if (!w)
            return;
        // The timer is stopped before inspect runs because inspect may open further modal windows
        // with nested event loops. Without the stop, the timer could fire again inside them and
        // handle the same results window a second time.
        timer->stop();
        timer->deleteLater();
        *seen = true;
        if (inspect)
            inspect(*w);
        // Clicking "OK" closes the modal results window and ends its event loop. The test code
        // that opened it then continues with the flag and whatever inspect captured.
        w->okButton()->click();
    });
    timer->start();
    return seen;
}

// A scripted engine for the controller's own rules: which entity each step asks.
class FakeEngine : public consultation::Engine {
public:
    // Past the end of the list dial returns entity 0. The controller takes that as the end: the
    // last answer yields an Outcome with over set.
    QList<int> asks;  // the entity each dial returns, in order
    // Counts only dials that returned. A dial with failNext set throws before the increment, so
    // the counter still shows whether a refused or failed answer reached the engine.
    int dials = 0;
    int backs = 0;
    // While set, every dial throws the kind of runtime_error the real library's failures become.
    // The test clears it again to resume.
    bool failNext = false;
    void cleanTable() override {}
    // Every sitting of the fake is numbered 7. That is why the recorded rows start with 7 and the
    // step texts read "7:n".
    qint64 initBase(qint64, qint64) override { return 7; }
    consultation::UseDLL::DialResult dial(qint64 sitting, qint64, int, double) override
    {
        if (failNext)
            throw std::runtime_error("Ошибка машины вывода: сбой");
        // The step text is the sitting and the count after the increment. With asks =
        // {temperature, cough, 0}, start's dial is "7:1", and the two answers give "7:2" and
        // "7:3". These are what follow the empty first step in steps().
        const int next = dials < asks.size() ? asks[dials] : 0;
        ++dials;
        return {QStringLiteral("%1:%2").arg(sitting).arg(dials), next, QString()};
    }
    consultation::UseDLL::BackResult backStep(qint64 sitting) override
    {
        ++backs;
        // Keeps the sitting and goes back to the first entity of the script. The tests only step
        // back from the second question, so that entity is the one asked again.
        return {sitting, asks.value(0), QStringLiteral("back")};
    }
    QString explain(const QString &step) override
    {
        // The empty text stands for the start of the consultation and any other text is prefixed
        // with "Шаг ". So the steps {"", "3:1"} print as "Начало консультации" and "Шаг 3:1" in a
        // report.
        return step.isEmpty() ? QStringLiteral("Начало консультации") : QStringLiteral("Шаг ") + step;
    }
};

}  // namespace

// A small task: the diagnosis follows from the temperature (a number) and the cough (asked
// with a certainty). Temperature above 38 and a cough make it "Грипп" (trust 90); 38 or
// below makes it "Простуда" (trust 70).
class ConsultationKb : public KbTest {
protected:
    // The subtask, facts, values and rules here are what every test of this fixture consults. The
    // ids are kept in fields because the tests compare them with rows of the questions table.
    void SetUp() override
    {
        KbTest::SetUp();
        // The program directory holds the engine library, as the installed program's does.
        QFile::link(QStringLiteral(ZELMORA_BIN_DIR "/libquorbbde.so"), programDir() + "libquorbbde.so");
        const int t = topic("Медицина");
        taskId = task(t, "Простуда или грипп", 50);
        const int s = subtask(taskId, "Диагноз", 1);
        goal = fact(taskId, "Диагноз", "Диагноз", "C", 1);
        flu = value(goal, "Грипп");
        cold = value(goal, "Простуда");
        // This entity differs from the cough only in the last numeric flag before its question
        // text. It is the cough that is asked with a certainty, while the temperature's certainty
        // is always recorded as 100.
        temperature = fact(taskId, "Температура", "Температура", "N", 0, 0, 0, 0,
                           "Какая у вас температура?");
        cough = fact(taskId, "Кашель", "Кашель", "C", 0, 0, 0, 1, "Есть ли кашель?");
        coughYes = value(cough, "есть");
        coughNo = value(cough, "нет");
        const int r1 = rule(taskId, s, goal, flu, 90);
        // -1 marks a condition compared with a number rather than with a value. Operations 1 and 6
        // are the "above 38" and "38 or below" comparisons the class comment describes; the
        // explanations later render them as "больше 38" and "меньше или равно 38".
        condition(r1, temperature, -1, 1, "38");
        condition(r1, cough, coughYes, 2);
        const int r2 = rule(taskId, s, goal, cold, 70);
        condition(r2, temperature, -1, 6, "38");
    }

    // The window is shown and activated before the task is chosen, because F9 and Esc are
    // shortcuts of the active window. processEvents lets the show and activation be handled first.
    std::unique_ptr<TForm1> openWindow()
    {
        auto w = std::make_unique<TForm1>();
        w->show();
        // Shortcuts (F9, Esc) work in the active window.
        w->activateWindow();
        QApplication::processEvents();
        // A current task is what Start works on. Tests that need no task call selectTaskById(0, …)
        // afterwards.
        w->selectTaskById(taskId, "Простуда или грипп");
        return w;
    }

    // All ids are 0 until SetUp has run. 0 doubles as the "no task" and "no entity" id in the
    // tests below.
    int taskId = 0, goal = 0, flu = 0, cold = 0, temperature = 0, cough = 0, coughYes = 0, coughNo = 0;
};

// --- The library ------------------------------------------------------------------------

TEST_F(ConsultationKb, LibraryMissingOrIncompleteGivesAClearReason)
{
    // With nothing loaded, a call that needs the engine throws, while Relations answers "?"
    // instead of failing. The error text names the file that could not be loaded.
    consultation::UseDLL missing;
    EXPECT_FALSE(missing.loadFrom(kbDir() + "/libnothing.so"));
    EXPECT_TRUE(missing.error().contains("libnothing.so")) << missing.error().toStdString();
    EXPECT_THROW(missing.Init_base(1, 1), std::runtime_error);
    EXPECT_EQ(missing.Relations(2), "?");

    // A real shared library that is not the engine: the first missing function is named.
    consultation::UseDLL foreign;
    // Qt Core always exists where these tests run and loads fine, but lacks the engine's
    // functions. So the error must come from the symbol lookup, which reports Clean_table as the
    // first function missing.
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    ASSERT_TRUE(QFile::exists(qtCore));
    EXPECT_FALSE(foreign.loadFrom(qtCore));
    EXPECT_TRUE(foreign.error().contains("Clean_table")) << foreign.error().toStdString();

    consultation::UseDLL engine;
    // Loads through the link made in SetUp. A successful load leaves the error text empty.
    EXPECT_TRUE(engine.loadFrom(programDir() + "libquorbbde.so")) << engine.error().toStdString();
    EXPECT_TRUE(engine.error().isEmpty());
}

TEST_F(ConsultationKb, FaultsInsideTheLibraryComeOutAsErrors)
{
    // The library answers a failed call with a text; the program does not take it for the
    // end of a consultation.
    consultation::UseDLL engine;
    ASSERT_TRUE(engine.loadFrom(programDir() + "libquorbbde.so")) << engine.error().toStdString();
    // Sitting 999 is never created here. Both calls fail inside the library, and the returned
    // text, which includes the sitting number, must become a runtime_error instead of being read
    // as a normal end.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { engine.Dial(999, 0, 100, 0.0); }, [&] { engine.BackStep(999); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("999")) << e.what();
        }
    }
}

TEST_F(ConsultationKb, WithoutTheLibraryOnlyTheConsultationIsUnavailable)
{
    // The link is removed before the window is created, so the window starts without the engine.
    QFile::remove(programDir() + "libquorbbde.so");
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    EXPECT_FALSE(w->action(app::Command::Start)->isEnabled());
    EXPECT_FALSE(w->action(app::Command::Results)->isEnabled());
    // Clean stays enabled without the engine, because cleaning is plain SQL.
    EXPECT_TRUE(w->action(app::Command::Clean)->isEnabled()) << "cleaning is plain SQL";
    const auto *engine = w->statusBar()->findChild<QLabel *>("StatusEngine");
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->text().contains("Машина вывода не загружена"));
    EXPECT_TRUE(engine->toolTip().contains("libquorbbde.so")) << engine->toolTip().toStdString();
    // F9 does nothing; the rest of the window works.
    keyClick(w.get(), Qt::Key_F9);
    EXPECT_FALSE(w->dialogRunning());
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- Reading a typed number -------------------------------------------------------------

TEST(AnswerNumber, DecimalPointOrCommaOnly)
{
    // Either a comma or a point is accepted as the decimal separator, once. A leading minus is
    // allowed and surrounding spaces are trimmed. A plus sign, an exponent, "inf", digit grouping,
    // a trailing separator and blank text are refused. A leading separator, as in ",5", is
    // accepted.
    const struct {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"38,5", 38.5}, {"38.5", 38.5}, {" -2 ", -2.0}, {"+3", {}}, {",5", 0.5}, {"5,", {}},
        {"0", 0.0},     {"", {}},       {"  ", {}},     {"abc", {}}, {"12a", {}}, {"1,2,3", {}},
        {"1.2,3", {}},  {"1e3", {}},    {"1 000", {}},  {"-", {}},   {",", {}},   {"inf", {}},
    };
    for (const auto &c : cases) {
        const std::optional<double> v = consultation::parseAnswerNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        // Values are compared only when both sides have one. A mismatch in presence has already
        // failed on the line above.
        if (v && c.value) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
    // 400 nines is about 10^400, far beyond the largest double, so the text must be refused rather
    // than becoming infinity.
    EXPECT_FALSE(consultation::parseAnswerNumber(QString(400, '9')).has_value()) << "overflow";
}

// --- The controller ---------------------------------------------------------------------

TEST_F(ConsultationKb, AnswersAreRecordedAsTypedValues)
{
    FakeEngine engine;
    engine.asks = {temperature, cough, 0};
    // Built over the given engine. The later test that declares Consultation c; with no argument
    // drives the real library's instance instead.
    Consultation c(engine);
    // start takes the sitting from initBase (7 here) and the first question from the first dial.
    c.start(taskId, goal);
    ASSERT_EQ(c.asked(), temperature);
    EXPECT_FALSE(c.canStepBack()) << "nothing answered yet";

    // A text that is not a number is refused: nothing recorded, nothing passed on.
    const Consultation::Outcome refused = c.acceptNumber("тридцать", 100);
    EXPECT_EQ(refused.refusal, consultation::notANumberMessage("тридцать"));
    EXPECT_TRUE(rows("select * from questions").isEmpty());
    EXPECT_EQ(engine.dials, 1);
    EXPECT_EQ(c.asked(), temperature);

    // The certainty of an entity that does not ask for one is 100, whatever was chosen.
    EXPECT_TRUE(c.acceptNumber("38,5", 50).refusal.isEmpty());
    EXPECT_EQ(rows("select sitting_id, fact_id, value_ans, trust, nnum from questions"),
              QStringList{QString("7\t%1\t-1\t100\t38.5").arg(temperature)});
    ASSERT_EQ(c.asked(), cough);
    // The cough offers its two values, "есть" and "нет", and asks for a certainty. It is also the
    // first point where there is an answer to take back.
    EXPECT_EQ(c.question().values.size(), 2);
    EXPECT_TRUE(c.question().nonDet);
    EXPECT_TRUE(c.canStepBack());

    // A value that is not among the entity's values is not an answer.
    EXPECT_EQ(c.acceptValue(flu, 75).refusal, consultation::noValueChosenMessage());
    // The third dial returns 0, so this answer ends the consultation. It ends with a result, which
    // is why noResult is false.
    const Consultation::Outcome last = c.acceptValue(coughYes, 75);
    EXPECT_TRUE(last.over);
    EXPECT_FALSE(last.noResult);
    EXPECT_FALSE(c.running());
    // For a value answer the value's id goes to value_ans and nnum stays 0.
    EXPECT_EQ(rows("select value_ans, trust, nnum from questions where fact_id=" + QString::number(cough)),
              QStringList{QString("%1\t75\t0").arg(coughYes)});
    EXPECT_EQ(c.steps(), (QStringList{"", "7:2", "7:3"}));
}

TEST_F(ConsultationKb, AFailedEngineStepKeepsNoAnswer)
{
    FakeEngine engine;
    engine.asks = {temperature, cough};
    Consultation c(engine);
    c.start(taskId, goal);
    // The engine fails on the very next dial, the one that would pass the answer on.
    engine.failNext = true;
    EXPECT_THROW(c.acceptNumber("39", 100), std::runtime_error);
    // The failed answer leaves no row and no step, and the same question stays asked. Retrying the
    // same text then records exactly one row.
    EXPECT_TRUE(rows("select * from questions").isEmpty()) << "the answer the engine did not take";
    EXPECT_EQ(c.steps().size(), 1);
    EXPECT_EQ(c.asked(), temperature);
    engine.failNext = false;
    EXPECT_TRUE(c.acceptNumber("39", 100).refusal.isEmpty());
    EXPECT_EQ(rows("select count(*) from questions"), QStringList{"1"});
}

TEST_F(ConsultationKb, StepBackOnlyAfterAnAnswer)
{
    FakeEngine engine;
    engine.asks = {temperature, cough};
    Consultation c(engine);
    c.start(taskId, goal);
    // At the first question stepBack returns the entity already asked and does not call the
    // engine's backStep.
    EXPECT_EQ(c.stepBack(), temperature);
    EXPECT_EQ(engine.backs, 0) << "no step to take back at the first question";
    EXPECT_EQ(c.steps().size(), 1);
    c.acceptNumber("37", 100);
    EXPECT_EQ(c.steps().size(), 2);
    // After one answer, stepBack calls backStep once and drops that answer's step, leaving only
    // the start.
    EXPECT_EQ(c.stepBack(), temperature);
    EXPECT_EQ(engine.backs, 1);
    EXPECT_EQ(c.steps(), QStringList{""});
    EXPECT_FALSE(c.canStepBack());
}

TEST_F(ConsultationKb, SymbolicEntityWithoutValuesSaysSo)
{
    // An entity of type "C" created without values. The engine asks for it first here because the
    // fake's script says so.
    const int empty = fact(taskId, "Сыпь", "Сыпь", "C");
    FakeEngine engine;
    engine.asks = {empty};
    Consultation c(engine);
    c.start(taskId, goal);
    ASSERT_TRUE(c.question().symbolic());
    EXPECT_TRUE(c.question().values.isEmpty());
    // With no values to choose from, the refusal is noValuesMessage rather than
    // noValueChosenMessage. The consultation keeps running.
    EXPECT_EQ(c.acceptValue(0, 100).refusal, consultation::noValuesMessage());
    EXPECT_TRUE(rows("select * from questions").isEmpty());
    EXPECT_TRUE(c.running());
}

// Keys beyond 32 bits go through the library, the dialogue and the panel whole: sittings
// numbered from 2^32, and the cough with its values moved beyond 2^32.
TEST_F(ConsultationKb, KeysBeyond32BitsGoThroughTheLibraryWhole)
{
    // 2^32 = 4294967296. For cough = 5, bigCough is 4294967301, which does not fit in 32 bits, so
    // any narrowing on the way through the library or the panel would change the key.
    const qint64 big = qint64(1) << 32;
    const qint64 bigCough = big + cough, bigYes = big + coughYes, bigNo = big + coughNo;
    // The fact's key is moved in TFACT first, and then every table that refers to it is updated,
    // so the rules still name the cough.
    kb::execSql(QString("UPDATE TFACT SET FACT_ID=%1 WHERE FACT_ID=%2").arg(bigCough).arg(cough));
    for (const char *table : {"TVALUE", "TCONDITION"})
        kb::execSql(QString("UPDATE %1 SET FACT_ID=%2 WHERE FACT_ID=%3").arg(table).arg(bigCough).arg(cough));
    // The two value keys are moved in both TVALUE and TCONDITION, so rule r1's "есть" condition
    // follows.
    for (const auto &[from, to] : {std::pair{qint64(coughYes), bigYes}, std::pair{qint64(coughNo), bigNo}}) {
        kb::execSql(QString("UPDATE TVALUE SET VALUE_ID=%1 WHERE VALUE_ID=%2").arg(to).arg(from));
        kb::execSql(QString("UPDATE TCONDITION SET VALUE_ID=%1 WHERE VALUE_ID=%2").arg(to).arg(from));
    }
    // The next sitting is numbered 2^32 + 5.
    kb::execSql(QString("INSERT INTO TSitting (SITTING_ID, TASK_ID, GOAL_ID, STARTED) VALUES (%1, %2, %3, '')")
                    .arg(big + 4)
                    .arg(taskId)
                    .arg(goal));
    // On PostgreSQL an explicit key does not advance the serial sequence, so it is set by hand.
    // The next sitting then also gets 2^32 + 5 there.
    if (kb::isPostgres(kb::defaultDb()))
        kb::execSql(QString("SELECT setval(pg_get_serial_sequence('tsitting', 'sitting_id'), %1)").arg(big + 4));

    // From here the real library is used, through the shared instance the default Consultation
    // works with.
    ASSERT_TRUE(consultation::UseDLL::instance().load()) << consultation::UseDLL::instance().error().toStdString();
    Consultation c;
    // Clears the engine's tables before the consultation starts.
    c.cleanTable();
    c.start(taskId, goal);
    EXPECT_EQ(c.sitting(), big + 5);
    ASSERT_EQ(c.asked(), temperature);
    ASSERT_TRUE(c.acceptNumber("39", 100).refusal.isEmpty());
    ASSERT_EQ(c.asked(), bigCough);
    ASSERT_EQ(c.question().values.size(), 2);
    EXPECT_EQ(c.question().values[0].id, bigYes);
    // Stepping back with the real engine returns to the temperature and keeps the sitting, with
    // its key beyond 32 bits intact.
    EXPECT_EQ(c.stepBack(), temperature);
    EXPECT_EQ(c.sitting(), big + 5);
    ASSERT_TRUE(c.acceptNumber("39", 100).refusal.isEmpty());
    const Consultation::Outcome over = c.acceptValue(bigYes, 100);
    EXPECT_TRUE(over.over);
    EXPECT_FALSE(over.noResult);
    // 39 is above 38 and the cough was answered "есть" with 100, so rule r1 gives "Грипп" with its
    // full 90.
    const QList<consultation::GoalResult> found = consultation::goalResults(taskId, goal, c.sitting());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].mean, "Грипп");
    EXPECT_EQ(found[0].trust, 90);

    // The panel: its answer list carries the value's whole key, the window the sitting's.
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    TDialogPanel *panel = w->dialogPanel();
    keyClick(w.get(), Qt::Key_F9);
    ASSERT_TRUE(w->dialogRunning()) << prompts.texts().join('|').toStdString();
    // The window starts its own sitting, the next number after the controller's.
    EXPECT_EQ(w->sitting(), big + 6);
    panel->numberField()->setText("39");
    panel->acceptButton()->click();
    ASSERT_EQ(panel->answerList()->count(), 2);
    panel->answerList()->setCurrentRow(0);
    QStringList results;
    // The window opens modally inside the click, so the watcher is armed before the click.
    auto seen = onResults([&](TfResult &r) { results = r.pane()->lines(); });
    panel->acceptButton()->click();
    EXPECT_TRUE(*seen);
    EXPECT_EQ(results.value(2), "1)Грипп - КД=90") << results.join('|').toStdString();
    EXPECT_EQ(rows("select value_ans from questions where sitting_id=" + QString::number(big + 6) +
                   " and fact_id=" + QString::number(bigCough)),
              QStringList{QString::number(bigYes)});
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- The results ------------------------------------------------------------------------

TEST_F(ConsultationKb, ResultsAtOrAboveTheThreshold)
{
    FakeEngine engine;
    // Writes the engine's result rows directly, so the report's selection can be tested without a
    // consultation. value -1 with a number is a numeric result.
    auto trfact = [](int sitting, int factId, int valueId, double number, double trust) {
        insert(QString("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT) "
                       "VALUES (%1, %2, %3, %4, %5, '')")
                   .arg(sitting).arg(factId).arg(valueId).arg(number).arg(trust));
    };
    // Symbolic goal, threshold 50: 50 is shown, 49.99 is not, another sitting is not.
    trfact(3, goal, flu, 0, 50);
    trfact(3, goal, cold, 0, 49.99);
    trfact(4, goal, cold, 0, 90);
    // The report is the heading, a single space, the results, an empty line, "Ход диалога:" and
    // then one explanation per step, produced by the engine's explain.
    const QStringList lines =
        consultation::resultsReport(taskId, goal, 3, {"", "3:1"}, engine).texts();
    EXPECT_EQ(lines, (QStringList{"Результаты диалога:", " ", "1)Грипп - КД=50", "", "Ход диалога:",
                                  "Начало консультации", "Шаг 3:1"}));

    // Numeric goal, threshold 30: by certainty, highest first.
    const int t2 = task(1, "Доза", 30);
    const int dose = fact(t2, "Доза", "Доза", "N", 1);
    trfact(5, dose, -1, 2.5, 40);
    trfact(5, dose, -1, 3, 90);
    trfact(5, dose, -1, 1.25, 70);
    trfact(5, dose, -1, 9, 20);
    EXPECT_EQ(consultation::resultsReport(t2, dose, 5, {}, engine).texts().mid(2, 5),
              (QStringList{"1)3 - КД=90", "или", "2)1.25 - КД=70", "или", "3)2.5 - КД=40"}));

    // Before any consultation: sitting 0, no steps.
    EXPECT_EQ(consultation::resultsReport(taskId, goal, 0, {}, engine).texts(),
              (QStringList{"Результаты диалога:", " ",
                           "Отсутствуют. Если диалог был производился, то из-за недостатка правил.", "",
                           "Ход диалога:"}));
}

// The results are those of the sitting's own task and goal, above its own threshold, whatever
// task is current when they are asked for: another task with another goal and a threshold
// above every result does not hide them.
TEST_F(ConsultationKb, ResultsOfASittingAreThoseOfItsOwnTask)
{
    FakeEngine engine;
    // The sitting records task and goal, and 67.5 is above the task's threshold of 50 but below
    // the other task's 95.
    const int sitting = int(insert(QString("INSERT INTO TSitting (TASK_ID, GOAL_ID, STARTED) VALUES (%1, %2, '')")
                                       .arg(taskId).arg(goal)));
    insert(QString("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT) "
                   "VALUES (%1, %2, %3, 0, 67.5, '')").arg(sitting).arg(goal).arg(flu));
    const int other = task(1, "Ангина", 95);
    const int otherGoal = fact(other, "Ангина", "Ангина", "N", 1);
    const QStringList expected = {"Результаты диалога:", " ", "1)Грипп - КД=67.5", "", "Ход диалога:"};
    struct Case {
        const char *current;
        int task, goal;
    } cases[] = {{"the sitting's task", taskId, goal}, {"another task", other, otherGoal}, {"no task", 0, 0}};
    // The same report is expected for every current task and goal passed in, including 0 and 0. So
    // the report must take the task, goal and threshold from the sitting itself.
    for (const Case &c : cases)
        EXPECT_EQ(consultation::resultsReport(c.task, c.goal, sitting, {}, engine).texts(), expected) << c.current;
}

// --- The dialogue in the main window ------------------------------------------------------

TEST_F(ConsultationKb, WholeConsultationThroughThePanel)
{
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    TDialogPanel *panel = w->dialogPanel();
    QTabWidget *left = w->leftPages();
    // The tab indexes are taken once. Tabs are hidden and shown during the test, but never
    // removed.
    const int treeTab = left->indexOf(w->treePage());
    const int dialogTab = left->indexOf(w->dialogPage());
    ASSERT_TRUE(w->action(app::Command::Start)->isEnabled());
    EXPECT_FALSE(panel->acceptButton()->isEnabled());
    EXPECT_FALSE(panel->finishButton()->isEnabled());

    keyClick(w.get(), Qt::Key_F9);
    ASSERT_TRUE(w->dialogRunning()) << prompts.texts().join('|').toStdString();
    // During a dialogue only the dialogue page is offered: it is visible and current, and the tree
    // page is hidden.
    EXPECT_TRUE(left->isTabVisible(dialogTab));
    EXPECT_FALSE(left->isTabVisible(treeTab));
    EXPECT_EQ(left->currentIndex(), dialogTab);
    EXPECT_GT(w->sitting(), 0);

    // First question: a number, no certainty, nothing to step back to.
    EXPECT_TRUE(panel->questionPane()->toPlainText().contains("Какая у вас температура?"));
    {
        // The question can be selected and copied, not typed over.
        const QString question = panel->questionPane()->toPlainText();
        // Selects everything and types over it. A read-only pane leaves the text as it was while
        // still allowing selection.
        panel->questionPane()->selectAll();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(panel->questionPane(), &typed);
        EXPECT_EQ(panel->questionPane()->toPlainText(), question);
        EXPECT_TRUE(panel->questionPane()->isReadOnly());
    }
    // isVisibleTo(panel) is used rather than isVisible, so the check does not depend on the window
    // actually being mapped on screen.
    EXPECT_TRUE(panel->numberField()->isVisibleTo(panel));
    EXPECT_TRUE(panel->answerGroup()->isHidden());
    EXPECT_TRUE(panel->certaintyGroup()->isHidden());
    EXPECT_TRUE(panel->acceptButton()->isEnabled());
    EXPECT_FALSE(panel->backButton()->isEnabled());

    // Letters are refused and the question stays.
    panel->numberField()->setText("высокая");
    shot(w.get(), "dialog-number");
    panel->acceptButton()->click();
    // The refusal is shown as a prompt, nothing is recorded, and the temperature question stays.
    EXPECT_EQ(prompts.last(), consultation::notANumberMessage("высокая"));
    EXPECT_TRUE(rows("select * from questions").isEmpty());
    EXPECT_TRUE(panel->questionPane()->toPlainText().contains("температура"));

    // Enter in the field passes the focus to "Принять"; a second Enter accepts.
    panel->numberField()->setText("38,5");
    panel->numberField()->setFocus();
    // The first Enter only moves the focus to "Принять". The second, sent to the focused button,
    // accepts the answer.
    keyClick(panel->numberField(), Qt::Key_Return);
    EXPECT_TRUE(panel->acceptButton()->hasFocus());
    keyClick(panel->acceptButton(), Qt::Key_Return);
    EXPECT_EQ(rows("select fact_id, value_ans, trust, nnum from questions"),
              QStringList{QString("%1\t-1\t100\t38.5").arg(temperature)});

    // Second question: values in their order, the certainty group, step back possible.
    EXPECT_TRUE(panel->questionPane()->toPlainText().contains("Есть ли кашель?"));
    EXPECT_FALSE(panel->answerGroup()->isHidden());
    EXPECT_FALSE(panel->numberField()->isVisibleTo(panel));
    ASSERT_EQ(panel->answerList()->count(), 2);
    EXPECT_EQ(panel->answerList()->item(0)->text(), "есть");
    // The first value is preselected, so accepting right away answers "есть".
    EXPECT_EQ(panel->answerList()->currentRow(), 0);
    EXPECT_FALSE(panel->certaintyGroup()->isHidden());
    EXPECT_TRUE(panel->backButton()->isEnabled());
    shot(w.get(), "dialog-question");

    // Step back: the temperature again, its answer gone.
    panel->backButton()->click();
    EXPECT_TRUE(panel->questionPane()->toPlainText().contains("температура"));
    EXPECT_TRUE(rows("select * from questions").isEmpty());
    EXPECT_FALSE(panel->backButton()->isEnabled());
    EXPECT_EQ(w->consultation().steps().size(), 1);

    panel->numberField()->setText("38.5");
    panel->acceptButton()->click();
    panel->answerList()->setCurrentRow(0);
    // The certainty group's button ids are the certainty values themselves; 75 is chosen for the
    // cough.
    panel->certainty()->button(75)->click();

    // The last answer ends the consultation: the results window, then the tree again.
    QStringList results;
    bool printed = false;
    const QString pdf = dir_.path() + "/results.pdf";
    auto seen = onResults([&](TfResult &r) {
        results = r.pane()->lines();
        EXPECT_EQ(r.windowTitle(), "Отчет по диалогу");
        r.resize(700, 520);
        shot(&r, "dialog-results");
        // Without a default printer, the print button is driven to a scripted file name. Otherwise
        // the pane is printed straight to PDF, so nothing goes to a real printer.
        if (QPrinterInfo::defaultPrinter().isNull()) {
            prompts.files.push_back(pdf);
            r.printButton()->click();
        } else {
            r.pane()->printToPdf(pdf, "Результаты диалога");
        }
        printed = QFile(pdf).size() > 0;
    });
    panel->acceptButton()->click();
    EXPECT_TRUE(*seen);
    EXPECT_TRUE(printed);
    ASSERT_GE(results.size(), 6) << results.join('|').toStdString();
    EXPECT_EQ(results[0], "Результаты диалога:");
    // 67.5 matches the rule's 90 scaled by the cough's certainty of 75 (90 × 75 / 100).
    EXPECT_EQ(results[2], "1)Грипп - КД=67.5") << results.join('|').toStdString();
    EXPECT_TRUE(results.contains("Ход диалога:"));
    EXPECT_GT(results.size() - results.indexOf("Ход диалога:"), 3) << "every step explained";
    // The results window was resized to 700 × 520 inside the watcher. Closing it stores that size
    // under "Task".
    EXPECT_EQ(dbengine::ReadFormSize("Task"), QSize(700, 520));
    EXPECT_EQ(rows("select value_ans, trust from questions where fact_id=" + QString::number(cough)),
              QStringList{QString("%1\t75").arg(coughYes)});

    EXPECT_FALSE(w->dialogRunning());
    EXPECT_TRUE(left->isTabVisible(treeTab));
    EXPECT_FALSE(left->isTabVisible(dialogTab));
    EXPECT_EQ(left->currentIndex(), treeTab);
    // Three steps: the start, the temperature answer and the cough answer. They survive the end of
    // the dialogue, while the panel is emptied.
    EXPECT_EQ(w->consultation().steps().size(), 3);
    EXPECT_TRUE(panel->questionPane()->toPlainText().isEmpty());
    EXPECT_EQ(panel->answerList()->count(), 0);
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();

    // The results stay available after the dialogue.
    const int sitting = w->sitting();
    QStringList again;
    seen = onResults([&](TfResult &r) { again = r.pane()->lines(); });
    // The Results command reopens the same report and keeps the sitting's number.
    w->action(app::Command::Results)->trigger();
    EXPECT_TRUE(*seen);
    EXPECT_EQ(again.value(2), "1)Грипп - КД=67.5");
    EXPECT_EQ(w->sitting(), sitting);
}

// "Результаты последнего диалога" after the user made another task current: the results
// window reports the last consultation as it did when that consultation ended.
TEST_F(ConsultationKb, ResultsWindowAfterAnotherTaskWasChosen)
{
    const int other = task(1, "Ангина", 95);
    // The other task's goal is symbolic and has a value, so it is a task that could be consulted
    // in its own right.
    const int otherGoal = fact(other, "Ангина", "Ангина", "C", 1);
    value(otherGoal, "Есть");
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    TDialogPanel *panel = w->dialogPanel();
    w->action(app::Command::Start)->trigger();
    ASSERT_TRUE(w->dialogRunning()) << prompts.texts().join('|').toStdString();
    panel->numberField()->setText("39");
    panel->acceptButton()->click();
    ASSERT_GT(panel->answerList()->count(), 0);
    panel->answerList()->setCurrentRow(0);
    QStringList atTheEnd;
    auto seen = onResults([&](TfResult &r) { atTheEnd = r.pane()->lines(); });
    panel->acceptButton()->click();
    ASSERT_TRUE(*seen);
    ASSERT_FALSE(w->dialogRunning());
    ASSERT_EQ(atTheEnd.value(2), "1)Грипп - КД=90") << atTheEnd.join('|').toStdString();

    // After the consultation has ended, another task is made current, and its goal becomes the
    // window's goal.
    w->selectTaskById(other, "Ангина");
    ASSERT_EQ(w->goalFact(), otherGoal);
    QStringList later;
    seen = onResults([&](TfResult &r) {
        later = r.pane()->lines();
        r.resize(640, 420);
        shot(&r, "results-after-another-task");
    });
    w->action(app::Command::Results)->trigger();
    EXPECT_TRUE(*seen);
    // The report must be identical to the one shown at the end, even though the current task, goal
    // and threshold are now another task's.
    EXPECT_EQ(later, atTheEnd);
    EXPECT_EQ(w->currentTask(), other) << "the current task stays";
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(ConsultationKb, DialogueDisablesCommandsAndRestoresThemAsTheyWere)
{
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    // Commands available and commands not part of the program yet: each comes back as it was.
    using C = app::Command;
    const QList<C> names = {C::Topics, C::Results, C::Tasks, C::Subtasks, C::Facts,
                            C::Values, C::Rules, C::Meta, C::Start, C::TestFull,
                            C::TestConf, C::TestLink, C::DbPath};
    // Records each command's state beforehand, because some are already disabled. Afterwards each
    // must return to its own earlier state, not simply to enabled.
    QMap<C, bool> before;
    for (C n : names)
        before[n] = w->action(n)->isEnabled();
    const bool cleanBefore = w->action(app::Command::Clean)->isEnabled();

    w->action(app::Command::Start)->trigger();
    ASSERT_TRUE(w->dialogRunning());
    for (C n : names)
        EXPECT_FALSE(w->action(n)->isEnabled()) << int(n);
    // Edit and Debug are disabled as whole menus, while View stays usable. Clean keeps whatever
    // state it had.
    EXPECT_FALSE(w->menu(app::Menu::Edit)->menuAction()->isEnabled());
    EXPECT_FALSE(w->menu(app::Menu::Debug)->menuAction()->isEnabled());
    EXPECT_TRUE(w->menu(app::Menu::View)->menuAction()->isEnabled());
    EXPECT_EQ(w->action(app::Command::Clean)->isEnabled(), cleanBefore);

    // Esc is "Окончить".
    keyClick(w->dialogPanel()->numberField(), Qt::Key_Escape);
    EXPECT_FALSE(w->dialogRunning());
    for (C n : names)
        EXPECT_EQ(w->action(n)->isEnabled(), before[n]) << int(n);
    EXPECT_TRUE(w->menu(app::Menu::Edit)->menuAction()->isEnabled());
    EXPECT_TRUE(w->menu(app::Menu::Debug)->menuAction()->isEnabled());
    EXPECT_FALSE(w->dialogPanel()->acceptButton()->isEnabled());
    EXPECT_FALSE(w->dialogPanel()->finishButton()->isEnabled());

    // Going back to the tree page ends a running consultation as well, and a second start
    // works after a finish.
    w->action(app::Command::Start)->trigger();
    ASSERT_TRUE(w->dialogRunning());
    // The tree tab is hidden during a dialogue and has to be shown before it can be made current.
    // Making it current is what ends the dialogue.
    w->leftPages()->setTabVisible(w->leftPages()->indexOf(w->treePage()), true);
    w->leftPages()->setCurrentWidget(w->treePage());
    EXPECT_FALSE(w->dialogRunning());
    EXPECT_FALSE(w->leftPages()->isTabVisible(w->leftPages()->indexOf(w->dialogPage())));
    for (C n : names)
        EXPECT_EQ(w->action(n)->isEnabled(), before[n]) << int(n);
    // Neither ending asked or told the user anything.
    EXPECT_TRUE(prompts.said.isEmpty()) << prompts.texts().join('|').toStdString();
}

// Which commands can be used is decided in one place from the command table: the window in
// each situation, with the commands that must be enabled there and no others.
TEST_F(ConsultationKb, CommandsEnabledInEachSituation)
{
    using C = app::Command;
    // enabled is collected by walking the command ids from 0 upward, so each expected list must
    // keep the command table's order for EXPECT_EQ to match.
    const QList<C> usual = {C::DbPath, C::OrmixPath, C::IntPath, C::Pack, C::Exit, C::Topics, C::Tasks,
                            C::Subtasks, C::Facts, C::Values, C::Rules, C::Meta, C::Start, C::Results, C::Clean,
                            C::Ormix, C::Internet, C::TestFull, C::TestConf, C::TestLink, C::TestAnalysis,
                            C::Cases, C::ZoomIn, C::ZoomOut, C::ZoomReset, C::Rotate, C::OrderVertices, C::FindVertex,
                            C::About, C::Help};
    const QList<C> withoutEngine = {C::DbPath, C::OrmixPath, C::IntPath, C::Pack, C::Exit, C::Topics,
                                    C::Tasks, C::Subtasks, C::Facts, C::Values, C::Rules, C::Meta, C::Clean, C::Ormix,
                                    C::Internet, C::TestFull, C::TestConf, C::TestLink, C::TestAnalysis,
                                    C::Cases, C::ZoomIn, C::ZoomOut, C::ZoomReset, C::Rotate, C::OrderVertices, C::FindVertex,
                                    C::About, C::Help};
    const QList<C> inDialogue = {C::OrmixPath, C::IntPath, C::Pack, C::Exit, C::Clean, C::Ormix, C::Internet,
                                 C::ZoomIn, C::ZoomOut, C::ZoomReset, C::Rotate, C::OrderVertices,
                                 C::FindVertex, C::About, C::Help};
    struct Case {
        const char *situation;
        bool engine;
        std::function<void(TForm1 &)> into;
        QList<C> enabled;
        bool editAndDebugMenus;
    };
    // The library stays loaded once it was: the cases without it come first.
    const Case cases[] = {
        {"no engine library", false, [](TForm1 &) {}, withoutEngine, true},
        {"dialogue without engine", false, [](TForm1 &w) { w.action(C::Start)->trigger(); }, withoutEngine, true},
        {"a task is current", true, [](TForm1 &) {}, usual, true},
        // A command that works on a task stays enabled and asks for one (tested below).
        {"no current task", true, [](TForm1 &w) { w.selectTaskById(0, QString()); }, usual, true},
        {"during a dialogue", true, [](TForm1 &w) { w.action(C::Start)->trigger(); }, inDialogue, false},
        {"after a dialogue", true,
         [](TForm1 &w) {
             w.action(C::Start)->trigger();
             w.dialogPanel()->finishButton()->click();
         },
         usual, true},
    };
    for (const Case &c : cases) {
        ui::ScriptedPrompts prompts;
        // Each case makes the library present or absent before its window is created. Once a
        // window has loaded the library it stays loaded, which is why the cases without it come
        // first.
        QFile::remove(programDir() + "libquorbbde.so");
        if (c.engine)
            QFile::link(QStringLiteral(ZELMORA_BIN_DIR "/libquorbbde.so"), programDir() + "libquorbbde.so");
        auto w = openWindow();
        c.into(*w);
        QList<C> enabled;
        for (int i = 0; i < app::kCommandCount; ++i)
            if (w->action(C(i))->isEnabled())
                enabled << C(i);
        EXPECT_EQ(enabled, c.enabled) << c.situation;
        EXPECT_EQ(w->menu(app::Menu::Edit)->menuAction()->isEnabled(), c.editAndDebugMenus) << c.situation;
        EXPECT_EQ(w->menu(app::Menu::Debug)->menuAction()->isEnabled(), c.editAndDebugMenus) << c.situation;
        EXPECT_TRUE(w->menu(app::Menu::View)->menuAction()->isEnabled()) << c.situation;
        // A dialogue still running is finished before the next case builds its window.
        if (w->dialogRunning())
            w->dialogPanel()->finishButton()->click();
    }
}

TEST_F(ConsultationKb, WithoutATaskTheCommandsOnATaskAskForOne)
{
    ui::ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    auto w = openWindow();
    // Clears the current task. Each listed command must then show only the "no task" message,
    // opening no window and starting no dialogue.
    w->selectTaskById(0, QString());
    using C = app::Command;
    for (C c : {C::Subtasks, C::Facts, C::Values, C::Meta, C::Start, C::TestFull, C::TestConf, C::TestLink,
                C::TestAnalysis, C::Cases}) {
        // said is cleared before each command, so texts() holds only that command's prompts.
        prompts.said.clear();
        w->action(c)->trigger();
        EXPECT_EQ(prompts.texts(), QStringList{app::noTaskMessage()}) << int(c);
    }
    EXPECT_FALSE(w->dialogRunning());
    EXPECT_TRUE(modal.opened.isEmpty());
}

TEST_F(ConsultationKb, NothingToAskEndsAtOnceWithTheMessage)
{
    // A task without rules: the engine has no question and no result.
    const int bare = task(1, "Пустая задача", 50);
    // A goal but no rules: the engine's first step already has neither a question nor a result.
    fact(bare, "Цель", "Цель", "C", 1);
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    w->selectTaskById(bare, "Пустая задача");
    QStringList results;
    auto seen = onResults([&](TfResult &r) { results = r.pane()->lines(); });
    w->action(app::Command::Start)->trigger();
    EXPECT_TRUE(*seen);
    // The "no result" note comes as an information prompt, and the results window still opens,
    // with the "Отсутствуют…" line.
    EXPECT_EQ(prompts.texts(Kind::Info), QStringList{consultation::noResultMessage()});
    EXPECT_EQ(results.value(2), "Отсутствуют. Если диалог был производился, то из-за недостатка правил.");
    EXPECT_FALSE(w->dialogRunning());
    // The engine's entity 0 must not be recorded as a question.
    EXPECT_TRUE(rows("select * from questions").isEmpty()) << "no answer for an entity 0";
}

TEST_F(ConsultationKb, SymbolicEntityWithoutValuesInThePanel)
{
    // The first thing asked has no values: "Принять" explains instead of failing. (It is asked
    // through a comparison with a number: a condition naming a value it does not have would
    // reject its rule without asking.)
    kb::execSql("DELETE FROM TVALUE WHERE FACT_ID=" + QString::number(cough));
    // The cough's condition becomes a comparison with a number, so the rule still asks about the
    // cough although it has no values left.
    kb::execSql("UPDATE TCONDITION SET VALUE_ID=-1, NOTEQUAL=1, ACTION='0' WHERE FACT_ID=" + QString::number(cough));
    // Without the temperature conditions, the cough is the first thing asked.
    kb::execSql("DELETE FROM TCONDITION WHERE FACT_ID=" + QString::number(temperature));
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    w->action(app::Command::Start)->trigger();
    ASSERT_TRUE(w->dialogRunning());
    TDialogPanel *panel = w->dialogPanel();
    ASSERT_TRUE(panel->questionPane()->toPlainText().contains("Есть ли кашель?"));
    EXPECT_EQ(panel->answerList()->count(), 0);
    // Accepting with an empty list shows the warning. The dialogue stays open until "Окончить".
    panel->acceptButton()->click();
    EXPECT_EQ(prompts.texts(Kind::Warning), QStringList{consultation::noValuesMessage()});
    EXPECT_TRUE(w->dialogRunning());
    EXPECT_TRUE(rows("select * from questions").isEmpty());
    panel->finishButton()->click();
    EXPECT_FALSE(w->dialogRunning());
}

TEST_F(ConsultationKb, CleaningTheEngineTables)
{
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    w->action(app::Command::Start)->trigger();
    w->dialogPanel()->numberField()->setText("37");
    auto seen = onResults();
    w->dialogPanel()->acceptButton()->click();
    // 37 is at or below 38, so rule r2 concludes "Простуда" and the dialogue ends after one
    // answer.
    ASSERT_TRUE(*seen) << "37 makes it a cold without asking about the cough";
    ASSERT_FALSE(rows("select * from trfact").isEmpty());
    ASSERT_FALSE(rows("select * from tdialog").isEmpty());

    // The first confirmation is answered "no", and nothing is cleared.
    prompts.answers = {false};
    w->action(app::Command::Clean)->trigger();
    EXPECT_EQ(prompts.last(), "Вы уверены, что надо очистить вспомогательные таблицы?");
    EXPECT_FALSE(rows("select * from trfact").isEmpty());

    prompts.answers = {true};
    w->action(app::Command::Clean)->trigger();
    EXPECT_TRUE(rows("select * from trfact").isEmpty());
    EXPECT_TRUE(rows("select * from tdialog").isEmpty());
    EXPECT_TRUE(rows("select * from tnextver").isEmpty());
    // Cleaning empties the engine's tables trfact, tdialog and tnextver. The recorded answers and
    // the sitting stay.
    EXPECT_EQ(rows("select count(*) from questions"), QStringList{"1"});
    EXPECT_FALSE(rows("select * from tsitting").isEmpty());

    QStringList results;
    seen = onResults([&](TfResult &r) { results = r.pane()->lines(); });
    w->action(app::Command::Results)->trigger();
    EXPECT_TRUE(*seen);
    // With trfact empty, the last consultation's results are reported as absent.
    EXPECT_TRUE(results.value(2).startsWith("Отсутствуют")) << results.join('|').toStdString();
}

// A scripted answers file of the sample: one "short name = answer" line per entity (a
// certainty after ';' is left out: the panel's answer is the value).
QMap<QString, QString> sampleAnswers(const char *fileName)
{
    QMap<QString, QString> answers;
    QFile file(QStringLiteral(ZELMORA_SOURCE_DIR "/samples/") + QLatin1String(fileName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << fileName;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Lines without '=', or starting with it, are skipped. Both sides are trimmed, and the
        // answer stops at the first ';'. Example: "Кашель = есть; 80" gives "Кашель" → "есть". A
        // later line with the same name replaces an earlier one.
        const int eq = line.indexOf('=');
        if (eq > 0)
            answers[line.left(eq).trimmed()] = line.mid(eq + 1).section(';', 0, 0).trimmed();
    }
    return answers;
}

// The sample knowledge base answered through the panel as a user would, from the scripted
// answers kept beside it (one "short name = answer" line per entity).
TEST_F(ConsultationKb, SampleConsultationReachesItsDiagnosis)
{
    useSample();
    const QMap<QString, QString> answers = sampleAnswers("sample-mild.answers");
    ASSERT_FALSE(answers.isEmpty());
    ui::ScriptedPrompts prompts;
    auto w = std::make_unique<TForm1>();
    w->show();
    w->selectTaskById(1, "Диагностика острой респираторной инфекции");
    ASSERT_NE(w->goalFact(), 0);
    TDialogPanel *panel = w->dialogPanel();
    QStringList results;
    auto seen = onResults([&](TfResult &r) {
        results = r.pane()->lines();
        shot(&r, "sample-results");
    });
    w->action(app::Command::Start)->trigger();
    // At most 60 answers, so a dialogue that never ends fails instead of looping. Each step
    // answers whatever entity the controller asks now.
    for (int step = 0; step < 60 && w->dialogRunning(); ++step) {
        if (step == 1)
            shot(w.get(), "sample-question");
        const int fact = w->consultation().asked();
        // The answers file is keyed by short name, so the asked entity's fact_short is looked up.
        const QString name = rows("select fact_short from tfact where fact_id=" + QString::number(fact)).value(0);
        ASSERT_TRUE(answers.contains(name)) << "no scripted answer for " << name.toStdString();
        if (w->consultation().question().symbolic()) {
            // A value answer is found in the list by its exact text and must match one item only.
            // A number is typed instead.
            const auto found = panel->answerList()->findItems(answers[name], Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            panel->answerList()->setCurrentItem(found.first());
        } else {
            panel->numberField()->setText(answers[name]);
        }
        panel->acceptButton()->click();
        // Any warning means an answer was refused, and the script stops there.
        ASSERT_TRUE(prompts.texts(Kind::Warning).isEmpty()) << prompts.texts().join('|').toStdString();
    }
    EXPECT_FALSE(w->dialogRunning());
    EXPECT_TRUE(*seen);
    ASSERT_GE(results.size(), 3);
    EXPECT_TRUE(results[2].startsWith("1)")) << results.join('|').toStdString();
    // One step per recorded answer, plus the empty start step.
    EXPECT_EQ(w->consultation().steps().size(),
              rows("select count(*) from questions where sitting_id=" + QString::number(w->sitting())).value(0).toInt() + 1);
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- Почему? and Почему не …? -----------------------------------------------------------

TEST_F(ConsultationKb, WhyBesideTheQuestionAndWhyNotInTheResultsAndTheEntityView)
{
    ui::ScriptedPrompts prompts;
    auto w = openWindow();
    TDialogPanel *panel = w->dialogPanel();
    EXPECT_FALSE(panel->whyButton()->isEnabled());
    keyClick(w.get(), Qt::Key_F9);
    ASSERT_TRUE(w->dialogRunning());
    // Builds the explanation afresh from the database for the current sitting and the entity asked
    // now. Each element of the result is one step's lines.
    auto steps = [&] {
        return engine::Explanation::ofSitting(kb::defaultDb(), w->sitting()).why(w->consultation().asked());
    };

    // The temperature: its rule (Alt+П), then (asked again) the goal and the subtask; then no
    // more, and Enter closes.
    EXPECT_TRUE(panel->whyButton()->isEnabled());
    std::vector<QStringList> chain = steps();
    // For the temperature, the chain is its rule, then the goal together with the subtask, whose
    // second line names the subtask as first in order.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_TRUE(chain[0][0].startsWith("Вопрос о сущности «Температура» нужен, чтобы проверить правило № "))
        << chain[0][0].toStdString();
    EXPECT_EQ(chain[1].value(1), "Подзадача «Диагноз» — первая по очереди.");
    {
        ui::ScriptedModal modal;
        // The driver runs when the next modal window opens and checks that the window is the
        // "Почему?" form.
        modal.drivers.push_back([&](QDialog *d) {
            auto *form = qobject_cast<consultation::TfWhy *>(d);
            ASSERT_NE(form, nullptr);
            // The form opens with only the first step, its first line bold and "Почему?" as the
            // default button.
            EXPECT_EQ(form->pane()->lines(), whyLines(chain, 1));
            EXPECT_TRUE(form->pane()->line(0).bold);
            EXPECT_TRUE(form->whyButton()->isEnabled());
            EXPECT_TRUE(form->whyButton()->isDefault());
            // Its own "Почему?" has the same access key (a modal window has the keys to itself).
            EXPECT_EQ(form->whyButton()->text(), "&Почему?");
            // Each click adds the next step after an empty line. After the last one, "Почему?" is
            // disabled, "OK" becomes default and showNext reports nothing more.
            form->whyButton()->click();
            EXPECT_EQ(form->pane()->lines(), whyLines(chain, 2));
            EXPECT_FALSE(form->whyButton()->isEnabled());
            EXPECT_TRUE(form->okButton()->isDefault());
            EXPECT_FALSE(form->showNext());
            keyClick(form->okButton(), Qt::Key_Return);
            EXPECT_EQ(form->result(), QDialog::Accepted);
        });
        // Alt+п presses the panel's "Почему?" by its access key. The wait lasts until the form has
        // been recorded as opened.
        altKey(panel->numberField(), u'п', [&] { return !modal.opened.isEmpty(); });
        EXPECT_EQ(modal.opened, QStringList({"Почему?"}));
    }

    // The next question has a chain of its own, with the temperature known.
    panel->numberField()->setText("38,5");
    panel->acceptButton()->click();
    EXPECT_TRUE(panel->whyButton()->isEnabled());
    chain = steps();
    {
        ui::ScriptedModal modal;
        modal.drivers.push_back([&](QDialog *d) {
            auto *form = qobject_cast<consultation::TfWhy *>(d);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->pane()->lines(), whyLines(chain, 1));
            // With the temperature answered, rule r1's condition shows the known number and its
            // certainty.
            EXPECT_TRUE(form->pane()->lines().contains("  если «Температура» больше 38 [известно: 38.5, КД 100]"))
                << form->pane()->lines().join('|').toStdString();
            form->show();
            shot(form, "dialog-why");
        });
        panel->whyButton()->click();
        EXPECT_EQ(modal.opened.size(), 1);
    }
    shot(w.get(), "dialog-why-button");

    // A step back: the temperature's question and chain as before.
    panel->backButton()->click();
    {
        ui::ScriptedModal modal;
        QString first;
        // After the step back, the first line again concerns the temperature.
        modal.drivers.push_back([&](QDialog *d) { first = qobject_cast<consultation::TfWhy *>(d)->pane()->line(0).text; });
        panel->whyButton()->click();
        EXPECT_TRUE(first.contains("«Температура»")) << first.toStdString();
    }

    panel->numberField()->setText("38.5");
    panel->acceptButton()->click();
    panel->answerList()->setCurrentRow(0);
    panel->certainty()->button(75)->click();

    // The results: "Почему не …?" about the goal, «Простуда» (not found) chosen first.
    QStringList whyNot, expected;
    int boxCount = 0;
    auto seen = onResults([&](TfResult &r) {
        ui::ScriptedModal modal;
        modal.drivers.push_back([&](QDialog *d) {
            auto *form = qobject_cast<consultation::TfWhyNot *>(d);
            ASSERT_NE(form, nullptr);
            boxCount = form->valueBox()->count();
            EXPECT_EQ(form->valueBox()->currentText(), "Простуда — не получено");
            whyNot = form->pane()->lines();
            form->show();
            shot(form, "results-why-not");
            form->okButton()->click();
        });
        shot(&r, "results-window");
        r.whyNotButton()->click();
        EXPECT_EQ(modal.opened, QStringList({"Почему не …?"}));
    });
    panel->acceptButton()->click();
    ASSERT_TRUE(*seen);
    const engine::Explanation x = engine::Explanation::ofSitting(kb::defaultDb(), w->sitting());
    EXPECT_EQ(boxCount, 2);
    EXPECT_EQ(whyNot, x.whyNot(goal, cold));
    EXPECT_EQ(whyNot.value(0), "Почему не «Диагноз» = «Простуда»?");
    EXPECT_TRUE(whyNot.value(3).contains("отвергнуто: условие «Температура» меньше или равно 38 не выполнено"))
        << whyNot.join('|').toStdString();

    // The entity view of the cough: «нет», which no rule concludes; of the temperature: any
    // number typed.
    QWidget owner;
    // The entity view of the cough for this sitting. «нет» is preselected because no rule
    // concludes it.
    consultation::TfShowObj coughView(&owner, cough, w->sitting());
    ASSERT_TRUE(coughView.whyNotButton()->isEnabled());
    {
        ui::ScriptedModal modal;
        modal.drivers.push_back([&](QDialog *d) {
            auto *form = qobject_cast<consultation::TfWhyNot *>(d);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->valueBox()->currentText(), "нет — не получено");
            EXPECT_EQ(form->pane()->lines(), x.whyNot(cough, coughNo));
            // The cough was asked, not derived, so the explanation reports the user's answer and
            // its certainty.
            EXPECT_EQ(form->pane()->lines().value(3), "Сущность «Кашель» спрашивается у пользователя; ответ: «есть», КД 75.");
        });
        coughView.whyNotButton()->click();
        EXPECT_EQ(modal.opened.size(), 1);
    }
    consultation::TfWhyNot numberForm(&owner, engine::Explanation::ofSitting(kb::defaultDb(), w->sitting()), temperature);
    // For a number entity the box is editable and starts with the known 38.5, so any number can be
    // typed and explained.
    EXPECT_TRUE(numberForm.valueBox()->isEditable());
    EXPECT_EQ(numberForm.valueBox()->currentText(), "38.5");
    numberForm.valueBox()->setEditText("40");
    numberForm.explainChosen();
    EXPECT_EQ(numberForm.pane()->lines(), x.whyNotNumber(temperature, 40));
    numberForm.valueBox()->setEditText("сорок");
    numberForm.explainChosen();
    // Text that is not a number gets a one-line refusal instead of an explanation.
    EXPECT_EQ(numberForm.pane()->lines(), QStringList({"«сорок» не является числом."}));

    // Before any consultation there is nothing to explain.
    consultation::TfShowObj before(&owner, cough, 0);
    // Sitting 0 means no consultation yet, so the entity view disables "Почему не …?" and
    // ShowWhyNot only informs.
    EXPECT_FALSE(before.whyNotButton()->isEnabled());
    consultation::ShowWhyNot(&owner, 0, cough);
    EXPECT_EQ(prompts.last(), "Консультация ещё не проводилась: объяснять нечего.");
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(ConsultationKb, SampleExplainsItsQuestionsAndTheDiagnosesItDidNotReach)
{
    useSample();
    const QMap<QString, QString> answers = sampleAnswers("sample.answers");
    ASSERT_FALSE(answers.isEmpty());
    ui::ScriptedPrompts prompts;
    auto w = std::make_unique<TForm1>();
    // A fixed window size, so the screenshots taken here are comparable.
    w->resize(1200, 800);
    w->show();
    w->selectTaskById(1, "Диагностика острой респираторной инфекции");
    TDialogPanel *panel = w->dialogPanel();

    // In the last subtask, reached by a metarule, the whole chain up to the goal.
    QStringList why;
    QStringList whyNot;
    auto seen = onResults([&](TfResult &r) {
        ui::ScriptedModal modal;
        modal.drivers.push_back([&](QDialog *d) {
            auto *form = qobject_cast<consultation::TfWhyNot *>(d);
            ASSERT_NE(form, nullptr);
            // Box items carry a suffix after the value, such as "— не получено", so the value is
            // found by prefix.
            const int orvi = form->valueBox()->findText("ОРВИ негриппозной этиологии", Qt::MatchStartsWith);
            ASSERT_GE(orvi, 0);
            form->valueBox()->setCurrentIndex(orvi);
            whyNot = form->pane()->lines();
            form->resize(820, 420);
            form->show();
            shot(form, "sample-why-not");
        });
        r.whyNotButton()->click();
    });
    w->action(app::Command::Start)->trigger();
    for (int step = 0; step < 60 && w->dialogRunning(); ++step) {
        const int fact = w->consultation().asked();
        const QString name = rows("select fact_short from tfact where fact_id=" + QString::number(fact)).value(0);
        ASSERT_TRUE(answers.contains(name)) << "no scripted answer for " << name.toStdString();
        // At the question about "Налёт", the "Почему?" form is opened before answering.
        if (name == "Налёт") {
            ui::ScriptedModal modal;
            modal.drivers.push_back([&](QDialog *d) {
                auto *form = qobject_cast<consultation::TfWhy *>(d);
                ASSERT_NE(form, nullptr);
                // showNext adds one step per call and returns false when none is left. The empty
                // loop therefore unfolds the whole chain up to the goal.
                while (form->showNext()) {
                }
                why = form->pane()->lines();
                form->resize(820, 420);
                form->show();
                shot(form, "sample-why");
            });
            panel->whyButton()->click();
            shot(w.get(), "sample-question-why");
        }
        if (w->consultation().question().symbolic()) {
            const auto found = panel->answerList()->findItems(answers[name], Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            panel->answerList()->setCurrentItem(found.first());
        } else {
            panel->numberField()->setText(answers[name]);
        }
        panel->acceptButton()->click();
    }
    ASSERT_TRUE(*seen);
    // The chain must include the goal's rule and the metarule by which the last subtask was
    // reached.
    EXPECT_TRUE(why.contains("Правило № 45 выводит сущность «Предварительный диагноз» — цель консультации."))
        << why.join('\n').toStdString();
    EXPECT_TRUE(why.contains("В подзадачу «Заключение» консультация перешла из подзадачи «Оценка тяжести состояния» "
                             "по метаправилу № 2."))
        << why.join('\n').toStdString();
    ASSERT_GE(whyNot.size(), 4);
    EXPECT_EQ(whyNot[0], "Почему не «Предварительный диагноз» = «ОРВИ негриппозной этиологии»?");
    // For this diagnosis a rule fired, but its value was outweighed by another.
    EXPECT_TRUE(whyNot.join('\n').contains("сработало, но значение перевешено")) << whyNot.join('\n').toStdString();
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}
