// Start-up, the settings file and the main window's tree and current task.

#include "FifoPicture.h"
#include "TestKb.h"

#include "app/MainMenu.h"
#include "app/Startup.h"
#include "consultation/Dialog.h"
#include "dbengine/Aliases.h"
#include "dbengine/IniFile.h"
#include "dbengine/Paths.h"
#include "dbengine/Settings.h"
#include "editors/EdCondPop.h"
#include "editors/Obj.h"
#include "editors/edRule.h"
#include "editors/edValue.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "network/NetworkPage.h"
#include "network/NetworkView.h"
#include "ui/DetailPane.h"
#include "ui/Prompts.h"
#include "ui/RecordGrid.h"
#include "ui/ReportPane.h"
#include "ui/Workbench.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>
#include <QXmlStreamReader>
#include <QTreeWidget>

using namespace testing_kb;

// Tests for start-up and the main window against a knowledge base that the KbTest fixture builds
// through helpers such as topic, task, subtask, fact and rule. The Startup cases check the
// first-start alias registration, the choice of the current task, 64-bit task keys kept in the
// settings and form sizes kept per section in zelmora.ini in the program directory. The MainWindow
// cases open a TForm1 through open(), flatten its tree with treeLines and drive it with click.
// MarkupNames runs one test twice, once with styled-text names and once with names pointing at a
// FIFO picture, and checks every widget that shows them. Each test builds its ScriptedPrompts
// before the window so that messages raised while the window is constructed are captured.
class Startup : public KbTest {};

TEST_F(Startup, AliasIsRegisteredOnTheFirstStartOnly)
{
    // Without the alias configuration file the first TForm1 takes the first-start path. The second
    // block relies on the alias that the first block left behind.
    QFile::remove(dbengine::aliasConfigFile());
    {
        // The prompts are built before the form so they capture what its constructor says, and
        // they are scoped so each start is checked on its own.
        ui::ScriptedPrompts prompts;
        TForm1 first;
        EXPECT_EQ(prompts.texts(), QStringList{"Зарегистрирована База данных Kolbex."});
    }
    // This is checked between the two starts: the alias must point at DB_SAMPLE under the program
    // directory.
    EXPECT_EQ(dbengine::AliasConfig::directory("Kolbex"), programDir() + "DB_SAMPLE");
    {
        ui::ScriptedPrompts prompts;
        TForm1 second;
        // On the second start there is no message at all. On failure the captured texts are
        // printed, joined by '|'.
        EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
    }
}

TEST_F(Startup, CurrentTaskChoice)
{
    // In an empty base the id is 0 and the name is empty. This differs from the deleted-task case
    // below, which gets a placeholder name.
    EXPECT_EQ(app::chooseCurrentTask(0).id, 0) << "no task at all";
    EXPECT_EQ(app::chooseCurrentTask(0).name, QString());
    const int t = topic("Тема");
    const int b = task(t, "Бронхит");
    const int a = task(t, "Ангина");
    struct Case {
        int remembered;
        int id;
        const char *name;
    };
    // Бронхит is created first, yet with nothing remembered Ангина wins because it comes first by
    // name. b + 100 stands for an id that no task in this base carries.
    const Case cases[] = {
        {0, a, "Ангина"},            // nothing remembered: first by name
        {b, b, "Бронхит"},           // the remembered task
        {b + 100, 0, "Не определена"}, // the remembered task was deleted
    };
    for (const Case &c : cases) {
        const app::CurrentTask chosen = app::chooseCurrentTask(c.remembered);
        // Streaming the remembered id marks which case failed.
        EXPECT_EQ(chosen.id, c.id) << c.remembered;
        EXPECT_EQ(chosen.name, QString(c.name)) << c.remembered;
    }
}

