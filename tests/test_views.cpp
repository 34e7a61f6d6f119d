// The read-only views of the knowledge: the two listings of the main window, the entity and
// rule views, and the rules-by-entity window.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/ListingPage.h"
#include "app/Listings.h"
#include "app/MainMenu.h"
#include "consultation/Inspection.h"
#include "consultation/ShowObj.h"
#include "consultation/ShowRule.h"
#include "dbengine/Settings.h"
#include "kb/Sql.h"
#include "network/RuleByObj.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

using namespace testing_kb;

// Readable texts in failure messages.
void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The words the engine library gives for the relation codes.
QString engineWords(int code)
{
    // Each word's index is its relation code, so code 6 gives "меньше или равно" and code 2 gives
    // "принимает". The list is built once, on the first call.
    static const QStringList words = {"не определено", "больше", "принимает", "больше или равно",
                                      "меньше", "не принимает", "меньше или равно"};
    // A code outside 0..6, such as 9 or -1, gives "?" rather than reading past the list. This is
    // how the tests check the listing's handling of codes that have no words.
    return code >= 0 && code < words.size() ? words[code] : QStringLiteral("?");
}

// Sets one column of the row whose key column equals id. The value is pasted into the SQL as
// written, so numbers go in bare and a text value would need its own quotes.
void setColumn(const QString &table, const QString &column, const QString &value, const QString &key,
               int id)
{
    kb::execSql(QString("UPDATE %1 SET %2=%3 WHERE %4=%5").arg(table, column, value, key).arg(id));
}

// Adds a current value of an entity for one sitting. A symbolic value goes by its valueId; a
// numeric one passes -1 there and puts the number in VALUE_NUMBER. The comment is always empty.
void trfact(int sitting, int fact, int valueId, double number, double trust)
{
    insert(QString("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT) "
                   "VALUES (%1, %2, %3, %4, %5, '')")
               .arg(sitting)
               .arg(fact)
               .arg(valueId)
               .arg(number)
               .arg(trust));
}

// Sends a left press and then a release at the same point, so the widget sees a complete click
// rather than a held button. sendEvent delivers both at once, without waiting for the event loop.
void clickAt(QWidget *w, QPoint at)
{
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

// ----------------------------------------------------------------------------------------
// The listings of the main window

class Listings : public KbTest {
protected:
    // Every test in this group lists the task t. The tests that need another task make it
    // themselves, so they can show that only t's rows are listed.
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
    }
    int t = 0;
};

// The other task has an entity, a value and a rule, so empty pages here show that the listing
// filters by task. They do not merely reflect an empty knowledge base.
TEST_F(Listings, EmptyTaskGivesEmptyPages)
{
    const int other = task(topic("Другая"), "Чужая");
    const int f = fact(other, "Чужая сущность", "Ч");
    rule(other, subtask(other, "П", 1), f, value(f, "да"), 50);
    for (auto order : {app::FactOrder::Alphabetical, app::FactOrder::Entry})
        EXPECT_TRUE(app::factValueListing(t, order).isEmpty());
    for (auto order : {app::RuleOrder::ByRule, app::RuleOrder::BySubtask})
        EXPECT_TRUE(app::ruleCondListing(t, order, engineWords).isEmpty());
    // Task 0 stands for no current task and must give an empty listing, not an error.
    EXPECT_TRUE(app::factValueListing(0, app::FactOrder::Entry).isEmpty()) << "no current task";
}

TEST_F(Listings, EntitiesAndValuesInBothOrders)
{
    // In the expected output, a 1 after the type marks the result ("Цвет"). A 1 in the next place
    // marks a multi-valued entity ("Возраст").
    const int colour = fact(t, "Цвет", "Ц", "C", 1);
    value(colour, "красный");
    value(colour, "зелёный");
    // A mark or a flag other than 1 is neither the result nor multi-valued on this page.
    const int odd = fact(t, "Альфа", "А", "C", 2, 2);
    // COMPLEX is set straight in the table and shows up as "Сложность=2". Without these updates
    // Альфа and Возраст would show the default of 0, as Цвет does.
    setColumn("TFACT", "COMPLEX", "2", "FACT_ID", odd);
    value(odd, "один");
    const int age = fact(t, "Возраст", "В", "N", 0, 1);
    setColumn("TFACT", "COMPLEX", "4", "FACT_ID", age);
    // An entity of another task must appear in neither order.
    fact(task(topic("Другая"), "Чужая"), "Бета", "Б");

    // Alphabetical order gives Альфа, Возраст, Цвет. Values stay in entry order under their entity
    // (красный before зелёный), each indented three spaces, with a blank line after every entity,
    // even one without values.
    EXPECT_LINES(app::factValueListing(t, app::FactOrder::Alphabetical),
                 "*Альфа", "(Сложность=2, однозначная)", "   один", "",
                 "*Возраст", "(Сложность=4, многозначная)", "",
                 "*Цвет /Результат/", "(Сложность=0, однозначная)", "   красный", "   зелёный", "");
    // Entry order follows creation: Цвет, Альфа, Возраст.
    EXPECT_LINES(app::factValueListing(t, app::FactOrder::Entry),
                 "*Цвет /Результат/", "(Сложность=0, однозначная)", "   красный", "   зелёный", "",
                 "*Альфа", "(Сложность=2, однозначная)", "   один", "",
                 "*Возраст", "(Сложность=4, многозначная)", "");
}

