// The manual beside the program and F1: every window's page is in the installed manual, every
// link of the manual leads somewhere, and F1 in a window opens the help window at its page.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/HelpTopics.h"
#include "app/MainMenu.h"
#include "network/NetworkView.h"
#include "ui/Help.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

#include <map>

using namespace testing_kb;

namespace {

const QString kInstalled = QStringLiteral(ZELMORA_BIN_DIR "/manual");

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The anchors a page defines, by id or by name.
QSet<QString> anchorsOf(const QString &html)
{
    QSet<QString> out;
    static const QRegularExpression anchor(QStringLiteral(R"re(\b(?:id|name)\s*=\s*"([^"]+)")re"));
    for (auto it = anchor.globalMatch(html); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

// Whether "file.html#anchor" is a page of the manual in `dir` (with that anchor).
::testing::AssertionResult pageExists(const QString &dir, const QString &page)
{
    const qsizetype hash = page.indexOf(u'#');
    const QString file = hash < 0 ? page : page.left(hash);
    const QString html = readText(QDir(dir).filePath(file));
    if (html.isEmpty())
        return ::testing::AssertionFailure() << "no page " << file.toStdString();
    if (hash >= 0 && !anchorsOf(html).contains(page.mid(hash + 1)))
        return ::testing::AssertionFailure() << file.toStdString() << " has no anchor " << page.mid(hash + 1).toStdString();
    return ::testing::AssertionSuccess();
}

void pressF1(QWidget *target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

ui::HelpWindow *helpOf(QWidget *window)
{
    return window->findChild<ui::HelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
}

// The pages that widgets of the main window name for themselves.
QStringList ownPages(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const QString page = w->property(ui::helpPageProperty).toString();
        if (!page.isEmpty())
            out << page;
    }
    return out;
}

class Help : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        // The manual where the program looks for it: beside the program.
        QFile::link(kInstalled, programDir() + "manual");
        const int t = topic("Быт");
        task_ = task(t, "Выбор верхней одежды");
        const int s = subtask(task_, "Погода", 1);
        const int goal = fact(task_, "Одежда", "Одежда", "C", 1);
        const int rain = fact(task_, "Осадки", "Осадки", "C");
        const int coat = value(goal, "плащ");
        const int yes = value(rain, "есть");
        value(rain, "нет");
        condition(rule(task_, s, goal, coat, 80), rain, yes, 2);
    }
    void TearDown() override
    {
        ui::setManualDirectory({});
        KbTest::TearDown();
    }
    std::unique_ptr<TForm1> open()
    {
        auto w = std::make_unique<TForm1>();
        w->selectTaskById(task_, "Выбор верхней одежды");
        w->resize(1000, 700);
        w->show();
        return w;
    }
    int task_ = 0;
};

}  // namespace

// Every page that F1 can open, from the table of windows and from the main window's own pages,
// is in the manual as installed with the program.
TEST_F(Help, EveryWindowsPageIsInTheInstalledManual)
{
    ASSERT_TRUE(QFileInfo(kInstalled + "/index.html").isFile()) << kInstalled.toStdString();
    for (const ui::HelpTopic &topic : app::helpTopics())
        EXPECT_TRUE(pageExists(kInstalled, QString::fromUtf8(topic.page))) << topic.window->className();
    auto w = open();
    const QStringList own = ownPages(w.get());
    EXPECT_GE(own.size(), 3) << own.join(' ').toStdString();
    for (const QString &page : own)
        EXPECT_TRUE(pageExists(kInstalled, page));
}

// Every window of the program has its page: each class of a window (a dialog or the main
// window, found in the headers) that no other window builds on is in the table, so a new
// window cannot go without help unnoticed.
TEST(HelpTopics, EveryWindowClassHasItsPage)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"re(^class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(\w+))re"),
        QRegularExpression::MultilineOption);
    std::map<QString, QString> baseOf;
    for (const char *room : {"app", "ui", "editors", "network", "consultation", "verification", "maintenance"}) {
        const QDir dir(QStringLiteral(ZELMORA_SOURCE_DIR "/") + room);
        for (const QString &header : dir.entryList({"*.h"}, QDir::Files))
            for (auto it = declaration.globalMatch(readText(dir.filePath(header))); it.hasNext();) {
                const auto m = it.next();
                baseOf[m.captured(1)] = m.captured(2);
            }
    }
    const auto isWindow = [&](QString name) {
        for (int depth = 0; depth < 10 && !name.isEmpty(); ++depth) {
            if (name == "QDialog" || name == "QMainWindow")
                return true;
            const auto it = baseOf.find(name);
            name = it == baseOf.end() ? QString() : it->second;
        }
        return false;
    };
    QSet<QString> bases, inTable;
    for (const auto &[name, base] : baseOf)
        bases.insert(base);
    for (const ui::HelpTopic &topic : app::helpTopics())
        inTable.insert(QString::fromLatin1(topic.window->className()).section("::", -1));
    QStringList windows;
    for (const auto &[name, base] : baseOf)
        if (isWindow(name) && !bases.contains(name)) {
            windows << name;
            EXPECT_TRUE(inTable.contains(name)) << name.toStdString() << " has no page in the manual";
        }
    EXPECT_GE(windows.size(), 30) << windows.join(' ').toStdString();
}

