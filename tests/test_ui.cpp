// What every window shares: the prompts, the general error display, the report pane.

#include "FifoPicture.h"
#include "TestKb.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "ui/CutOffToolTips.h"
#include "ui/Delegates.h"
#include "ui/DetailPane.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Print.h"
#include "ui/Prompts.h"
#include "ui/RecordPanel.h"
#include "ui/ReportPane.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

using namespace testing_kb;
using ui::ScriptedPrompts;

namespace {

QStringList shown(ui::RecordGrid *grid, int column = 0)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, column);
    return out;
}

}  // namespace

TEST(Guard, ShowsTheErrorsOwnTextAndReturns)
{
    ui::ScriptedPrompts prompts;
    EXPECT_TRUE(ui::guarded(nullptr, [] {}));
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw kb::DbError("нет такой таблицы: TX"); }));
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw std::runtime_error("отказ"); }));
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw 42; }));
    EXPECT_EQ(prompts.texts(ui::ScriptedPrompts::Kind::Error),
              (QStringList{"нет такой таблицы: TX", "отказ", "Неизвестная ошибка"}));
}

TEST(Guard, ConnectedHandlersNeverLetAnExceptionReachTheEventLoop)
{
    ui::ScriptedPrompts prompts;
    QWidget parent;
    auto *button = new QPushButton(&parent);
    int runs = 0;
    ui::connectGuarded(button, &QPushButton::clicked, &parent, [&] {
        ++runs;
        kb::execSql("SELECT * FROM NO_SUCH_TABLE");
    });
    button->click();
    button->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(prompts.texts().size(), 2);
}

TEST(Prompts, ScriptedAnswersAndFiles)
{
    ui::ScriptedPrompts prompts;
    prompts.answers = {true};
    prompts.files = {"/tmp/a.bmp"};
    EXPECT_TRUE(ui::Prompts::instance().ask(nullptr, "Вы уверены?"));
    EXPECT_FALSE(ui::Prompts::instance().ask(nullptr, "Ещё?")) << "unscripted questions answer No";
    EXPECT_EQ(ui::Prompts::instance().openFile(nullptr, "", ""), "/tmp/a.bmp");
    EXPECT_EQ(ui::Prompts::instance().openFile(nullptr, "", ""), "") << "then cancelled";
    EXPECT_EQ(prompts.texts(ui::ScriptedPrompts::Kind::Ask), (QStringList{"Вы уверены?", "Ещё?"}));
}

TEST(ReportPane, LinesWithStylesReadBackAndPrint)
{
    ui::ReportPane pane;
    kb::Report report;
    report.bold("Правило 1");
    report.plain("Температура = высокая");
    report.add("курсив", false, true);
    report.add("красная", false, false, 0xff0000);
    report.plain("");
    pane.setReport(report);
    EXPECT_EQ(pane.lines(), (QStringList{"Правило 1", "Температура = высокая", "курсив", "красная", ""}));
    EXPECT_EQ(pane.report().lines(), report.lines());
    ASSERT_EQ(pane.lineCount(), 5);
    EXPECT_TRUE(pane.line(0).bold);
    EXPECT_FALSE(pane.line(1).bold);
    EXPECT_TRUE(pane.line(2).italic);
    EXPECT_EQ(pane.line(3).color, 0xff0000u);
    EXPECT_EQ(pane.line(5), kb::ReportLine{}) << "past the end: an empty line";

    pane.clearLines();
    EXPECT_TRUE(pane.lines().isEmpty());
    EXPECT_TRUE(pane.report().isEmpty());

    pane.addLine("Печать", true);
    EXPECT_EQ(pane.report().lines(), (QList<kb::ReportLine>{{"Печать", true, false, 0}})) << "read again after a change";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(pane.printToPdf(pdf, "42"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The document title travels as the PDF's title (UTF-16 hex or plain).
    EXPECT_TRUE(bytes.contains("/Title")) << "no title";
}

namespace {

// The pages of a PDF that Qt wrote: one "/Type /Page" object each.
int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count("/Type /Page\n"));
}

void key(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &release);
}

void mouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, modifiers);
    QApplication::sendEvent(viewport, &e);
}

// A pane on screen with lines "строка 0" ... of one row each.
struct ShownPane {
    explicit ShownPane(qsizetype lines, bool wrap = false)
    {
        pane.setWordWrap(wrap);
        pane.resize(320, 200);
        for (qsizetype i = 0; i < lines; ++i)
            pane.addLine(QString("строка %1").arg(i), i % 7 == 0);
        pane.show();
        QApplication::processEvents();
    }
    ui::ReportPane pane;
};

}  // namespace

// The keys scroll a line, a page, to the top and to the end, as in any text pane; the page is
// what the viewport holds, so a page down never skips a line.
TEST(ReportPane, KeysScroll)
{
    for (const bool wrap : {false, true}) {
        ShownPane shown(1000, wrap);
        ui::ReportPane &pane = shown.pane;
        ASSERT_GT(pane.verticalScrollBar()->pageStep(), 2);
        pane.setFocus();
        const qsizetype last = pane.verticalScrollBar()->maximum();
        ASSERT_GT(last, 900) << wrap;
        EXPECT_EQ(last, 1000 - pane.verticalScrollBar()->pageStep()) << "the last page is full";
        struct Case {
            const char *what;
            int key;
            Qt::KeyboardModifiers modifiers;
            qsizetype from, to;  // the first line on screen before and after
        };
        const qsizetype page = pane.verticalScrollBar()->pageStep();
        const Case cases[] = {
            {"down", Qt::Key_Down, Qt::NoModifier, 0, 1},
            {"up", Qt::Key_Up, Qt::NoModifier, 5, 4},
            {"up at the top", Qt::Key_Up, Qt::NoModifier, 0, 0},
            {"end", Qt::Key_End, Qt::NoModifier, 0, last},
            {"ctrl+end", Qt::Key_End, Qt::ControlModifier, 10, last},
            {"home", Qt::Key_Home, Qt::NoModifier, 500, 0},
            {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, 500, 0},
            {"page down", Qt::Key_PageDown, Qt::NoModifier, 0, page},
            {"page up", Qt::Key_PageUp, Qt::NoModifier, 100, 100 - page},
            {"page down at the end", Qt::Key_PageDown, Qt::NoModifier, last, last},
        };
        for (const Case &c : cases) {
            pane.scrollToLine(c.from);
            key(&pane, c.key, c.modifiers);
            EXPECT_EQ(pane.firstVisibleLine(), c.to) << c.what << (wrap ? " (wrapping)" : "");
        }
    }
}