// The task remembered in the settings is a whole 64-bit key: one beyond 32 bits is found again
// at the next start, not cut to another number.
TEST_F(Startup, ARememberedTaskKeyBeyond32BitsIsFoundAgain)
{
    const int t = topic("Тема");
    const int b = task(t, "Бронхит");
    // far = 4294967296 + 7 = 4294967303. Cut to 32 bits it would read as 7, which names no task,
    // so a truncated key would fail the name check.
    const qint64 far = (qint64(1) << 32) + 7;
    // The key is rewritten in the table itself, so chooseCurrentTask can only find the task by the
    // full 64-bit value.
    kb::execSql(QStringLiteral("UPDATE TTASK SET TASK_ID=%1 WHERE TASK_ID=%2").arg(far).arg(b));
    // The setting is written as decimal text. readMainSettings must parse it back into the qint64
    // field.
    ASSERT_TRUE(dbengine::writeSetting(QStringLiteral("Main"), QStringLiteral("Task"), QString::number(far)));
    const dbengine::MainSettings settings = dbengine::readMainSettings();
    EXPECT_EQ(settings.task, far);
    const app::CurrentTask chosen = app::chooseCurrentTask(settings.task);
    EXPECT_EQ(chosen.id, far);
    EXPECT_EQ(chosen.name, QStringLiteral("Бронхит"));
}

TEST_F(Startup, FormSizesRememberedPerSection)
{
    // Before anything is written, no settings file exists and the size reads as 0 by 0.
    EXPECT_EQ(dbengine::ReadFormSize("Topic"), QSize(0, 0)) << "no settings file";
    ASSERT_TRUE(dbengine::WriteFormSize("RulesByObj", 640, 480));
    // It is written under "RulesByObj" and read under "RulesbyObj", so section names are expected
    // to match regardless of case.
    EXPECT_EQ(dbengine::ReadFormSize("RulesbyObj"), QSize(640, 480));
    EXPECT_TRUE(QFile::exists(programDir() + "zelmora.ini"));
}

// The window as the user gets it: the tree, the current task, closing remembers it.
class MainWindow : public KbTest {
protected:
    // The window lives in a unique_ptr, so it is destroyed at the end of the enclosing scope.
    // ClosingRemembersTheCurrentTask depends on that scope.
    std::unique_ptr<TForm1> open()
    {
        auto w = std::make_unique<TForm1>();
        w->show();
        return w;
    }
    // Flattens only two levels: each topic text as is, then its tasks indented by two spaces.
    // Deeper nodes are not read.
    static QStringList treeLines(QTreeWidget *tree)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *root = tree->topLevelItem(i);
            out << root->text(0);
            for (int j = 0; j < root->childCount(); ++j)
                out << "  " + root->child(j)->text(0);
        }
        return out;
    }
    // Makes the node current and then calls the click handler directly, so no mouse event is
    // involved.
    static void click(TForm1 &w, QTreeWidgetItem *node)
    {
        w.tree()->setCurrentItem(node);
        w.TreeView1Click();
    }
};