// Rules with numeric conclusions and numeric conditions are listed with their expressions
// (a listing that left them out would hide rules of the task from the knowledge engineer).
TEST_F(Listings, RulesWithSymbolicAndNumericParts)
{
    // Лечение is created first but gets the higher third argument. This is what shows the
    // BySubtask order to follow creation rather than that argument.
    const int later = subtask(t, "Лечение", 2);
    const int first = subtask(t, "Жалобы", 1);
    const int diag = fact(t, "Диагноз", "Д", "C", 1);
    const int flu = value(diag, "грипп");
    const int temp = fact(t, "Температура", "Т", "N");
    const int cough = fact(t, "Кашель", "К");
    const int yes = value(cough, "есть");
    const int dose = fact(t, "Доза", "Доз", "N");

    const int r1 = rule(t, later, diag, flu, 80);
    condition(r1, cough, yes, 2);
    // A numeric condition passes -1 as its value and carries its text instead. Code 6 is listed as
    // "меньше или равно" and the text as written, "37,5".
    condition(r1, temp, -1, 6, "37,5");
    condition(r1, cough, yes, 0);
    // A numeric conclusion also has no value id; its expression "[Т]*2" is printed after "=".
    const int r2 = rule(t, first, dose, -1, 100, "[Т]*2");
    condition(r2, temp, -1, 1, "38");
    // A rule without conditions ends after its trust line: no "если" line is written.
    const int r3 = rule(t, first, diag, flu, 60);
    // A metarule condition on the same entity belongs to no rule.
    condition(-1, cough, yes, 2, {}, meta(t, first, later));
    // A rule whose subtask row is gone stays out of the listing.
    rule(t, 999, diag, flu, 10);

    const QString h1 = QString("Правило %1, подзадача \"Лечение\"").arg(r1);
    const QString h2 = QString("Правило %1, подзадача \"Жалобы\"").arg(r2);
    const QString h3 = QString("Правило %1, подзадача \"Жалобы\"").arg(r3);
    // Conditions keep their entry order and are joined by "и" lines. Code 0 still gets the
    // engine's words, "не определено". The metarule condition on Кашель appears under no rule.
    EXPECT_LINES(app::ruleCondListing(t, app::RuleOrder::ByRule, engineWords),
                 "*" + h1, "Диагноз = грипп", "С достоверностью 80", "если",
                 "  Кашель принимает есть", "и", "  Температура меньше или равно 37,5", "и",
                 "  Кашель не определено есть", "",
                 "*" + h2, "Доза = [Т]*2", "С достоверностью 100", "если", "  Температура больше 38", "",
                 "*" + h3, "Диагноз = грипп", "С достоверностью 60", "");
    // By subtask means by subtask number (the order of creation), not by turn.
    EXPECT_LINES(app::ruleCondListing(t, app::RuleOrder::BySubtask, engineWords),
                 QString("*Подзадача \"Лечение\", правило %1").arg(r1), "Диагноз = грипп",
                 "С достоверностью 80", "если", "  Кашель принимает есть", "и",
                 "  Температура меньше или равно 37,5", "и", "  Кашель не определено есть", "",
                 QString("*Подзадача \"Жалобы\", правило %1").arg(r2), "Доза = [Т]*2",
                 "С достоверностью 100", "если", "  Температура больше 38", "",
                 QString("*Подзадача \"Жалобы\", правило %1").arg(r3), "Диагноз = грипп",
                 "С достоверностью 60", "");
}