// A line longer than the pane is never cut off where nobody can see it: it scrolls sideways,
// or wraps where the pane wraps.
TEST(ReportPane, LongLinesScrollSidewaysOrWrap)
{
    const QString longLine = QString("длинная строка ").repeated(40);
    ShownPane shown(3);
    ui::ReportPane &pane = shown.pane;
    pane.addLine(longLine, true);
    QApplication::processEvents();
    const qreal width = QFontMetricsF(pane.font()).horizontalAdvance(longLine);
    EXPECT_GE(pane.horizontalScrollBar()->maximum() + pane.viewport()->width(), int(width))
        << "the scroll bar reaches the end of the longest line";
    key(&pane, Qt::Key_Right);
    EXPECT_GT(pane.horizontalScrollBar()->value(), 0) << "the arrow scrolls sideways";

    // Wrapped, the same lines need no sideways scrolling and the long line takes several rows:
    // the last page holds fewer lines than rows.
    pane.setWordWrap(true);
    QApplication::processEvents();
    EXPECT_EQ(pane.horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < 20; ++i)
        pane.addLine(longLine);
    pane.scrollToEnd();
    QApplication::processEvents();
    EXPECT_GE(pane.firstVisibleLine(), 20) << "a wrapped line fills several rows of the last page";

    // A line taller than the pane is read row by row to its end.
    ASSERT_GT(QFontMetricsF(pane.font()).horizontalAdvance(longLine) / pane.viewport()->width() *
                  QFontMetricsF(pane.font()).lineSpacing(),
              pane.viewport()->height())
        << "the line is taller than the pane";
    EXPECT_EQ(pane.firstVisibleLine(), pane.lineCount() - 1) << "the end shows the last line's last rows";
    key(&pane, Qt::Key_Up);
    EXPECT_EQ(pane.firstVisibleLine(), pane.lineCount() - 1) << "a row up stays in the same line";
    pane.scrollToLine(3);
    key(&pane, Qt::Key_PageDown);
    EXPECT_EQ(pane.firstVisibleLine(), 3) << "a page down in a tall line stays in it";
}