// Every link between the pages resolves to a page and an anchor; nothing is fetched from
// outside; every page is reachable from the contents and uses the one style sheet.
TEST_F(Help, EveryLinkOfTheManualResolves)
{
    const QDir dir(kInstalled);
    const QStringList pages = dir.entryList({"*.html"}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 10) << pages.join(' ').toStdString();
    std::map<QString, QSet<QString>> anchors;
    for (const QString &page : pages)
        anchors[page] = anchorsOf(readText(dir.filePath(page)));
    static const QRegularExpression reference(QStringLiteral(R"re(\b(href|src)\s*=\s*"([^"]*)")re"));
    static const QRegularExpression idAttribute(QStringLiteral(R"re(\bid\s*=\s*"([^"]+)")re"));
    QSet<QString> linkedFromContents;
    for (const QString &page : pages) {
        const QString html = readText(dir.filePath(page));
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(html.contains("<title>")) << "a page names itself in the help window's caption";
        EXPECT_TRUE(html.contains(R"(<link rel="stylesheet" type="text/css" href="manual.css">)"));
        EXPECT_TRUE(html.contains(R"(<meta charset="utf-8">)"));
        QStringList ids;
        for (auto it = idAttribute.globalMatch(html); it.hasNext();)
            ids << it.next().captured(1);
        EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size()) << "an anchor defined twice";
        for (auto it = reference.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(2);
            SCOPED_TRACE(target.toStdString());
            if (target.startsWith("http:") || target.startsWith("https:") || target.startsWith("mailto:")) {
                ADD_FAILURE() << "the manual works offline: no outside resources or links";
                continue;
            }
            const qsizetype hash = target.indexOf(u'#');
            const QString file = hash < 0 ? target : target.left(hash);
            const QString anchor = hash < 0 ? QString() : target.mid(hash + 1);
            const QString resolved = file.isEmpty() ? page : file;
            EXPECT_FALSE(resolved.contains('/')) << "pages link to pages beside them";
            EXPECT_TRUE(dir.exists(resolved)) << "no file " << resolved.toStdString();
            if (!anchor.isEmpty()) {
                ASSERT_TRUE(anchors.count(resolved)) << "an anchor in a file that is not a page";
                EXPECT_TRUE(anchors[resolved].contains(anchor)) << "no anchor in " << resolved.toStdString();
            }
            if (page == "index.html")
                linkedFromContents.insert(resolved);
        }
    }
    for (const QString &page : pages)
        if (page != "index.html") {
            EXPECT_TRUE(linkedFromContents.contains(page)) << page.toStdString() << " is not in the contents";
        }
}

// F1 in each window opened from the main window's commands: the help window opens as that
// window's own (usable while the modal window waits) at the window's page.
TEST_F(Help, F1InAWindowOpensItsPage)
{
    struct Case {
        app::Command command;
        const char *page;
    };
    const Case cases[] = {
        {app::Command::Topics, "knowledge.html#topics"},
        {app::Command::Tasks, "knowledge.html#tasks"},
        {app::Command::Subtasks, "knowledge.html#subtasks"},
        {app::Command::Facts, "knowledge.html#entities"},
        {app::Command::Values, "knowledge.html#values"},
        {app::Command::Rules, "rules.html#rules"},
        {app::Command::Meta, "meta.html"},
        {app::Command::TestFull, "tests.html#completeness"},
        {app::Command::TestConf, "tests.html#consistency"},
        {app::Command::TestLink, "tests.html#connectivity"},
        {app::Command::TestAnalysis, "tests.html#analysis"},
        {app::Command::Cases, "tests.html#cases"},
        {app::Command::Pack, "upkeep.html#packing"},
        {app::Command::DbPath, "upkeep.html#database"},
        {app::Command::OrmixPath, "upkeep.html#apps"},
        {app::Command::IntPath, "upkeep.html#apps"},
        {app::Command::About, "main.html#about"},
        {app::Command::FindVertex, "network.html#find"},
    };
    auto w = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        ui::ScriptedPrompts prompts;
        ui::ScriptedModal modal;
        QString shown;
        bool childOfTheWindow = false;
        modal.drivers.push_back([&](QDialog *d) {
            pressF1(d->focusWidget() ? d->focusWidget() : d);
            if (ui::HelpWindow *help = helpOf(d)) {
                shown = help->currentPage();
                childOfTheWindow = help->isVisible() && !help->browser()->toPlainText().isEmpty();
            }
            d->reject();
        });
        w->action(c.command)->trigger();
        EXPECT_EQ(modal.opened.size(), 1);
        EXPECT_EQ(shown, QString(c.page));
        EXPECT_TRUE(childOfTheWindow);
        EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Warning).isEmpty())
            << prompts.texts().join('|').toStdString();
    }
}

// In the main window the page follows what the user works in: the tree, the picture, a
// listing page; the menu command opens the page of the page set shown on the right.
TEST_F(Help, F1InTheMainWindowFollowsThePageInUse)
{
    auto w = open();
    struct Case {
        QWidget *widget;
        const char *page;
    };
    const Case cases[] = {
        {w->tree(), "main.html#tree"},
        {w->paintBox(), "network.html"},
        {w->subtaskBox(), "network.html"},
        {w->factsPane(), "main.html#facts"},
        {w->rulesPane(), "main.html#rule-listing"},
        {w->dialogPage(), "consultation.html#dialog"},
        {w->taskLabel(), "main.html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(ui::helpPageFor(c.widget), QString(c.page));
    }
    // F1 pressed in the tree: the window has no other F1 than its command's, which the key
    // event reaches here through the program-wide key.
    pressF1(w->tree());
    ui::HelpWindow *help = helpOf(w.get());
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentPage(), ui::helpPageFor(QApplication::focusWidget() && QApplication::focusWidget()->window() == w.get()
                                                       ? QApplication::focusWidget()
                                                       : w->tree()));
    // F1 in an open menu: the help belongs to the main window, not to the menu that closes.
    pressF1(w->menu(app::Menu::Edit));
    EXPECT_EQ(helpOf(w->menu(app::Menu::Edit)), nullptr);
    EXPECT_EQ(helpOf(w.get()), help);
    // The command with nothing nearer in focus: the page shown on the right.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    w->rightPages()->setCurrentIndex(2);
    w->action(app::Command::Help)->trigger();
    EXPECT_EQ(helpOf(w.get()), help) << "one help window per window";
    EXPECT_EQ(help->currentPage(), "main.html#rule-listing");
    w->rightPages()->setCurrentIndex(0);
    w->action(app::Command::Help)->trigger();
    EXPECT_EQ(help->currentPage(), "network.html");
}

// The help window: an anchor scrolls to its place, links, back, forward and the contents.
TEST_F(Help, HelpWindowNavigates)
{
    ui::installHelpKey();
    ui::HelpWindow *help = ui::showHelp(nullptr, "rules.html#relations");
    ASSERT_NE(help, nullptr);
    std::unique_ptr<ui::HelpWindow> owner(help);
    help->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(help->currentPage(), "rules.html#relations");
    EXPECT_EQ(help->windowTitle(), "Справочник Zelmora — Правила");
    help->browser()->scrollToAnchor("relations");
    EXPECT_GT(help->browser()->verticalScrollBar()->value(), 0) << "the anchor is found in the page";
    shot(help, "help-rules");

    // A link, relative to the page shown, as the browser resolves it when one is followed.
    help->browser()->setSource(help->browser()->source().resolved(QUrl("cli.html#verify")));
    EXPECT_EQ(help->currentPage(), "cli.html#verify");
    EXPECT_FALSE(help->browser()->document()->toPlainText().isEmpty());
    const auto triggerNamed = [&](const QString &text) {
        for (QAction *a : help->findChildren<QAction *>())
            if (a->text() == text) {
                a->trigger();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(triggerNamed("Назад"));
    EXPECT_EQ(help->currentPage(), "rules.html#relations");
    ASSERT_TRUE(triggerNamed("Вперёд"));
    EXPECT_EQ(help->currentPage(), "cli.html#verify");
    ASSERT_TRUE(triggerNamed("Оглавление"));
    EXPECT_EQ(help->currentPage(), "index.html");
    EXPECT_EQ(help->windowTitle(), "Справочник Zelmora — Оглавление");
    shot(help, "help-contents");
    // A link followed from the keyboard: Tab selects the first link of the contents, Enter
    // follows it.
    const auto key = [&](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(help->browser(), &press);
    };
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_EQ(help->currentPage(), "start.html");
    shot(help, "help-start");
    // F1 in the manual itself leads to its contents.
    help->showPage("server.html");
    pressF1(help->browser());
    EXPECT_EQ(help->currentPage(), "index.html");
}

// Without the manual, or without a page, F1 says so in Russian and opens nothing.
TEST_F(Help, AMissingManualIsReported)
{
    QTemporaryDir empty;
    QDir(empty.path()).mkpath("partial");
    QFile::copy(kInstalled + "/index.html", empty.path() + "/partial/index.html");
    struct Case {
        QString directory;
        const char *said;
    };
    const Case cases[] = {
        {empty.path() + "/none", "Справочник не найден: нет файла "},
        {empty.path() + "/partial", "В справочнике нет страницы "},
    };
    auto w = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        ui::setManualDirectory(c.directory);
        ui::ScriptedPrompts prompts;
        ui::ScriptedModal modal;
        bool opened = true;
        modal.drivers.push_back([&](QDialog *d) {
            pressF1(d);
            opened = helpOf(d) != nullptr;
            d->reject();
        });
        w->action(app::Command::Topics)->trigger();
        EXPECT_FALSE(opened);
        ASSERT_EQ(prompts.texts(ui::ScriptedPrompts::Kind::Warning).size(), 1) << prompts.texts().join('|').toStdString();
        EXPECT_TRUE(prompts.last().startsWith(c.said)) << prompts.last().toStdString();
    }
}