// The listing names what a rule names wherever it lives: an entity or value of another task
// by its name, one whose row is gone not at all (the condition or rule stays out, as before).
// The rules of another task entered in between keep their conditions to themselves.
TEST_F(Listings, RulesNamingOtherTasksOrMissingRowsAndRulesInBetween)
{
    // Rows are created before the deletions at the end, so the gone entity and value already have
    // ids that the conditions and r4 can name.
    const int s = subtask(t, "П", 1);
    const int a = fact(t, "А", "А");
    const int yes = value(a, "да");
    const int other = task(topic("Другая"), "Чужая");
    const int os = subtask(other, "Чужая подзадача", 1);
    const int b = fact(other, "Чужая сущность", "Ч");
    const int bv = value(b, "чужое");
    const int gone = fact(t, "Удалённая", "У");
    const int goneValue = value(a, "удалённое");

    // r1 has four conditions, but only two survive. The listing shows them with a single "и"
    // between them, so the separators follow the kept conditions, not the stored ones.
    const int r1 = rule(t, s, a, yes, 50);
    condition(r1, b, bv, 2);          // another task's entity and value
    condition(r1, gone, yes, 2);      // an entity that is gone: left out
    condition(r1, a, goneValue, 5);   // a value that is gone: left out
    condition(r1, a, yes, 2);
    // This rule of the other task lies between r1 and r2 in entry order. Its condition on b must
    // not be added to r2 or r1.
    const int between = rule(other, os, b, bv, 70);
    condition(between, b, bv, 2);
    const int r2 = rule(t, s, b, bv, 60);  // concludes another task's entity
    condition(r2, a, yes, 2);
    rule(other, os, b, bv, 80);
    // A rule of t filed under the other task's subtask is still listed, headed by that subtask's
    // name.
    const int r3 = rule(t, os, a, yes, 40);  // in another task's subtask
    const int r4 = rule(t, s, gone, yes, 30);  // its entity is gone: left out
    condition(r4, a, yes, 2);
    // The deletions come after the rules, so r4 and the two conditions now point at rows that no
    // longer exist.
    kb::execSql(QString("DELETE FROM TFACT WHERE FACT_ID=%1").arg(gone));
    kb::execSql(QString("DELETE FROM TVALUE WHERE VALUE_ID=%1").arg(goneValue));

    EXPECT_LINES(app::ruleCondListing(t, app::RuleOrder::ByRule, engineWords),
                 QString("*Правило %1, подзадача \"П\"").arg(r1), "А = да", "С достоверностью 50", "если",
                 "  Чужая сущность принимает чужое", "и", "  А принимает да", "",
                 QString("*Правило %1, подзадача \"П\"").arg(r2), "Чужая сущность = чужое", "С достоверностью 60",
                 "если", "  А принимает да", "",
                 QString("*Правило %1, подзадача \"Чужая подзадача\"").arg(r3), "А = да", "С достоверностью 40", "");
    // Both orders give the same sequence here, because every rule of t that is kept was entered in
    // id order.
    EXPECT_LINES(app::ruleCondListing(t, app::RuleOrder::BySubtask, engineWords),
                 QString("*Подзадача \"П\", правило %1").arg(r1), "А = да", "С достоверностью 50", "если",
                 "  Чужая сущность принимает чужое", "и", "  А принимает да", "",
                 QString("*Подзадача \"П\", правило %1").arg(r2), "Чужая сущность = чужое", "С достоверностью 60",
                 "если", "  А принимает да", "",
                 QString("*Подзадача \"Чужая подзадача\", правило %1").arg(r3), "А = да", "С достоверностью 40", "");
}

TEST_F(Listings, RelationWordsComeFromTheGivenSourceOncePerCode)
{
    const int s = subtask(t, "П", 1);
    const int a = fact(t, "А", "А");
    const int yes = value(a, "да");
    // Two conditions with code 6 and one with code 9 check that the word source is asked once for
    // each distinct code, and also for a code it has no words for.
    const int r = rule(t, s, a, yes, 50);
    condition(r, a, yes, 6);
    condition(r, a, yes, 6);
    condition(r, a, yes, 9);  // written by another tool: no words for it
    QList<int> asked;
    const kb::Report report = app::ruleCondListing(t, app::RuleOrder::ByRule, [&](int code) {
        asked << code;
        return engineWords(code);
    });
    // 6 appears once despite two conditions, so the listing keeps each code's words after the
    // first call.
    EXPECT_EQ(asked, (QList<int>{6, 9}));
    // Index 3 is the "если" after the header, conclusion and trust lines. The "?" for code 9 is
    // whatever the given source returned, here engineWords' fallback.
    EXPECT_EQ(report.texts().mid(3, 6),
              (QStringList{"если", "  А меньше или равно да", "и", "  А меньше или равно да", "и",
                           "  А ? да"}));
}