// Dropping the TTopic_Name index lets two topics share one name. The topic with id -1 is expected
// to be absent from the eight lines.
TEST_F(MainWindow, TreeOfTopicsAndTasks)
{
    // Two topics of one name each get their own node; a topic numbered 0 shows; a topic
    // without tasks is a node without children.
    kb::execSql("DROP INDEX TTopic_Name");
    const int med1 = topic("Медицина");
    const int med2 = topic("Медицина");
    insert("INSERT INTO TTOPIC (TOPIC_ID, TOPIC_NAME, TOPIC_KEY) VALUES (0, 'Общее', 1)");
    topic("Пустая тема");
    insert("INSERT INTO TTOPIC (TOPIC_ID, TOPIC_NAME, TOPIC_KEY) VALUES (-1, 'Скрытая', 1)");
    task(med1, "Ангина");
    task(med2, "Бронхит");
    task(med1, "Грипп");
    task(0, "Задача темы 0");
    ui::ScriptedPrompts prompts;
    auto w = open();
    const QStringList lines = treeLines(w->tree());
    // The eight lines are two Медицина nodes with three tasks between them, Общее with its task,
    // and the empty topic.
    EXPECT_EQ(lines.size(), 8) << lines.join('|').toStdString();
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Медицина", "  Ангина", "  Грипп"}));
    EXPECT_EQ(lines.mid(3, 2), (QStringList{"Медицина", "  Бронхит"}));
    EXPECT_EQ(lines.mid(5), (QStringList{"Общее", "  Задача темы 0", "Пустая тема"}));
    // No node is selected after start-up, even though a current task is chosen.
    EXPECT_EQ(w->tree()->currentItem(), nullptr);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// A topic or task name cut off by the tree's width shows whole as its tool tip; a name shown
// whole has none.
TEST_F(MainWindow, CutOffNamesInTheTreeShowWhole)
{
    const QString longName = "Диагностика острой респираторной инфекции у детей младшего школьного возраста";
    task(topic("Медицина"), longName);
    ui::ScriptedPrompts prompts;
    auto w = open();
    QApplication::processEvents();
    QTreeWidget *tree = w->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // Hides any earlier tip, then sends a tool-tip help event at the item's centre to the
    // viewport. Returns the shown tip, or an empty string when none appears.
    auto tipAt = [&](QTreeWidgetItem *item) {
        QToolTip::hideText();
        const QPoint at = tree->visualItemRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // This precondition makes the test meaningful: the viewport must be narrower than the name's
    // advance in the tree's font, or nothing would be cut off.
    ASSERT_LT(tree->viewport()->width(), QFontMetrics(tree->font()).horizontalAdvance(longName));
    // The short name first: a shown tool tip fades out only after a while.
    EXPECT_EQ(tipAt(tree->topLevelItem(0)), QString());
    EXPECT_EQ(tipAt(tree->topLevelItem(0)->child(0)), longName);
}

TEST_F(MainWindow, ClickOnTaskAndOnTopic)
{
    const int t = topic("Медицина");
    const int a = task(t, "Ангина");
    const int b = task(t, "Бронхит");
    subtask(b, "Обследование", 2);
    subtask(b, "Жалобы", 1);
    auto w = open();
    // Ангина is current at start because it comes first by name.
    EXPECT_EQ(w->currentTask(), a);
    EXPECT_EQ(w->taskLabel()->text(), "Ангина");

    QTreeWidgetItem *root = w->tree()->topLevelItem(0);
    click(*w, root->child(1));
    EXPECT_EQ(w->currentTask(), b);
    EXPECT_EQ(w->taskLabel()->text(), "Бронхит");
    QStringList items;
    for (int i = 0; i < w->subtaskBox()->count(); ++i)
        items << w->subtaskBox()->itemText(i);
    // The list starts with the "-" entry. Жалобы precedes Обследование both by name and by the
    // number passed to subtask, so this check does not tell those orders apart.
    EXPECT_EQ(items, (QStringList{"-", "Жалобы", "Обследование"}));

    // Index 2 picks Обследование. Clicking the topic node must then reset the box to "-" and the
    // highlighted subtask to 0, while task b stays current.
    w->subtaskBox()->setCurrentIndex(2);
    click(*w, root);
    EXPECT_EQ(w->currentTask(), b) << "a topic node keeps the current task";
    EXPECT_EQ(w->subtaskBox()->currentText(), "-");
    EXPECT_EQ(w->highlightedSubtask(), 0);
}

TEST_F(MainWindow, ClosingRemembersTheCurrentTask)
{
    const int t = topic("Медицина");
    // Бронхит is created before Ангина, but Ангина is chosen by name and written on close.
    task(t, "Бронхит");
    const int a = task(t, "Ангина");
    {
        auto w = open();
        EXPECT_EQ(w->currentTask(), a);
        // The window is closed explicitly before the block ends. The settings file is read only
        // after the window has been destroyed.
        w->close();
    }
    EXPECT_EQ(dbengine::IniFile(programDir() + "zelmora.ini").readInteger("Main", "Task"), a);

    // The remembered task deleted: "Не определена", empty lists, and 0 written on exit.
    kb::execSql("DELETE FROM TTASK WHERE TASK_ID=" + QString::number(a));
    {
        auto w = open();
        EXPECT_EQ(w->currentTask(), 0);
        EXPECT_EQ(w->taskLabel()->text(), "Не определена");
        // Only the "-" entry is left in the subtask box.
        EXPECT_EQ(w->subtaskBox()->count(), 1);
        w->close();
    }
    EXPECT_EQ(dbengine::IniFile(programDir() + "zelmora.ini").readInteger("Main", "Task"), 0);
}

TEST_F(MainWindow, MenusToolBarAndStatusBar)
{
    auto w = open();
    QStringList menus;
    for (QAction *a : w->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&Файл", "&Редактор", "&Отладка", "&Вид", "&Справка"}));
    auto items = [&](app::Menu menu) {
        QStringList out;
        for (QAction *a : w->menu(menu)->actions())
            out << (a->isSeparator() ? "-" : a->text());
        return out;
    };
    EXPECT_EQ(items(app::Menu::File), (QStringList{"&Путь к базе данных", "Путь к программе Ormix",
                                            "Путь к Интернет-приложению", "&Упаковка данных", "-",
                                            "В&ыход"}));
    EXPECT_EQ(items(app::Menu::Edit), (QStringList{"&Темы", "&Задачи", "&Подзадачи", "&Сущности", "З&начения",
                                            "П&равила", "&Метаправила"}));
    EXPECT_EQ(items(app::Menu::Debug),
              (QStringList{"&Пуск машины вывода", "Результаты последнего диалога",
                           "Очистка вспомогательных таблиц", "-", "Пуск программы Ormix",
                           "Тест полноты правил", "Тест непротиворечивости правил", "Тест связанности",
                           "Анализ базы знаний", "Примеры"}));
    EXPECT_EQ(items(app::Menu::View), (QStringList{"&Увеличить", "У&меньшить", "&Исходный масштаб", "&Повернуть", "-",
                                            "Упорядочить &вершины", "&Найти вершину..."}));
    EXPECT_EQ(items(app::Menu::Help), (QStringList{"&О программе", "Оглавление справочника"}));
    EXPECT_EQ(w->action(app::Command::Start)->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w->action(app::Command::Help)->shortcut(), QKeySequence(Qt::Key_F1));

    QStringList hints;
    auto *bar = w->findChild<QToolBar *>("ToolBar1");
    ASSERT_NE(bar, nullptr);
    // Separators are skipped. Every other tool-bar action must carry an icon, and its tool tip is
    // compared exactly, double and trailing spaces included.
    for (QAction *a : bar->actions())
        if (!a->isSeparator()) {
            hints << a->toolTip();
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    EXPECT_EQ(hints, (QStringList{"Темы", "Задачи", "Подзадачи", "Сущности", "Значения", "Правила",
                                  "Метаправила", "Пуск машины вывода", "Пуск программы Ormix",
                                  "Пуск Интернет-приложения", "Результаты  последнего диалога",
                                  "Очистка вспомогательных таблиц", "Тест полноты ",
                                  "Тест непротиворечивости ", "Тест связанности", "Анализ базы знаний",
                                  "Примеры консультаций задачи и их проверка", "Повернуть",
                                  "Увеличить", "Уменьшить", "Оглавление справочника"}));

    EXPECT_EQ(w->minimumSize(), QSize(772, 457));
    EXPECT_EQ(w->windowTitle(), "Zelmora");
    EXPECT_EQ(w->rightPages()->tabText(0), "Сеть вывода");
    EXPECT_EQ(w->rightPages()->currentIndex(), 0);
    EXPECT_EQ(w->leftPages()->tabText(0), "Темы, задачи");
    // The second left page exists but is hidden at start.
    EXPECT_FALSE(w->leftPages()->isTabVisible(1)) << "the dialogue page is hidden";
    const auto *help = w->statusBar()->findChild<QLabel *>("StatusHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "  Alt-меню,  F1-справка");
}

TEST_F(MainWindow, StartsOnTheSampleKnowledgeBase)
{
    useSample();
    ui::ScriptedPrompts prompts;
    auto w = open();
    // Only error prompts must be absent; other kinds of message are allowed when opening the
    // sample base.
    EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Error).isEmpty())
        << prompts.texts().join('|').toStdString();
    EXPECT_GE(w->tree()->topLevelItemCount(), 2);
    EXPECT_NE(w->currentTask(), 0);
    EXPECT_FALSE(w->taskLabel()->text().isEmpty());
    // Grabbing renders the whole window once, so painting the sample base is exercised.
    const QImage shot = w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    w->close();
}

// A start comes on screen before the network is read, whether the network is there or must
// first be built: the network is built (if need be) and drawn right after the window's first
// paint, from the event loop; a task made current before then has its own goal check, and
// the start builds and reads nothing for the first one.
TEST_F(MainWindow, TheWindowIsOnScreenBeforeTheNetworkIsRead)
{
    const int med = topic("Медицина");
    const int a = task(med, "Ангина");
    const int b = task(med, "Бронхит");
    int goals[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int t = i == 0 ? a : b;
        goals[i] = fact(t, "Цель", "Ц", "C", 1);
        // Each task gets a goal and one rule from its first subtask with a single condition on a
        // leaf fact. The built network of the current task is expected to hold 3 vertices.
        condition(rule(t, subtask(t, "Первая", 1), goals[i], -1, 100), fact(t, "Лист", "Л"), -1, 2);
    }
    // Reads a task's network rows ordered by NVER, so two reads can be compared line by line.
    auto tver = [](int t) {
        return rows("SELECT NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN FROM TVER WHERE TASK_ID=" + QString::number(t) +
                    " ORDER BY NVER");
    };
    struct Case {
        const char *name;
        bool built;  // the networks are there before the start
        bool otherTaskFirst;
    } cases[] = {{"built at the window's own start", false, false},
                 {"another task made current before the build", false, true},
                 {"read at the window's own start", true, false},
                 {"another task made current before the reading", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both network tables are emptied in each case, so rows built in one case do not carry
        // over into the next.
        kb::execSql("DELETE FROM TVER");
        kb::execSql("DELETE FROM TREB");
        if (c.built)
            for (int t : {a, b})
                TDataModule1::instance().FreshGraph(t);
        // This snapshot is of the task that must stay untouched: a when b is made current first,
        // otherwise b. Its rows are empty unless the networks were prebuilt.
        const QStringList before = tver(c.otherTaskFirst ? a : b);
        ui::ScriptedPrompts prompts;
        auto w = open();  // starts on "Ангина", the first task by name
        ASSERT_EQ(w->currentTask(), a);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->goalFact(), goals[0]) << "the goal is known at once";
        // Right after open(), a's rows exist only if they were built beforehand, so the window has
        // not built anything yet.
        EXPECT_EQ(tver(a).isEmpty(), !c.built) << "built before the window was up";
        EXPECT_TRUE(w->paintBox()->network().vertices.isEmpty()) << "read before the window was up";
        if (c.otherTaskFirst)
            w->selectTaskById(b, "Бронхит");
        const QList<network::DDec> *drawnList = &w->paintBox()->drawn();
        // Pumps the event loop at most 100 times until three vertices are drawn, so a hang ends as
        // a failed check rather than a stuck test.
        for (int i = 0; i < 100 && drawnList->size() != 3; ++i)
            QApplication::processEvents();
        // Whatever was still waiting (the first paint, then what follows it) is done.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const int current = c.otherTaskFirst ? b : a;
        EXPECT_EQ(w->goalFact(), goals[c.otherTaskFirst ? 1 : 0]);
        EXPECT_EQ(tver(current).size(), 3);
        // The task that was never shown keeps exactly the rows it had before the window opened.
        EXPECT_EQ(tver(c.otherTaskFirst ? a : b), before);
        EXPECT_EQ(w->paintBox()->network().vertices.size(), 3);
        EXPECT_EQ(w->paintBox()->drawn().size(), 3);
        EXPECT_EQ(w->paintBox()->network().goal, goals[c.otherTaskFirst ? 1 : 0]);
        // No child named NetworkBuildProgress may be left once the network is drawn.
        EXPECT_EQ(w->findChild<QWidget *>("NetworkBuildProgress"), nullptr) << "the progress bar stays";
        EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Error).isEmpty())
            << prompts.texts().join('|').toStdString();
    }
}

TEST_F(MainWindow, WithoutTheEngineLibraryOnlyTheConsultationIsUnavailable)
{
    task(topic("Медицина"), "Ангина");
    // The engine library is removed from the program directory before the window starts.
    QFile::remove(programDir() + "libquorbbde.so");
    ui::ScriptedPrompts prompts;
    auto w = open();
    const QStringList warnings = prompts.texts(ui::ScriptedPrompts::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(warnings[0].contains("libquorbbde.so")) << warnings[0].toStdString();
    // The single warning must be the only message of any kind.
    EXPECT_EQ(prompts.said.size(), 1);
    EXPECT_FALSE(w->action(app::Command::Start)->isEnabled());
    EXPECT_FALSE(w->action(app::Command::Results)->isEnabled());
    EXPECT_TRUE(w->action(app::Command::Topics)->isEnabled());
    // The tree still loads without the library.
    EXPECT_EQ(w->tree()->topLevelItemCount(), 1);
}

// --- Names that look like markup ----------------------------------------------------------

namespace {

// The tool tip a widget shows where the pointer rests, as the user sees it.
QString toolTipSeen(QWidget *widget, const QPoint &at)
{
    QToolTip::hideText();
    // This is the same probe as tipAt, but for any widget. The tip text is then passed through
    // seenText.
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? seenText(QToolTip::text()) : QString();
}

// The label's text format is passed along, so plain and rich labels are read the way each is
// shown.
QString labelSeen(const QLabel *label) { return seenText(label->text(), label->textFormat()); }

}  // namespace

// Every record named like markup (styled text; a picture pointing at a FIFO that nobody
// writes), in a whole task: the main window and the forms opened from it show each name as it
// stands, and none of them opens the file (it would wait for a writer for ever).
class MarkupNames : public MainWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(MarkupNames, ShowAsTheyStandEverywhereAndOpenNoFile)
{
    // The program directory holds the engine library, for the consultation.
    QFile::link(QStringLiteral(ZELMORA_BIN_DIR "/libquorbbde.so"), programDir() + "libquorbbde.so");
    // The trap counts opens of its file. The checks below compare that count before and after each
    // probe.
    FifoPicture trap;
    // Long enough for the tree and the grids to cut it off and show it as a tool tip.
    const QString name = (GetParam() ? pictureName(trap) : styledName()) + " — название длиннее дерева";
    const int t = task(topic(name), name);
    const int s = subtask(t, name, 1);
    const int goal = fact(t, name, "Ц", "C", 1, 0, 0, 0, name);
    const int goalValue = value(goal, name);
    // The network's picture writes short names.
    const QString shortName = "<b>П</b>&lt;";
    const int sign = fact(t, "Признак " + name, shortName, "C", 0, 0, 0, 0, name);
    const int signValue = value(sign, name);
    const int r = rule(t, s, goal, goalValue, 90);
    condition(r, sign, signValue, 2);

    ui::ScriptedPrompts prompts;
    auto w = open();
    w->activateWindow();
    w->resize(900, 600);
    QApplication::processEvents();
    // The only task in the base must be current.
    ASSERT_EQ(w->currentTask(), t);
    // The network is drawn now, not after the window's first paint.
    w->selectTaskById(t, name);
    (void)w->grab();
    ASSERT_FALSE(w->paintBox()->drawn().isEmpty());
    // The task context and the workbench hand the task's id and name to the forms opened below.
    const editors::TaskContext ctx{t, name};
    ui::Workbench wb;
    wb.taskId = t;
    wb.taskName = name;

    // Finds where the vertex with this id and kind is drawn. When it is absent, the point (-100,
    // -100) lies outside the widget, so no tip shows and the check fails.
    auto vertexAt = [&](int id, bool isRule) {
        for (const network::DDec &d : w->paintBox()->drawn())
            if (d.id == id && d.rule == isRule)
                return QPoint(d.x, d.y);
        return QPoint(-100, -100);
    };
    auto treeTip = [&](QTreeWidgetItem *item) {
        return toolTipSeen(w->tree()->viewport(), w->tree()->visualItemRect(item).center());
    };
    // When shows is empty, the probe must show `name` itself.
    struct Probe {
        const char *widget;
        std::function<QString()> seen;  // what the widget shows of the names
        QString shows = {};               // the name it must show whole, when not `name`
    };
    const Probe probes[] = {
        {"current-task strip", [&] { return labelSeen(w->taskLabel()); }},
        {"tree: topic's tool tip", [&] { return treeTip(w->tree()->topLevelItem(0)); }},
        {"tree: task's tool tip", [&] { return treeTip(w->tree()->topLevelItem(0)->child(0)); }},
        {"network: entity's tool tip", [&] { return toolTipSeen(w->paintBox(), vertexAt(goal, false)); }},
        {"network: rule's tool tip", [&] { return toolTipSeen(w->paintBox(), vertexAt(r, true)); }},
        {"network picture saved as SVG",
         [&] {
             // The picture is exported and parsed as XML, and the contents of all text elements
             // are joined. The "not saved" and "not XML" strings put the reason into the failure
             // message.
             const QString file = dir_.path() + "/network.svg";
             if (!w->networkPage()->exportPicture(file))
                 return QString("not saved");
             QFile svg(file);
             if (!svg.open(QIODevice::ReadOnly))
                 return QString("not saved");
             QXmlStreamReader xml(&svg);
             QString texts;  // a label may be written in pieces
             while (!xml.atEnd())
                 if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
                     texts += xml.readElementText();
             return xml.hasError() ? "not XML: " + xml.errorString() : texts;
         },
         shortName},
        {"entities listing",
         [&] {
             // The listing is read after its page, index 1 for entities and 2 for rules, has been
             // made current.
             w->rightPages()->setCurrentIndex(1);
             return w->factsPane()->lines().join(QChar(u'\n'));
         }},
        {"rules listing",
         [&] {
             w->rightPages()->setCurrentIndex(2);
             return w->rulesPane()->lines().join(QChar(u'\n'));
         }},
        {"entities list: cell's tool tip and pane",
         [&] {
             TfObj form(nullptr, ctx);
             form.show();
             // Narrowing the first column to 60 cuts the name off, so the cell must show it as a
             // tool tip.
             form.grid()->setColumnWidth(0, 60);
             const QModelIndex cell = form.grid()->model()->index(0, 0);
             return toolTipSeen(form.grid()->viewport(), form.grid()->visualRect(cell).center()) + '\n' +
                    form.pane()->lines().join(QChar(u'\n'));
         }},
        {"value editor: entity",
         [&] {
             // Each form is local to its lambda and is destroyed when the probe returns.
             TfedValue form(nullptr, records::EditMode::Changing, goalValue, goal, name);
             form.show();
             (void)form.grab();
             return labelSeen(form.entityText());
         }},
        {"rule editor: entity list's tool tip and its items' tool tips",
         [&] {
             TfedRule form(nullptr, ctx, records::EditMode::Changing, r);
             form.show();
             (void)form.grab();
             QComboBox *list = form.factList();
             QString seen = toolTipSeen(list, list->rect().center());
             // The items' tool tips are read from ToolTipRole rather than by hovering over each
             // item.
             for (int i = 0; i < list->count(); ++i)
                 seen += '\n' + seenText(list->itemData(i, Qt::ToolTipRole).toString());
             return seen;
         }},
        {"rule's conditions: entity and value boxes' tool tips",
         [&] {
             TfedCondPop form(nullptr, wb, r);
             form.show();
             (void)form.grab();
             return toolTipSeen(form.factBox(), form.factBox()->rect().center()) + '\n' +
                    toolTipSeen(form.valueBox(), form.valueBox()->rect().center());
         }},
        {"consultation: question and answers",
         [&] {
             // Triggers the Start command, which relies on the engine library linked above. The
             // question and the answers are read as plain text.
             w->action(app::Command::Start)->trigger();
             TDialogPanel *panel = w->dialogPanel();
             QString seen = panel->questionPane()->toPlainText();
             for (int i = 0; i < panel->answerList()->count(); ++i)
                 seen += '\n' + panel->answerList()->item(i)->text();
             (void)w->grab();
             return seen;
         }},
    };
    for (const Probe &p : probes) {
        // The open count is taken before each probe, so an open of the file is blamed on the probe
        // that caused it.
        const int before = trap.opened();
        const QString seen = p.seen();
        EXPECT_TRUE(seen.contains(p.shows.isEmpty() ? name : p.shows)) << p.widget << " shows " << seen.toStdString();
        EXPECT_EQ(trap.opened(), before) << p.widget << " opened the file a name points at";
    }
    // The consultation must still be running after all probes.
    EXPECT_TRUE(w->dialogRunning()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(trap.opened(), 0);
    // The last tip is hidden so it does not carry over into the next test.
    QToolTip::hideText();
}

// The suite runs once per parameter, and each run is named after the kind of name it uses.
INSTANTIATE_TEST_SUITE_P(Names, MarkupNames, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "PictureOfAFifo" : "StyledText"; });