// Selecting with the mouse, Ctrl+A and Ctrl+C copy the text as it stands, one line a line;
// text that looks like markup is copied and shown as the characters it is.
TEST(ReportPane, SelectAndCopy)
{
    ShownPane shown(0);
    ui::ReportPane &pane = shown.pane;
    pane.addLine("Задача: \"<b>Ангина</b>\"", true);
    pane.addLine("второй ряд");
    pane.addLine("третий ряд");
    QApplication::processEvents();
    pane.setFocus();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();

    key(&pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clipboard->text().isEmpty()) << "nothing selected, nothing copied";

    key(&pane, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(pane.hasSelection());
    key(&pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "Задача: \"<b>Ангина</b>\"\nвторой ряд\nтретий ряд");

    // From the left edge of the first line to the middle of the second.
    const int row = QFontMetrics(pane.font()).lineSpacing();
    QWidget *view = pane.viewport();
    const QPoint from(1, 4 + row / 2);
    const QPoint to(4 + QFontMetrics(pane.font()).horizontalAdvance("втор"), 4 + row + row / 2);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(pane.selectedText(), "Задача: \"<b>Ангина</b>\"\nвтор");
    // Shift+click moves the end of the selection.
    mouse(view, QEvent::MouseButtonPress, QPoint(300, 4 + 2 * row + row / 2), Qt::LeftButton, Qt::ShiftModifier);
    mouse(view, QEvent::MouseButtonRelease, QPoint(300, 4 + 2 * row + row / 2), Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(pane.selectedText(), "Задача: \"<b>Ангина</b>\"\nвторой ряд\nтретий ряд");
    pane.copy();
    EXPECT_EQ(clipboard->text(), "Задача: \"<b>Ангина</b>\"\nвторой ряд\nтретий ряд");
    pane.clearSelection();
    EXPECT_FALSE(pane.hasSelection());
}

// A report of a million lines: the pane keeps a few blocks of lines in memory and the rest
// in its spool file, reads any line back, paints its end, and selects and copies across
// blocks.
TEST(ReportPane, AMillionLinesStayOutOfMemory)
{
    constexpr qsizetype kLines = 1000000;
    ShownPane shown(0);
    ui::ReportPane &pane = shown.pane;
    for (qsizetype i = 0; i < kLines; ++i)
        pane.addLine(QString("-  Да/  Нет/  комбинация %1").arg(i), i % 1000 == 0, false, i % 3 ? 0 : 0x800000);
    const ui::ReportSpool &spool = pane.spool();
    ASSERT_EQ(pane.lineCount(), kLines);
    EXPECT_TRUE(spool.onDisk());
    const qsizetype held = ui::ReportSpool::kBlockLines * (ui::ReportSpool::kCachedBlocks + 1);
    EXPECT_LE(spool.linesInMemory(), held);
    EXPECT_LE(spool.packedBytesInMemory(), ui::ReportSpool::kMemoryBytes);
    EXPECT_LE(spool.blockCount(), kLines / ui::ReportSpool::kBlockLines + 1);

    for (const qsizetype i : {qsizetype(0), qsizetype(255), qsizetype(256), qsizetype(123457), kLines - 1}) {
        const kb::ReportLine line = pane.line(i);
        EXPECT_EQ(line.text, QString("-  Да/  Нет/  комбинация %1").arg(i)) << i;
        EXPECT_EQ(line.bold, i % 1000 == 0) << i;
        EXPECT_EQ(line.color, i % 3 ? 0u : 0x800000u) << i;
    }
    key(&pane, Qt::Key_End);
    EXPECT_EQ(pane.firstVisibleLine(), kLines - pane.verticalScrollBar()->pageStep());
    const QImage painted = pane.grab().toImage();
    EXPECT_FALSE(painted.isNull());
    EXPECT_LE(spool.linesInMemory(), held) << "painting reads back only the blocks on screen";

    // A selection across blocks is read back from the spool.
    pane.scrollToLine(250);
    key(&pane, Qt::Key_A, Qt::ControlModifier);
    QStringList expected;
    for (qsizetype i = kLines - 3; i < kLines; ++i)
        expected << QString("-  Да/  Нет/  комбинация %1").arg(i);
    EXPECT_TRUE(pane.selectedText().endsWith(expected.join('\n')));
    EXPECT_LE(spool.linesInMemory(), held);

    pane.clearLines();
    EXPECT_FALSE(spool.onDisk()) << "the spool file goes with the report";
    EXPECT_EQ(spool.linesInMemory(), 0);
}

// Printing lays the lines out page after page (a long line wraps at the page's edge), under
// the document title.
TEST(ReportPane, PrintsPagesWithTheTitle)
{
    ui::ReportPane pane;
    QTemporaryDir dir;
    struct Case {
        const char *what;
        qsizetype lines;
        int pages;  // at least
    };
    const Case cases[] = {{"empty", 0, 1}, {"one line", 1, 1}, {"three hundred lines", 300, 4}};
    for (const Case &c : cases) {
        pane.clearLines();
        for (qsizetype i = 0; i < c.lines; ++i)
            pane.addLine(QString("строка %1 ").arg(i) + (i == 5 ? QString("очень длинная ").repeated(50) : QString()),
                         i == 0);
        const QString pdf = dir.filePath(QString("%1.pdf").arg(c.lines));
        ASSERT_TRUE(pane.printToPdf(pdf, "Проверка полноты правил")) << c.what;
        EXPECT_GE(pdfPages(pdf), c.pages) << c.what;
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray title = "\xfe\xff";
        for (QChar ch : QString("Проверка полноты правил"))
            title += char(ch.unicode() >> 8), title += char(ch.unicode() & 0xff);
        EXPECT_TRUE(f.readAll().contains(title)) << c.what << ": the document title";
        // Kept for looking at when ZELMORA_SHOTS names a directory.
        const QString shots = qEnvironmentVariable("ZELMORA_SHOTS");
        if (!shots.isEmpty())
            QFile::copy(pdf, QDir(shots).filePath(QString("report-%1.pdf").arg(c.lines)));
    }
}

// Without a printer every "Печать" offers the same pages as a PDF: a named file is written,
// a cancelled choice writes nothing and says nothing, a file that cannot be written is said.
TEST(Printing, WithoutAPrinterThePagesGoToAPdf)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    QTemporaryDir dir;
    ui::ReportPane pane;
    pane.addLine("Правила задачи", true);
    pane.addLine("ЕСЛИ температура высокая");
    struct Case {
        const char *what;
        QString file;  // what the user names; empty: cancelled
        bool printed;
        int errors;
    };
    const Case cases[] = {
        {"named", dir.filePath("report.pdf"), true, 0},
        {"cancelled", QString(), false, 0},
        {"unwritable", dir.filePath("no/such/dir/report.pdf"), false, 1},
    };
    for (const Case &c : cases) {
        ui::ScriptedPrompts prompts;
        if (!c.file.isEmpty())
            prompts.files = {c.file};
        EXPECT_EQ(ui::printReport(nullptr, pane, "Отчёт"), c.printed) << c.what;
        EXPECT_EQ(prompts.texts(ui::ScriptedPrompts::Kind::Error).size(), c.errors) << c.what;
        if (c.printed) {
            EXPECT_GT(QFileInfo(c.file).size(), 0) << c.what;
        }
    }
}

TEST(Prompts, LineBreaksOfTheStoredTextsShowAsOneBreak)
{
    const struct {
        QString stored, shown;
    } cases[] = {
        {"Не удалены задачи этой темы : \n\r\"A\"\n\r\"B\"", "Не удалены задачи этой темы : \n\"A\"\n\"B\""},
        {"Удаление не прошло.Возможно данное значение\r используется", "Удаление не прошло.Возможно данное значение\n используется"},
        {"одна\r\nстрока", "одна\nстрока"},
        {"две\n\nстроки", "две\n\nстроки"},
        {"без разрывов", "без разрывов"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::shownText(c.stored), c.shown) << c.stored.toStdString();
}

// --- Delegates ----------------------------------------------------------------------------

// The message boxes take their text as plain text: a record's name in a question or a message
// is data, and one that looks like markup or a picture shows as the characters it is made of.
TEST(Prompts, MessageBoxesShowTheirTextAsPlainText)
{
    ui::DialogPrompts dialogs;
    const QString text = "Удалить \"<b>Жирная</b><img src=\"/dev/zero\">\"?\n\rДа";
    const std::function<void()> kinds[] = {
        [&] { EXPECT_FALSE(dialogs.ask(nullptr, text)); },
        [&] { dialogs.info(nullptr, text); },
        [&] { dialogs.warning(nullptr, text); },
        [&] { dialogs.error(nullptr, text); },
    };
    for (const auto &say : kinds) {
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            seen = box->text();
            format = box->textFormat();
            // A look by eye: ZELMORA_SHOTS names a directory for the picture.
            const QString shots = qEnvironmentVariable("ZELMORA_SHOTS");
            if (!shots.isEmpty())
                box->grab().save(shots + "/prompt_" + QString::number(int(box->icon())) + ".png");
            box->defaultButton()->click();
        });
        say();
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(seen, "Удалить \"<b>Жирная</b><img src=\"/dev/zero\">\"?\nДа");
    }
}