// ----------------------------------------------------------------------------------------
// The main window's pages

class ListingPages : public KbTest {
protected:
    // The fixture writes the task into the Main/Task setting, so the window opens on that task.
    // The rule has one condition on a symbolic entity, written with value -1 and the text "да".
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
        const int s = subtask(t, "Жалобы", 1);
        const int b = fact(t, "Боль", "Б");
        const int a = fact(t, "Астма", "А", "C", 1);
        value(a, "да");
        ruleId = rule(t, s, b, value(b, "есть"), 70);
        condition(ruleId, a, -1, 2, "да");
        dbengine::writeSetting("Main", "Task", QString::number(t));
    }
    // The window is shown before it is returned because the listing pages are built when a page is
    // visited.
    std::unique_ptr<TForm1> open()
    {
        auto w = std::make_unique<TForm1>();
        w->show();
        return w;
    }
    // A listing page of the main window by its name, "TabSheetFacts" or "TabSheetRules".
    static app::ListingPage *page(TForm1 *w, const char *name)
    {
        auto *p = w->rightPages()->findChild<app::ListingPage *>(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    int t = 0;
    int ruleId = 0;
};

TEST_F(ListingPages, BuiltOnVisitOrderSwitchAndTreeClick)
{
    ui::ScriptedPrompts prompts;
    auto w = open();
    // The start-up may raise a prompt before the test's own steps begin. Clearing it lets the
    // final check see only prompts raised by building and switching the pages.
    prompts.said.clear();  // the start-up's word on the missing engine library
    ASSERT_EQ(w->currentTask(), t);
    QTabWidget *pages = w->rightPages();
    EXPECT_TRUE(w->factsPane()->lines().isEmpty()) << "not built before the first visit";

    // Page 1 holds the facts and page 2 the rules. Visiting page 1 is what first fills its pane.
    pages->setCurrentIndex(1);
    EXPECT_EQ(w->factsPane()->report().lines(),
              app::factValueListing(t, app::FactOrder::Alphabetical).lines());
    EXPECT_EQ(w->factsPane()->lines().first(), "Астма /Результат/");
    // Alphabetical order puts Астма first. Button 1 switches to entry order, where Боль, created
    // first, comes first.
    page(w.get(), "TabSheetFacts")->order()->button(1)->click();
    EXPECT_EQ(w->factsPane()->lines().first(), "Боль");
    shot(w.get(), "main-facts");

    // A change made elsewhere shows after the next visit or tree click.
    kb::execSql("UPDATE TFACT SET FACT_NAME='Боль в горле' WHERE FACT_NAME='Боль'");
    // The rename goes straight to the database. The pane changes only after the tree click calls
    // TreeView1Click, which rebuilds the listing.
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    w->TreeView1Click();
    EXPECT_EQ(w->factsPane()->lines().first(), "Боль в горле");

    pages->setCurrentIndex(2);
    const QStringList rules = w->rulesPane()->lines();
    // Five lines are needed for rules[4]. Indexes 0 to 3 hold the header, the conclusion, the
    // trust and "если", and the first condition comes after them.
    ASSERT_GE(rules.size(), 5);
    EXPECT_EQ(rules[0], QString("Правило %1, подзадача \"Жалобы\"").arg(ruleId));
    EXPECT_EQ(rules[1], "Боль в горле = есть");
    // The relation's words come from the engine library beside the program.
    EXPECT_EQ(rules[4], "  Астма принимает да");
    page(w.get(), "TabSheetRules")->order()->button(1)->click();
    EXPECT_EQ(w->rulesPane()->lines().first(), QString("Подзадача \"Жалобы\", правило %1").arg(ruleId));
    shot(w.get(), "main-rules");
    // Building either listing and switching its order must not raise a prompt. On failure all the
    // prompt texts are shown, joined by "|".
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(ListingPages, PrintingAsksFirst)
{
    ui::ScriptedPrompts prompts;
    auto w = open();
    prompts.said.clear();
    w->rightPages()->setCurrentIndex(2);
    auto *print = page(w.get(), "TabSheetRules")->printButton();
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isEnabled());
    EXPECT_EQ(print->toolTip(), "Печать правил");
    // The first answer is No, so the click must stop after the question without printing.
    prompts.answers = {false};
    print->click();
    EXPECT_EQ(prompts.texts(), QStringList{"Вы уверены?"});
    // Titled with the name of the task listed, not its number.
    EXPECT_EQ(w->printTitle(), "Простуда");
    // With no printer to print on, Yes offers the same pages as a PDF file.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("rules.pdf");
        prompts.said.clear();
        prompts.answers = {true};
        prompts.files = {pdf};
        print->click();
        EXPECT_EQ(prompts.texts(), QStringList{"Вы уверены?"});
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The document information holds the title as UTF-16.
        const QString name = "Простуда";
        // The title string starts with the big-endian byte-order mark. Each character then gives
        // its high byte and its low byte; 'П', U+041F, for example, adds 0x04 and 0x1F.
        QByteArray title = "\xfe\xff";
        for (QChar c : name) {
            title += char(c.unicode() >> 8);
            title += char(c.unicode() & 0xff);
        }
        EXPECT_TRUE(file.readAll().contains(title)) << "the task's name is not the PDF's title";
    }
}

// This test drives the pane without the window, so it checks printToPdf and the title on their
// own. dir_ comes from the KbTest fixture.
TEST_F(ListingPages, PaneAndTitleReachThePdf)
{
    ui::ReportPane pane;
    pane.setReport(app::ruleCondListing(t, app::RuleOrder::ByRule, engineWords));
    const QString file = dir_.path() + "/rules.pdf";
    ASSERT_TRUE(pane.printToPdf(file, "Zelmora-7"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // "%PDF" at the very start shows a real PDF file was written, not just a non-empty one.
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The document title is written as UTF-16 in the document information.
    QByteArray title = "\xfe\xff";
    // The title is ASCII, so each character is a zero high byte followed by the character itself:
    // "Z" becomes 00 5A.
    for (char c : QByteArray("Zelmora-7"))
        title += QByteArray(1, '\0') + c;
    EXPECT_TRUE(bytes.contains("/Title") && bytes.contains(title)) << "no document title";
}

// ----------------------------------------------------------------------------------------
// The entity view

class EntityView : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
    }
    int t = 0;
};

TEST_F(EntityView, SymbolicMultiValuedWithTwoCurrentValues)
{
    // COMPLEX is set to 2 below, giving "Средняя (2)". The arguments passed here make the entity
    // multi-valued, as the "Многозначная" line confirms.
    const int f = fact(t, "Симптом", "Симп", "C", 2, 2, 0, 0, "Какие симптомы?");
    setColumn("TFACT", "COMPLEX", "2", "FACT_ID", f);
    const int cough = value(f, "кашель");
    value(f, "боль");
    const int fever = value(f, "жар");
    // Sittings 5 and 6 both hold a value of the entity. The view of sitting 5 must show only its
    // own two values.
    trfact(5, f, cough, 0, 87.5);
    trfact(5, f, fever, 0, 40);
    trfact(6, f, cough, 0, 100);  // another sitting

    // Values were entered as кашель, боль, жар, yet both lists show a different order: the current
    // values жар, кашель and all values боль, жар, кашель. The current values also carry their
    // trust, with 87.5 kept as a decimal.
    EXPECT_LINES(consultation::ObjText(f, 5), "*Название - Симптом", "Краткое название - Симп",
                 "Вопрос - Какие симптомы?", "Сложность - Средняя (2)", "Многозначная", " ",
                 "Список символьных значений", " ", "*Текущее значение:",
                 "1) жар, с достоверностью 40", "2) кашель, с достоверностью 87.5", " ",
                 "*Все допустимые значения:", "1) боль", "2) жар", "3) кашель");
    // Sitting 7 has no rows, so the current value reads "Не определено". Indexes 8 and 9 are the
    // heading and that line.
    EXPECT_EQ(consultation::ObjText(f, 7).texts().mid(8, 2),
              (QStringList{"Текущее значение:", "Не определено"}));
}