TEST(RelationDelegate, CodesReadAsTheirNames)
{
    ui::RelationDelegate delegate(nullptr);
    const struct {
        QVariant code;
        QString name;
    } cases[] = {
        {0, "Не определено"}, {1, kb::RelationNames[1]}, {2, kb::RelationNames[2]},
        {5, kb::RelationNames[5]}, {6, "Меньше или равно"}, {6.0, "Меньше или равно"},
        {7, "?"}, {-1, "?"}, {QVariant(), "Не определено"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delegate.displayText(c.code, QLocale()), c.name) << c.code.toString().toStdString();
}

class Panels : public KbTest {};

// The relation column of a conditions grid reads names; a cell too narrow for its name tells
// the whole name as its tooltip, a wide one tells nothing.
TEST_F(Panels, RelationColumnAndCutOffCells)
{
    const int t = task(topic("Т"), "Задача");
    const int s = subtask(t, "П", 1);
    const int f = fact(t, "Температура", "t", "N");
    const int r = rule(t, s, f, -1, 90, "1");
    condition(r, f, -1, 6, "37");
    condition(r, f, -1, 2, "40");
    ui::RecordGrid grid;
    grid.setColumns({{"NOTEQUAL", "Отношение", 30}, {"MEAN", "Значение", 400}});
    grid.setColumnDelegate("NOTEQUAL", new ui::RelationDelegate(nullptr));
    grid.resize(600, 200);
    grid.show();
    grid.open("SELECT NOTEQUAL, ACTION AS MEAN FROM TCONDITION ORDER BY NOTEQUAL DESC");
    EXPECT_EQ(shown(&grid), (QStringList{"Меньше или равно", kb::RelationNames[2]}));
    EXPECT_EQ(grid.records()->text(0, "NOTEQUAL"), QString("6")) << "the model keeps the code";
    EXPECT_EQ(grid.cutOffText(grid.model()->index(0, 0)), QString("Меньше или равно"));
    EXPECT_EQ(grid.cutOffText(grid.model()->index(0, 1)), QString()) << "37 fits";
    grid.setColumnWidth(0, 300);
    EXPECT_EQ(grid.cutOffText(grid.model()->index(0, 0)), QString());
}

// The grid's model and the bold-rows proxy over it keep Qt's rules for item models (as Qt's
// model tester checks them at every change) through opening, closing, opening again with
// other rows, a highlighted title and new columns; the proxy's bold rows follow the rows.
TEST_F(Panels, RecordModelAndBoldRowsProxyKeepTheRulesOfAModel)
{
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                                                const QString &text) {
        if (QString::fromLatin1(context.category) == "qt.modeltest")
            complaints << text;
    });
    topic("Б", 0);
    topic("А", 1);
    ui::RecordGrid grid;
    grid.setColumns({{"ONAME", "Тема", 200}, {"OKEY", "Ключ", 60}});
    auto *proxy = new ui::BoldRowsProxy("OKEY", [](const QVariant &key) { return key.toInt() >= 1; }, nullptr);
    grid.setPresentation(proxy);
    {
        QAbstractItemModelTester records(grid.records(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QAbstractItemModelTester bold(proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        grid.resize(400, 200);
        grid.show();
        auto boldRows = [&] {
            QStringList out;
            for (int r = 0; r < proxy->rowCount(); ++r)
                if (proxy->data(proxy->index(r, 0), Qt::FontRole).value<QFont>().bold())
                    out << proxy->data(proxy->index(r, 0), Qt::DisplayRole).toString();
            return out;
        };
        const QString sql = "SELECT TOPIC_NAME ONAME, TOPIC_KEY OKEY FROM TTOPIC ORDER BY TOPIC_NAME";
        grid.open(sql);
        EXPECT_EQ(shown(&grid), (QStringList{"А", "Б"}));
        EXPECT_EQ(boldRows(), QStringList{"А"});
        grid.records()->setHighlightedColumn(1);
        grid.records()->close();
        EXPECT_EQ(proxy->rowCount(), 0);
        EXPECT_EQ(boldRows(), QStringList());
        topic("В", 2);
        grid.open(sql);
        EXPECT_EQ(boldRows(), (QStringList{"А", "В"}));
        grid.records()->setHighlightedColumn(0);
        grid.setColumns({{"ONAME", "Тема", 200}});
        grid.records()->setHighlightedColumn(0);
        EXPECT_EQ(shown(&grid), (QStringList{"А", "Б", "В"}));
        grid.records()->setHighlightedColumn(-1);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
}

// --- Record panels ------------------------------------------------------------------------

// A panel over the topics, as a list form sets one up.
struct TopicPanel {
    TopicPanel()
    {
        panel = new ui::RecordPanel(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        panel->setColumns({{"ONAME", "Тема", 200}, {"OKEY", "Ключ", 60}}, true);
        panel->setStatement("SELECT TOPIC_ID OID, TOPIC_NAME ONAME, TOPIC_KEY OKEY FROM TTOPIC ORDER BY ",
                            "TOPIC_NAME", "");
        window.resize(400, 300);
        window.show();
    }
    QWidget window;
    ui::RecordPanel *panel;
};

TEST_F(Panels, TitleClickSortsAndPaintsTheClickedTitleWhite)
{
    topic("Б", 1);
    topic("А", 3);
    topic("В", 2);
    TopicPanel p;
    p.panel->open();
    EXPECT_EQ(shown(p.panel->grid()), (QStringList{"А", "Б", "В"}));
    ui::RecordModel *m = p.panel->grid()->records();
    EXPECT_FALSE(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole).isValid()) << "plain titles at first";

    emit p.panel->grid()->horizontalHeader()->sectionClicked(1);  // a click on "Ключ"
    EXPECT_EQ(p.panel->listSql(), QString("SELECT TOPIC_ID OID, TOPIC_NAME ONAME, TOPIC_KEY OKEY FROM TTOPIC ORDER BY OKEY"));
    EXPECT_EQ(shown(p.panel->grid()), (QStringList{"Б", "В", "А"}));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QApplication::palette().color(QPalette::Button));
    // And so it is painted: the clicked title lighter than the other.
    QHeaderView *header = p.panel->grid()->horizontalHeader();
    const QImage titles = header->grab().toImage();
    const int y = titles.height() / 2;
    const QColor clicked = titles.pixelColor(header->sectionViewportPosition(1) + 4, y);
    const QColor other = titles.pixelColor(header->sectionViewportPosition(0) + 4, y);
    EXPECT_GE(clicked.lightness(), 250) << "white under the style's shading";
    EXPECT_LT(other.lightness(), clicked.lightness());

    // The order lasts through the commands.
    p.panel->setEditor([](records::EditMode, qint64) { topic("Г", 0); });
    p.panel->addRecord();
    EXPECT_EQ(shown(p.panel->grid()), (QStringList{"Г", "Б", "В", "А"}));
}

TEST_F(Panels, DeleteRefusedInBothFormatsKeepsThePosition)
{
    ScriptedPrompts prompts;
    const int med = topic("Медицина");
    task(med, "Ангина");
    task(med, "Бронхит");
    topic("Техника");
    const struct {
        ui::DependencyCheck check;
        QString said;
    } cases[] = {
        {{"SELECT TASK_NAME FROM TTASK WHERE TOPIC_ID=", "Задачи : ", ui::ListFormat::QuotedLines},
         "Задачи : \n\r\"Ангина\"\n\r\"Бронхит\""},
        {{"SELECT TASK_NAME FROM TTASK WHERE TOPIC_ID=", "Задачи: ", ui::ListFormat::Commas},
         "Задачи: Ангина, Бронхит"},
        {{"SELECT TASK_NAME FROM TTASK WHERE TOPIC_ID=", "Есть задачи", ui::ListFormat::Commas, false},
         "Есть задачи"},
        {{{}, {}, ui::ListFormat::Commas, true, [](const QString &oid) { return "своя проверка " + oid; }},
         QString("своя проверка %1").arg(med)},
    };
    for (const auto &c : cases) {
        TopicPanel p;
        p.panel->setDeletion({{}, {{"SELECT 1 WHERE 0=", "никогда"}, c.check}, {"DELETE FROM TTOPIC WHERE TOPIC_ID="}, {}});
        p.panel->open();
        ASSERT_EQ(p.panel->grid()->text("ONAME"), QString("Медицина"));
        prompts.said.clear();
        prompts.answers = {true};
        p.panel->deleteRecord();
        EXPECT_EQ(prompts.texts(), (QStringList{"Вы уверены, что нужно удалить запись?", c.said}));
        EXPECT_EQ(prompts.said.last().kind, ScriptedPrompts::Kind::Warning);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TTOPIC"), QStringList{"2"}) << "nothing deleted";
        EXPECT_EQ(p.panel->grid()->text("ONAME"), QString("Медицина"));
    }
}

// The delete statements run in their order in one transaction: when the second fails, the
// first is undone, and the form's own message is shown.
TEST_F(Panels, DeleteStatementsRunTogetherOrNotAtAll)
{
    ScriptedPrompts prompts;
    const int t = task(topic("Т"), "Задача");
    topic("Пустая");
    TopicPanel p;
    p.panel->setDeletion({[] { return QString("Удалить?"); },
                          {},
                          {"DELETE FROM TTASK WHERE TOPIC_ID=", "DELETE FROM NO_SUCH_TABLE WHERE TOPIC_ID="},
                          [] { return QString("Удаление не прошло"); }});
    p.panel->open();
    p.panel->grid()->locate("ONAME", "Т");
    prompts.answers = {true};
    p.panel->deleteRecord();
    EXPECT_EQ(prompts.texts(), (QStringList{"Удалить?", "Удаление не прошло"}));
    EXPECT_EQ(rows("SELECT TASK_ID FROM TTASK"), QStringList{QString::number(t)}) << "rolled back";

    p.panel->deletion().statements = {"DELETE FROM TTASK WHERE TOPIC_ID=", "DELETE FROM TTOPIC WHERE TOPIC_ID="};
    int ran = 0;
    QObject::connect(p.panel, &ui::RecordPanel::commandRan, [&](ui::RecordPanel::Command c) {
        EXPECT_EQ(c, ui::RecordPanel::Command::Delete);
        ++ran;
    });
    prompts.answers = {true};
    p.panel->deleteRecord();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTASK"), QStringList{"0"});
    EXPECT_EQ(shown(p.panel->grid()), QStringList{"Пустая"});
    EXPECT_EQ(ran, 1);
}

// After a change the panel stands on the changed record, wherever its new name sorts; only
// when the record is gone (another user deleted it meanwhile) does the panel's positioning
// say where to go.
TEST_F(Panels, RepositioningAfterAChange)
{
    ScriptedPrompts prompts;
    const struct {
        ui::Reposition how;
        QString whenGone;
    } cases[] = {
        {ui::Reposition::First, "Б"},
        {ui::Reposition::Remembered, "Е"},  // the second row, whatever it holds now
        {ui::Reposition::SameOid, "Б"},     // not there: the first
        {ui::Reposition::Last, "И"},
    };
    for (const auto &c : cases) {
        for (const bool gone : {false, true}) {
            kb::execSql("DELETE FROM TTOPIC");
            for (const char *n : {"Б", "Г", "Е", "И"})
                topic(n);
            TopicPanel p;
            p.panel->setRepositioning(ui::Reposition::First, c.how, ui::Reposition::First);
            p.panel->setEditor([gone](records::EditMode mode, qint64 id) {
                ASSERT_EQ(mode, records::EditMode::Changing);
                kb::execSql((gone ? QString("DELETE FROM TTOPIC") : QString("UPDATE TTOPIC SET TOPIC_NAME='Ж'")) +
                            " WHERE TOPIC_ID=" + QString::number(id));
            });
            p.panel->open();
            p.panel->grid()->locate("ONAME", "Г");
            p.panel->changeRecord();
            EXPECT_EQ(shown(p.panel->grid()), gone ? (QStringList{"Б", "Е", "И"}) : (QStringList{"Б", "Е", "Ж", "И"}));
            EXPECT_EQ(p.panel->grid()->text("ONAME"), gone ? c.whenGone : QString("Ж")) << int(c.how) << gone;
        }
    }
}

// After an add the panel stands on the record the edit form added: the key that was not
// listed before (the newest, when another user added one meanwhile). A cancelled add stays
// on the record that was current; only an empty list falls back to the panel's positioning.
TEST_F(Panels, AddGoesToTheRecordAdded)
{
    ScriptedPrompts prompts;
    const struct {
        const char *what;
        QStringList before;  // the topics listed when the user adds
        QStringList added;   // what the edit form (and anybody else) inserted
        QString current;     // the topic current afterwards
    } cases[] = {
        {"one added", {"Б", "Г", "И"}, {"Е"}, "Е"},
        {"cancelled", {"Б", "Г", "И"}, {}, "Г"},
        {"two added meanwhile: the newest", {"Б", "Г", "И"}, {"Д", "Ж"}, "Ж"},
        {"cancelled on an empty list", {}, {}, ""},
        {"the first of an empty list", {}, {"Я"}, "Я"},
    };
    for (const auto &c : cases) {
        kb::execSql("DELETE FROM TTOPIC");
        for (const QString &n : c.before)
            topic(n);
        TopicPanel p;
        p.panel->setRepositioning(ui::Reposition::Last, ui::Reposition::SameOid, ui::Reposition::First);
        p.panel->setEditor([&c](records::EditMode mode, qint64) {
            ASSERT_EQ(mode, records::EditMode::Adding);
            for (const QString &n : c.added)
                topic(n);
        });
        p.panel->open();
        p.panel->grid()->locate("ONAME", "Г");
        p.panel->addRecord();
        EXPECT_EQ(p.panel->grid()->text("ONAME"), c.current) << c.what;
    }
}

// The entities and their values, put together as the values form puts them.
struct MasterDetail {
    explicit MasterDetail(int taskId)
    {
        master = new ui::RecordPanel(&window, ui::RecordPanel::Navigator);
        master->setColumns({{"INAME", "Сущность", 200}});
        master->setStatement("SELECT FACT_ID OID, FACT_NAME INAME FROM TFACT WHERE TASK_ID=" + QString::number(taskId),
                             " ORDER BY FACT_NAME");
        detail = new ui::RecordPanel(&window, ui::RecordPanel::Commands);
        detail->setColumns({{"OMEAN", "Значение", 200}, {"OID", "№", 40}}, true);
        detail->setStatement([this] { return "SELECT VALUE_ID OID, VALUE_MEAN OMEAN FROM TVALUE WHERE FACT_ID=" +
                                             QString::number(master->oid()); },
                             " ORDER BY VALUE_MEAN", " ORDER BY ");
        detail->setMaster(master);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(master);
        layout->addWidget(detail);
        window.show();
    }
    QWidget window;
    ui::RecordPanel *master;
    ui::RecordPanel *detail;
};

TEST_F(Panels, TheMastersRowReReadsTheDetail)
{
    ScriptedPrompts prompts;
    const int t = task(topic("Т"), "Задача");
    const int colour = fact(t, "Цвет", "c");
    const int size = fact(t, "Размер", "s");
    fact(t, "Вес", "w");
    value(colour, "синий");
    value(colour, "красный");
    value(size, "большой");
    MasterDetail md(t);
    int detailMoves = 0;
    QObject::connect(md.detail, &ui::RecordPanel::currentRecordChanged, [&] { ++detailMoves; });
    md.master->open();
    EXPECT_EQ(shown(md.master->grid()), (QStringList{"Вес", "Размер", "Цвет"}));
    EXPECT_TRUE(md.detail->grid()->isEmpty()) << "Вес has no values";
    EXPECT_GE(detailMoves, 1) << "the pane is told";
    md.master->grid()->last();
    EXPECT_EQ(shown(md.detail->grid()), (QStringList{"красный", "синий"}));

    // Sorted by a title of the detail, until the master moves.
    md.detail->sortBy(1);
    EXPECT_EQ(shown(md.detail->grid()), (QStringList{"синий", "красный"}));
    md.master->grid()->prior();
    md.master->grid()->next();
    EXPECT_EQ(shown(md.detail->grid()), (QStringList{"красный", "синий"}));
    EXPECT_FALSE(md.detail->grid()->records()->headerData(1, Qt::Horizontal, Qt::BackgroundRole).isValid());

    // A command of the detail reads the master again and stays on its record.
    md.detail->setEditor([&](records::EditMode mode, qint64) {
        ASSERT_EQ(mode, records::EditMode::Adding);
        kb::execSql("UPDATE TFACT SET FACT_NAME='Аааа' WHERE FACT_ID=" + QString::number(colour));
        value(colour, "белый");
    });
    md.detail->addRecord();
    EXPECT_EQ(shown(md.master->grid()), (QStringList{"Аааа", "Вес", "Размер"}));
    EXPECT_EQ(md.master->oid(), colour);
    EXPECT_EQ(shown(md.detail->grid()), (QStringList{"белый", "красный", "синий"}));

    // Without master records, the detail is empty and its commands do nothing.
    kb::execSql("DELETE FROM TFACT");
    md.master->reopen();
    EXPECT_TRUE(md.detail->grid()->isEmpty());
    int edits = 0;
    md.detail->setEditor([&](records::EditMode, qint64) { ++edits; });
    md.detail->addRecord();
    md.detail->changeRecord();
    EXPECT_EQ(edits, 0);
}

// A command that re-reads only the detail leaves the master's list alone (a rule's conditions
// are re-read after a deletion; the rule list is not).
TEST_F(Panels, DetailOnlyRefreshKeepsTheMaster)
{
    ScriptedPrompts prompts;
    const int t = task(topic("Т"), "Задача");
    const int colour = fact(t, "Цвет", "c");
    value(colour, "синий");
    value(colour, "красный");
    MasterDetail md(t);
    md.detail->setDeletion({{}, {}, {"DELETE FROM TVALUE WHERE VALUE_ID="}, {}});
    md.detail->setMasterRefresh(true, true, false);
    md.master->open();
    int masterMoves = 0;
    QObject::connect(md.master, &ui::RecordPanel::currentRecordChanged, [&] { ++masterMoves; });
    prompts.answers = {true};
    md.detail->deleteRecord();
    EXPECT_EQ(shown(md.detail->grid()), QStringList{"синий"});
    EXPECT_EQ(masterMoves, 0);
}

// A conditions list as a rules form sets one up: a caption over the tool bar, the records told
// apart by COND_ID (the statement has no OID), and a list that is read only when the form has
// found its rule.
TEST_F(Panels, CaptionAndKeyFieldOfAConditionsList)
{
    ScriptedPrompts prompts;
    const int t = task(topic("Т"), "Задача");
    const int s = subtask(t, "П", 1);
    const int f = fact(t, "Температура", "t", "N");
    const int r = rule(t, s, f, -1, 90, "1");
    const int low = condition(r, f, -1, 4, "35");
    const int high = condition(r, f, -1, 1, "38");
    QWidget window;
    auto *panel = new ui::RecordPanel(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(panel);
    panel->setCaption("Условия");
    panel->setKeyField("COND_ID");
    panel->setColumns({{"MEAN", "Значение", 100}, {"NOTEQUAL", "Отношение", 60}}, true);
    panel->setStatement("SELECT COND_ID, ACTION AS MEAN, NOTEQUAL FROM TCONDITION", " ORDER BY ACTION", " ORDER BY ");
    panel->setRepositioning(ui::Reposition::Last, ui::Reposition::SameOid, ui::Reposition::First);
    window.resize(300, 200);
    window.show();
    ASSERT_NE(panel->caption(), nullptr);
    EXPECT_EQ(panel->caption()->text(), QString("Условия"));
    EXPECT_LT(panel->caption()->geometry().bottom(), panel->toolBar()->geometry().top()) << "above the tool bar";

    // Not read yet: a title click does nothing.
    panel->sortBy(1);
    EXPECT_FALSE(panel->grid()->records()->isOpen());
    EXPECT_EQ(panel->grid()->records()->highlightedColumn(), -1);

    panel->open();
    EXPECT_EQ(panel->oid(), low);
    // A change that moves the record in the order finds it again by its key; the window does
    // not repaint while the list is read again.
    QList<bool> painting;
    QObject::connect(panel, &ui::RecordPanel::currentRecordChanged, [&] { painting << window.updatesEnabled(); });
    QList<qint64> edited;
    panel->setEditor([&](records::EditMode, qint64 id) {
        edited << id;
        kb::execSql("UPDATE TCONDITION SET ACTION='39' WHERE COND_ID=" + QString::number(id));
    });
    panel->changeRecord();
    EXPECT_EQ(edited, QList<qint64>{low});
    EXPECT_EQ(panel->grid()->currentRow(), 1);
    EXPECT_EQ(panel->oid(), low);
    EXPECT_FALSE(painting.isEmpty());
    EXPECT_FALSE(painting.contains(true)) << "frozen during the re-reading";
    EXPECT_TRUE(window.updatesEnabled()) << "and painting again afterwards";

    // The deletion is given the key, and a record operation of the kind's own runs in the
    // transaction of the statements: when it fails, the statements are undone as well.
    QList<qint64> deleted;
    panel->setDeletion({{},
                        {},
                        {"UPDATE TRULE SET TRUST=0 WHERE RULE_ID="},
                        [] { return QString("Удаление не прошло"); },
                        [&](qint64 id) {
                            deleted << id;
                            kb::execSql("DELETE FROM TCONDITION WHERE COND_ID=" + QString::number(id));
                            kb::execSql("DELETE FROM NO_SUCH_TABLE");
                        }});
    prompts.answers = {true};
    panel->deleteRecord();
    EXPECT_EQ(deleted, QList<qint64>{low});
    EXPECT_EQ(prompts.last(), QString("Удаление не прошло"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION"), QStringList{"2"});
    EXPECT_EQ(rows("SELECT TRUST FROM TRULE"), QStringList{"90"});
    panel->deletion().operation = [](qint64 id) {
        kb::execSql("DELETE FROM TCONDITION WHERE COND_ID=" + QString::number(id));
    };
    prompts.answers = {true};
    panel->deleteRecord();
    EXPECT_EQ(rows("SELECT COND_ID FROM TCONDITION"), QStringList{QString::number(high)});
    EXPECT_EQ(rows("SELECT TRUST FROM TRULE"), QStringList{"0"});
}

// --- Texts of the knowledge base ------------------------------------------------------------

namespace {

// The tool tip a view's viewport shows where the pointer rests, as the user sees it.
QString toolTipSeen(QWidget *viewport, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? seenText(QToolTip::text()) : QString();
}

}  // namespace

// A name is data: each widget of the shared window parts shows it as it stands, whatever
// markup it looks like, and none opens the file a picture in it points at (a FIFO nobody
// writes, which would block the window).
TEST_F(Panels, NamesShowAsTheyStandAndOpenNoFile)
{
    FifoPicture trap;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new ui::RecordPanel(&window);
    panel->setColumns({{"ONAME", "Тема", 40}}, false);
    panel->setStatement("SELECT TOPIC_ID OID, TOPIC_NAME ONAME FROM TTOPIC ORDER BY ", "TOPIC_ID", "");
    auto *list = new QListWidget(&window);
    ui::showCutOffToolTips(list);
    auto *detail = new ui::DetailPane(&window);
    auto *report = new ui::ReportPane(&window);
    for (QWidget *w : std::initializer_list<QWidget *>{panel, list, detail, report})
        layout->addWidget(w);
    window.resize(320, 600);
    window.show();

    // A message box of the program's own, as the user gets it, and what it said.
    auto message = [](void (*say)(ui::DialogPrompts &, const QString &), const QString &text) {
        ui::DialogPrompts dialogs;
        ui::ScriptedModal modal;
        QString seen;
        modal.drivers.push_back([&](QDialog *box) {
            (void)box->grab();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                seen = seenText(label->text(), label->textFormat());
        });
        say(dialogs, text);
        return seen;
    };
    const auto ask = [](ui::DialogPrompts &p, const QString &t) { p.ask(nullptr, t); };
    const auto info = [](ui::DialogPrompts &p, const QString &t) { p.info(nullptr, t); };
    const auto warning = [](ui::DialogPrompts &p, const QString &t) { p.warning(nullptr, t); };
    const auto error = [](ui::DialogPrompts &p, const QString &t) { p.error(nullptr, t); };

    struct Probe {
        const char *widget;
        std::function<QString(const QString &name)> seen;  // what the widget shows of the name
    };
    const Probe probes[] = {
        {"grid cell cut off, its tool tip",
         [&](const QString &) {
             ui::RecordGrid *grid = panel->grid();
             return toolTipSeen(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
         }},
        {"list item cut off, its tool tip",
         [&](const QString &name) {
             list->clear();
             list->addItem(name + " — " + name);
             return toolTipSeen(list->viewport(), list->visualItemRect(list->item(0)).center());
         }},
        {"caption of a panel",
         [&](const QString &name) {
             panel->setCaption(name);
             (void)window.grab();
             return seenText(panel->caption()->text(), panel->caption()->textFormat());
         }},
        {"detail pane",
         [&](const QString &name) {
             detail->clearLines();
             detail->pair("Тема", name);
             (void)window.grab();
             return detail->lines().join('\n');
         }},
        {"report pane",
         [&](const QString &name) {
             report->clearLines();
             report->addLine(name, true);
             (void)window.grab();
             return report->lines().join('\n');
         }},
        {"question", [&](const QString &name) { return message(ask, "Удалить тему «" + name + "»?"); }},
        {"information", [&](const QString &name) { return message(info, "Тема «" + name + "»"); }},
        {"warning", [&](const QString &name) { return message(warning, "Тема «" + name + "»"); }},
        {"error", [&](const QString &name) { return message(error, "Тема «" + name + "»"); }},
    };
    for (const QString &name : {styledName(), pictureName(trap)}) {
        kb::execSql("DELETE FROM TTOPIC");
        topic(name);
        panel->open();
        for (const Probe &p : probes) {
            const int before = trap.opened();
            const QString seen = p.seen(name);
            EXPECT_TRUE(seen.contains(name)) << p.widget << " shows " << seen.toStdString();
            EXPECT_EQ(trap.opened(), before) << p.widget << " opened the file named in " << name.toStdString();
        }
    }
    QToolTip::hideText();
}