TEST_F(EntityView, NumericEntity)
{
    const int f = fact(t, "Температура", "Т", "N", 1, 0, 0, 0, "Какая температура?");
    // Numeric values are stored with value id -1. They are entered as 38.25 and then 37, and
    // listed as 37 and then 38.25.
    trfact(3, f, -1, 38.25, 100);
    trfact(3, f, -1, 37, 50);
    EXPECT_LINES(consultation::ObjText(f, 3), "*Название - Температура", "Краткое название - Т",
                 "Вопрос - Какая температура?", "Сложность - Очень малая (0)", "Однозначная", " ",
                 "Численное значение", " ", "*Текущее значение:", "1) 37, с достоверностью 50",
                 "2) 38.25, с достоверностью 100");
    // Sitting 0 holds nothing for this entity, so the list ends with "Не определено" after the
    // heading at index 8.
    EXPECT_EQ(consultation::ObjText(f, 0).texts().mid(8),
              (QStringList{"Текущее значение:", "Не определено"}));
}

TEST_F(EntityView, OddCodesAndMissingEntity)
{
    const int f = fact(t, "Странная", "С", "C");
    // The complexity line shows "?" for a code with no name, such as 7, instead of failing.
    setColumn("TFACT", "COMPLEX", "7", "FACT_ID", f);
    EXPECT_EQ(consultation::ObjText(f, 0).texts()[3], "Сложность - ?");
    // An id with no row gives a single line naming the id, not an empty report.
    EXPECT_LINES(consultation::ObjText(f + 100, 0), QString("Сущность № %1 не найдена").arg(f + 100));
}

// ----------------------------------------------------------------------------------------
// The rule text and the rule view

class RuleView : public KbTest {
protected:
    // These rows are shared by the rule tests. diag is symbolic and takes flu as its conclusion
    // value, temp is numeric, and cough takes yes in conditions.
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
        s = subtask(t, "Диагностика", 1);
        diag = fact(t, "Диагноз", "Д", "C", 1);
        flu = value(diag, "грипп");
        temp = fact(t, "Температура", "Т", "N");
        cough = fact(t, "Кашель", "К");
        yes = value(cough, "есть");
    }
    int t = 0, s = 0, diag = 0, flu = 0, temp = 0, cough = 0, yes = 0;
};

TEST_F(RuleView, MixedConditionsInEntryOrder)
{
    const int r = rule(t, s, diag, flu, 80);
    condition(r, temp, -1, 6, "37,5");
    condition(r, cough, yes, 2);
    condition(r, cough, yes, 0);
    // Code 9 shows as "?" in the expected text. The metarule condition on the next line names the
    // same subtask and must not be listed.
    condition(r, temp, -1, 9, "40");  // a code outside the table
    condition(-1, cough, yes, 5, {}, meta(t, s, s));
    // This view has its own relation words: code 2 reads "равно" here, where the listings say
    // "принимает". Entity names are quoted, and every separator line starts with "*".
    EXPECT_LINES(consultation::RText(r), "Подзадача : Диагностика", "", "*Если",
                 "  \"Температура\" меньше или равно 37,5", "*и", "  \"Кашель\" равно есть", "*и",
                 "  \"Кашель\" не определено есть", "*и", "  \"Температура\" ? 40", "*то",
                 "  \"Диагноз\" : грипп", "  с достоверностью 80");
}

TEST_F(RuleView, NumericConclusionAndEmptyFields)
{
    const int dose = fact(t, "Доза", "Доз", "N");
    const int r = rule(t, s, dose, -1, 100, "[Т]*2");
    EXPECT_LINES(consultation::RText(r), "Подзадача : Диагностика", "", "*Если", "*то",
                 "  \"Доза\" : [Т]*2", "  с достоверностью 100");
    // A rule without its subtask row, conditions or conclusion shows the fixed lines only.
    const int orphan = rule(t, 999, diag, flu + 1000, 30);
    EXPECT_LINES(consultation::RText(orphan), "Подзадача : ", "", "*Если", "*то", "  \"\" : ",
                 "  с достоверностью ");
}

TEST_F(RuleView, WindowsShowTheirTexts)
{
    const int r = rule(t, s, diag, flu, 80);
    condition(r, temp, -1, 3, "38");
    condition(r, cough, yes, 2);
    // The owner is shown first so the dialogs have a visible parent when shot() takes their
    // pictures.
    QWidget owner;
    owner.resize(800, 600);
    owner.show();

    consultation::TfShowRule ruleView(&owner, r);
    EXPECT_EQ(ruleView.windowTitle(), QString("Правило %1").arg(r));
    // The window's pane must hold exactly the text RText gives, so the view and the plain text
    // cannot drift apart.
    EXPECT_EQ(ruleView.pane()->report().lines(), consultation::RText(r).lines());
    EXPECT_GE(ruleView.minimumWidth(), 400);
    EXPECT_EQ(ruleView.minimumHeight(), 250);
    EXPECT_EQ(ruleView.maximumHeight(), 300);
    ruleView.show();
    shot(&ruleView, "rule-view");

    // Sitting 2 gets a current value of the cough, so the entity window has a value to show.
    trfact(2, cough, yes, 0, 75);
    consultation::TfShowObj objView(&owner, cough, 2);
    EXPECT_EQ(objView.windowTitle(), "Сущность");
    EXPECT_EQ(objView.pane()->report().lines(), consultation::ObjText(cough, 2).lines());
    EXPECT_EQ(objView.minimumSize(), QSize(373, 240));
    objView.show();
    shot(&objView, "entity-view");
    // OK must both hide the dialog and leave it Accepted.
    objView.okButton()->click();
    EXPECT_FALSE(objView.isVisible());
    EXPECT_EQ(objView.result(), QDialog::Accepted);
}

TEST_F(RuleView, OpeningOperationsAreModal)
{
    const int r = rule(t, s, diag, flu, 80);
    QStringList seen;
    // ShowRule and ShowObj block until their dialog closes. This callback runs from the dialog's
    // own event loop, records the modal dialog's title and presses its OK button. With no modal
    // dialog it records "none".
    auto closeModal = [&seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            seen << "none";
            return;
        }
        seen << modal->windowTitle();
        modal->findChild<QPushButton *>("BitBtnOK")->click();
    };
    // The timer is armed before each call because a zero-delay timer fires once, inside the event
    // loop of the next dialog to open.
    QTimer::singleShot(0, closeModal);
    consultation::ShowRule(nullptr, r);
    QTimer::singleShot(0, closeModal);
    consultation::ShowObj(nullptr, diag, 0);
    EXPECT_EQ(seen, (QStringList{QString("Правило %1").arg(r), "Сущность"}));
}

// ----------------------------------------------------------------------------------------
// Rules by entity

class RulesByEntity : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Медицина"), "Простуда");
        s = subtask(t, "Диагностика", 1);
        diag = fact(t, "Диагноз", "Д", "C", 1);
        flu = value(diag, "грипп");
        cold = value(diag, "простуда");
        cough = fact(t, "Кашель", "К");
        yes = value(cough, "есть");
        no = value(cough, "нет");
        // Two rules conclude the diagnosis; the later one names the cough twice.
        r2 = rule(t, s, diag, cold, 60);
        condition(r2, cough, yes, 2);
        r1 = rule(t, s, diag, flu, 80);
        condition(r1, cough, yes, 2);
        condition(r1, cough, no, 5);
        // A rule of another task counts too; a metarule condition does not.
        const int other = task(topic("Другая"), "Чужая");
        // This rule belongs to the other task and concludes the cough, so it shows up for the
        // cough as a result. The metarule condition after it must not count as a premise.
        rOther = rule(other, subtask(other, "П", 1), cough, no, 40);
        condition(-1, cough, yes, 2, {}, meta(t, s, s));
    }
    int t = 0, s = 0, diag = 0, flu = 0, cold = 0, cough = 0, yes = 0, no = 0;
    int r1 = 0, r2 = 0, rOther = 0;
};

TEST_F(RulesByEntity, ListsEachRuleOnceInAscendingOrder)
{
    using network::EntityRole;
    // The cough is a premise of r2 once and of r1 twice. Each rule appears once, in ascending id
    // order.
    EXPECT_EQ(network::rulesByObj(cough, EntityRole::Premise), (QList<qint64>{r2, r1}));
    EXPECT_EQ(network::rulesByObj(cough, EntityRole::Result), (QList<qint64>{rOther}));
    EXPECT_EQ(network::rulesByObj(diag, EntityRole::Premise), QList<qint64>{});
    EXPECT_EQ(network::rulesByObj(diag, EntityRole::Result), (QList<qint64>{r2, r1}));
    EXPECT_EQ(network::factNameOf(cough), "Кашель");
    // An entity with no row gives an empty name, not an error.
    EXPECT_EQ(network::factNameOf(cough + 100), QString());
}

TEST_F(RulesByEntity, TextFollowsChoiceKeyboardAndMouse)
{
    QWidget owner;
    owner.show();
    network::TfRuleByObj w(&owner, diag);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Правила от сущности");
    EXPECT_EQ(w.nameField()->text(), "Диагноз");
    EXPECT_TRUE(w.nameField()->font().bold());
    EXPECT_TRUE(w.nameField()->isReadOnly());
    EXPECT_EQ(w.ruleList()->horizontalHeaderItem(0)->text(), "Номера правил");
    EXPECT_TRUE(w.ruleList()->horizontalHeaderItem(0)->font().bold());

    // Named in no condition: an empty list and an empty pane.
    EXPECT_TRUE(w.premiseButton()->isChecked());
    EXPECT_EQ(w.ruleList()->rowCount(), 0);
    EXPECT_TRUE(w.pane()->lines().isEmpty());

    // As the result: ascending numbers, the first one shown.
    w.resultButton()->click();
    // Choosing result lists the two concluding rules and selects the first, so the pane shows r2
    // without a further click.
    ASSERT_EQ(w.ruleList()->rowCount(), 2);
    EXPECT_EQ(w.ruleList()->item(0, 0)->text(), QString::number(r2));
    EXPECT_EQ(w.currentRuleId(), r2);
    EXPECT_EQ(w.pane()->report().lines(), consultation::RText(r2).lines());

    // The down arrow moves to the next rule and shows it; a click goes back.
    w.ruleList()->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w.ruleList(), &down);
    EXPECT_EQ(w.currentRuleId(), r1);
    EXPECT_EQ(w.pane()->report().lines(), consultation::RText(r1).lines());
    shot(&w, "rules-by-entity");
    const QRect first = w.ruleList()->visualItemRect(w.ruleList()->item(0, 0));
    // Item views take mouse input on their viewport, so the click is sent there, at the centre of
    // the first row's cell.
    clickAt(w.ruleList()->viewport(), first.center());
    EXPECT_EQ(w.currentRuleId(), r2);
    EXPECT_EQ(w.pane()->report().lines(), consultation::RText(r2).lines());

    // Back to premises: still nothing.
    w.premiseButton()->click();
    EXPECT_EQ(w.ruleList()->rowCount(), 0);
    EXPECT_TRUE(w.pane()->lines().isEmpty());
}

TEST_F(RulesByEntity, RuleNamingTheEntityTwiceIsListedOnce)
{
    // Premises are the default, so the list already holds the cough's two premise rules, and the
    // first is shown.
    network::TfRuleByObj w(nullptr, cough);
    ASSERT_EQ(w.ruleList()->rowCount(), 2);
    EXPECT_EQ(w.ruleList()->item(0, 0)->text(), QString::number(r2));
    EXPECT_EQ(w.ruleList()->item(1, 0)->text(), QString::number(r1));
    EXPECT_EQ(w.pane()->report().lines(), consultation::RText(r2).lines());
    // setRole does the same as the radio buttons: it reloads the list and shows its first rule.
    w.setRole(network::EntityRole::Result);
    ASSERT_EQ(w.ruleList()->rowCount(), 1);
    EXPECT_EQ(w.currentRuleId(), rOther);
}

TEST_F(RulesByEntity, SizeIsRemembered)
{
    {
        network::TfRuleByObj w(nullptr, cough);
        EXPECT_EQ(w.minimumSize(), QSize(313, 313));
        w.show();
        w.resize(500, 450);
        w.exitButton()->click();
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(dbengine::ReadFormSize("RulesByObj"), QSize(500, 450));
    QFile ini(programDir() + "zelmora.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The settings file must hold a section with the form's name exactly as spelled in the code.
    EXPECT_TRUE(ini.readAll().contains("[RulesByObj]")) << "written under its own spelling";
    // A new window opens at the saved size, not at its minimum of 313 by 313.
    network::TfRuleByObj again(nullptr, cough);
    EXPECT_EQ(again.size(), QSize(500, 450));
}

TEST_F(RulesByEntity, OpeningOperationIsModal)
{
    QString seen;
    // The cast fails for any other modal widget, so seen stays empty and the check below fails,
    // unless the window is the rules-by-entity one.
    QTimer::singleShot(0, [&seen] {
        if (auto *w = qobject_cast<network::TfRuleByObj *>(QApplication::activeModalWidget())) {
            seen = w->nameField()->text();
            w->exitButton()->click();
        }
    });
    network::ShowRulesByObj(nullptr, cough);
    EXPECT_EQ(seen, "Кашель");
}
