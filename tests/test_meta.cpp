// The metarules: the metarule list with its grids, text, commands and sorting, the metarule
// editor, the conditions of a metarule through the condition editor, deleting a metarule with
// its conditions, the rebuild of the network on every closing, and the main window's command.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/Commands.h"
#include "app/MainMenu.h"
#include "editors/EdMeta.h"
#include "editors/Meta.h"
#include "editors/edCond.h"
#include "editors/ActionField.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "ui/DetailPane.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/RecordGrid.h"
#include "ui/RecordPanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

using namespace testing_kb;
using ui::ScriptedPrompts;
using Kind = ui::ScriptedPrompts::Kind;

namespace {

QString n(qint64 v) { return QString::number(v); }

template <typename... T>
QString tsv(const T &...fields)
{
    return QStringList{QString(fields)...}.join('\t');
}

// The titles with their designed widths.
QStringList titles(const ui::RecordGrid *grid)
{
    QStringList out;
    for (const ui::GridColumn &c : grid->records()->columns())
        out << c.title + "/" + n(c.width);
    return out;
}

// The entries of a drop-down list as "text=number".
QStringList entries(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i) + "=" + list->itemData(i).toString();
    return out;
}

void pick(QComboBox *list, const QString &text)
{
    const int i = list->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
}

QString shotPath(const QString &name) { return QDir::currentPath() + "/shot_" + name + ".png"; }

}  // namespace

// A task with two subtasks, a goal concluded by one rule, and two metarules: the first with a
// condition of each kind ("Принимает", "Не принимает", a numeric one), the second without.
class MetaList : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        taskId = task(topic("Медицина"), "Ангина");
        ctx = {taskId, "Ангина"};
        first = subtask(taskId, "Первичный осмотр", 1);
        second = subtask(taskId, "Анализы", 2);
        diagnosis = fact(taskId, "Диагноз", "diag", "C", 1);
        flu = value(diagnosis, "Грипп");
        temperature = fact(taskId, "Температура", "t", "N");
        cough = fact(taskId, "Кашель", "cough", "C");
        coughYes = value(cough, "Есть");
        cold = fact(taskId, "Насморк", "cold", "C");
        coldYes = value(cold, "Есть");
        r = rule(taskId, first, diagnosis, flu, 80);
        condition(r, cough, coughYes, 2);
        m1 = meta(taskId, first, second);
        mc1 = condition(-1, cough, coughYes, 2, {}, m1);
        mc2 = condition(-1, cold, coldYes, 5, {}, m1);
        mc3 = condition(-1, temperature, -1, 3, "38", m1);
        m2 = meta(taskId, second, first);
    }
    std::unique_ptr<TfrmMeta> openList()
    {
        auto form = std::make_unique<TfrmMeta>(nullptr, ctx);
        form->show();
        return form;
    }
    QStringList network()
    {
        return rows("SELECT NVER, OBJ_ID, RULE_ID, TERMIN FROM TVER WHERE TASK_ID=" + n(taskId) + " ORDER BY NVER") +
               rows("SELECT VERFROM, VERTO FROM TREB WHERE TASK_ID=" + n(taskId) + " ORDER BY VERFROM, VERTO");
    }
    QStringList conditionRowsOf(int metaId)
    {
        return rows("SELECT COND_ID FROM TCONDITION WHERE META_ID=" + n(metaId));
    }
    QStringList metarules() { return rows("SELECT META_ID, OLDSUBTASK_ID, SUBTASK_ID, TASK_ID FROM TMETA ORDER BY META_ID"); }

    int taskId = 0;
    editors::TaskContext ctx;
    int first = 0, second = 0, diagnosis = 0, flu = 0, temperature = 0, cough = 0, coughYes = 0, cold = 0,
        coldYes = 0, r = 0, m1 = 0, mc1 = 0, mc2 = 0, mc3 = 0, m2 = 0;
};

TEST_F(MetaList, GridsAndTheMetaruleAsText)
{
    ScriptedPrompts prompts;
    auto form = openList();
    EXPECT_EQ(form->windowTitle(), "Метаправила");
    EXPECT_EQ(titles(form->metaGrid()), (QStringList{"№ пп/40", "Текущая подзадача/200", "Подзадача перехода/390"}));
    EXPECT_EQ(titles(form->conditionGrid()), (QStringList{"Сущность/204", "Значение/400", "Вопрос/0"}));
    EXPECT_EQ(gridRows(form->metaGrid()), (QStringList{tsv(n(m1), "Первичный осмотр", "Анализы"),
                                                       tsv(n(m2), "Анализы", "Первичный осмотр")}));
    // The numeric condition is listed with its expression as the value.
    EXPECT_EQ(gridRows(form->conditionGrid()),
              (QStringList{tsv("Кашель", "Есть", "Кашель?"), tsv("Насморк", "Есть", "Насморк?"),
                           tsv("Температура", "38", "Температура?")}));
    // "имеет значение" for "Принимает" only; the other relations by name.
    EXPECT_EQ(form->pane()->lines(),
              (QStringList{"Метаправило № " + n(m1), "", "Из подзадачи ", "  \"Первичный осмотр\"",
                           "Перейти на подзадачу ", "  \"Анализы\"", "", "если",
                           "     \"Кашель\"", "     (Кашель?)", "   имеет значение:", "     \"Есть\"", "и",
                           "     \"Насморк\"", "     (Насморк?)", "   Не равно", "     \"Есть\"", "и",
                           "     \"Температура\"", "     (Температура?)", "   Больше или равно", "     \"38\""}));
    QList<bool> bold;
    for (const kb::ReportLine &line : form->pane()->report().lines())
        bold << line.bold;
    EXPECT_EQ(bold.mid(0, 9), (QList<bool>{true, false, false, false, false, false, false, true, false}));
    EXPECT_TRUE(bold[12]) << "\"и\" is bold";

    // A metarule without conditions: the text ends with "если".
    form->metaGrid()->next();
    EXPECT_TRUE(form->conditionGrid()->isEmpty());
    EXPECT_EQ(form->pane()->lines(), (QStringList{"Метаправило № " + n(m2), "", "Из подзадачи ", "  \"Анализы\"",
                                                  "Перейти на подзадачу ", "  \"Первичный осмотр\"", "", "если"}));

    // A code outside the table shows "?"; a task without metarules shows an empty text.
    kb::execSql("UPDATE TCONDITION SET NOTEQUAL=9 WHERE COND_ID=" + n(mc1));
    form->metaGrid()->first();
    EXPECT_EQ(form->pane()->lines().value(10), "   ?");
    kb::execSql("DELETE FROM TCONDITION WHERE META_ID>0");
    kb::execSql("DELETE FROM TMETA");
    form->metaPanel()->reopen();
    EXPECT_TRUE(form->conditionGrid()->isEmpty());
    EXPECT_TRUE(form->pane()->lines().isEmpty());
}

TEST_F(MetaList, CommandsShortcutsAndHints)
{
    ScriptedPrompts prompts;
    auto form = openList();
    ui::RecordPanel *metas = form->metaPanel();
    ui::RecordPanel *conds = form->conditionPanel();
    struct Case {
        QAction *action;
        const char *text;
        const char *key;
        ui::RecordGrid *grid;
    };
    const Case cases[] = {
        {metas->addAction(), "Добавить метаправило", "Ctrl+I", form->metaGrid()},
        {metas->deleteAction(), "Удалить метаправило", "Ctrl+D", form->metaGrid()},
        {metas->changeAction(), "Изменить метаправило", "Ctrl+Alt+U", form->metaGrid()},
        {conds->addAction(), "Добавить условие", "Ins", form->conditionGrid()},
        {conds->deleteAction(), "Удалить условие", "Del", form->conditionGrid()},
        {conds->changeAction(), "Изменить условие", "F4", form->conditionGrid()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.action->text(), c.text);
        EXPECT_EQ(c.action->shortcut(), QKeySequence(c.key)) << c.text;
        EXPECT_TRUE(c.grid->actions().contains(c.action)) << c.text << " in its grid's popup";
    }
    QStringList upper, lower;
    for (QAction *a : metas->toolBar()->actions())
        if (!a->isSeparator())
            upper << a->toolTip();
    for (QAction *a : conds->toolBar()->actions())
        if (!a->isSeparator())
            lower << a->toolTip();
    EXPECT_EQ(upper, QStringList(7, QString()));
    EXPECT_EQ(lower, (QStringList{"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись",
                                  "Добавить запись", "Удалить запись", "Исправить запись"}));
}

// Each grid's keys act on that grid alone, where the focus is, and every deletion question
// names what will go.
TEST_F(MetaList, KeysActOnTheGridWithTheFocus)
{
    struct Case {
        const char *grid;       // where the focus is
        const char *key;
        QString said;           // the form opened or the question asked, empty for nothing
        QStringList remaining;  // metarules and their conditions afterwards (Yes to a question)
    };
    const QStringList all{"meta " + n(m1), "meta " + n(m2), "cond " + n(mc1), "cond " + n(mc2), "cond " + n(mc3)};
    const QString sure = "Вы уверены, что нужно удалить запись?\n";
    const Case cases[] = {
        {"conditions", "Ctrl+I", "", all},
        {"conditions", "Ctrl+D", "", all},
        {"conditions", "Ctrl+Alt+U", "", all},
        {"metarules", "Ins", "", all},
        {"metarules", "Del", "", all},
        {"metarules", "F4", "", all},
        {"metarules", "Ctrl+I", "Ввод нового метаправила", all},
        {"metarules", "Ctrl+Alt+U", "Редактирование метаправила", all},
        {"conditions", "Ins", "Ввод нового условия для метаправила " + n(m1), all},
        {"conditions", "F4", "Редактирование условия для метаправила " + n(m1), all},
        {"conditions", "Del", sure + "Условие метаправила № " + n(m1) + ": \"Кашель\" Равно \"Есть\"",
         {"meta " + n(m1), "meta " + n(m2), "cond " + n(mc2), "cond " + n(mc3)}},
        {"metarules", "Ctrl+D",
         sure + "Метаправило № " + n(m1) +
             ": из подзадачи \"Первичный осмотр\" на подзадачу \"Анализы\"\nВместе с метаправилом удаляются его условия: 2",
         {"meta " + n(m2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.key);
        ScriptedPrompts prompts;
        prompts.answers = {true};
        ui::ScriptedModal modal;  // an editor that opens is cancelled
        auto form = openList();
        form->activateWindow();
        QApplication::processEvents();
        ui::RecordGrid *grid = QString(c.grid) == "metarules" ? form->metaGrid() : form->conditionGrid();
        grid->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), grid);
        pressKey(grid, QKeySequence(c.key));
        EXPECT_EQ(modal.opened + prompts.texts(), c.said.isEmpty() ? QStringList{} : QStringList{c.said});
        EXPECT_EQ(rows("SELECT 'meta ' || META_ID FROM TMETA ORDER BY META_ID") +
                      rows("SELECT 'cond ' || COND_ID FROM TCONDITION WHERE META_ID<>-1 ORDER BY COND_ID"),
                  c.remaining);
    }
}

// After an add or a change the list stands on that metarule or condition, found by its
// number, also where an order chosen by a title click puts it.
TEST_F(MetaList, ListsReturnToTheMetaruleOrConditionAddedOrChanged)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    subtask(taskId, "Выписка", 3);
    auto form = openList();
    form->metaPanel()->sortBy(1);  // by the subtask it starts from
    modal.drivers.push_back(onForm<TfedMeta>([](TfedMeta *f) {
        pick(f->sourceList(), "Выписка");
        f->saveButton()->click();
    }));
    form->metaPanel()->addRecord();
    const int added = rows("SELECT MAX(META_ID) FROM TMETA").value(0).toInt();
    EXPECT_EQ(form->metaGrid()->oid(), added);
    EXPECT_EQ(form->metaGrid()->currentRow(), 1) << "between Анализы and Первичный осмотр";
    EXPECT_EQ(form->pane()->lines().value(0), "Метаправило № " + n(added));
    form->metaPanel()->addRecord();  // cancelled
    EXPECT_EQ(form->metaGrid()->oid(), added);

    // A condition added to m1 becomes current (the last by name), and stays so when changed.
    form->metaGrid()->locate("OID", m1);
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        pick(f->factList(), "Диагноз");
        f->saveButton()->click();
    }));
    form->conditionPanel()->addRecord();
    const int cond = rows("SELECT MAX(COND_ID) FROM TCONDITION").value(0).toInt();
    EXPECT_EQ(form->metaGrid()->oid(), m1);
    EXPECT_EQ(form->conditionGrid()->oid(), cond);
    EXPECT_EQ(form->conditionGrid()->currentRow(), 0) << "Диагноз sorts first";
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        pick(f->factList(), "Насморк");
        pick(f->valueList(), "Есть");
        pick(f->relationList(), "Не принимает");
        f->saveButton()->click();
    }));
    form->conditionPanel()->changeRecord();
    EXPECT_EQ(form->conditionGrid()->oid(), cond);
    EXPECT_EQ(form->conditionGrid()->text("OFNAME"), "Насморк");
}

TEST_F(MetaList, SortingByTheTitles)
{
    ScriptedPrompts prompts;
    auto form = openList();
    form->metaPanel()->sortBy(1);
    EXPECT_TRUE(form->metaPanel()->listSql().endsWith(" ORDER BY ONAMEO"));
    EXPECT_EQ(form->metaGrid()->oid(), m2) << "\"Анализы\" comes first";
    form->metaGrid()->last();
    EXPECT_EQ(form->conditionGrid()->rowCount(), 3);
    // By value: the numeric condition stays, and the text follows the grid's order.
    form->conditionPanel()->sortBy(1);
    EXPECT_EQ(gridRows(form->conditionGrid()).value(0), tsv("Температура", "38", "Температура?"));
    EXPECT_EQ(form->pane()->lines().value(8), "     \"Температура\"");
    EXPECT_EQ(form->pane()->lines().count("и"), 2);
    // Adding a metarule keeps the chosen order of the upper grid.
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<TfedMeta>([](TfedMeta *f) { f->saveButton()->click(); }));
    form->metaPanel()->addRecord();
    EXPECT_TRUE(form->metaPanel()->listSql().endsWith(" ORDER BY ONAMEO"));
}

TEST_F(MetaList, AddingChangingAndDeletingMetarules)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    auto form = openList();
    // A new metarule from a subtask to the same subtask is accepted and becomes current.
    modal.drivers.push_back(onForm<TfedMeta>([this](TfedMeta *f) {
        EXPECT_EQ(f->numberBox()->text(), "....");
        const QStringList subtasks{"Анализы=" + n(second), "Первичный осмотр=" + n(first)};
        EXPECT_EQ(entries(f->sourceList()), subtasks);
        EXPECT_EQ(entries(f->targetList()), subtasks);
        EXPECT_EQ(f->sourceList()->currentIndex(), 0);
        EXPECT_EQ(f->targetList()->currentIndex(), 0);
        EXPECT_EQ(f->focusWidget(), f->sourceList());
        f->saveButton()->click();
    }));
    form->metaPanel()->addRecord();
    const int added = rows("SELECT MAX(META_ID) FROM TMETA").value(0).toInt();
    EXPECT_EQ(rows("SELECT OLDSUBTASK_ID, SUBTASK_ID, TASK_ID FROM TMETA WHERE META_ID=" + n(added)),
              QStringList{tsv(n(second), n(second), n(taskId))});
    EXPECT_EQ(form->metaGrid()->oid(), added) << "the last row";
    EXPECT_EQ(form->pane()->lines().value(0), "Метаправило № " + n(added));

    // Changing the first opens on its stored subtasks and stays on it.
    form->metaGrid()->first();
    modal.drivers.push_back(onForm<TfedMeta>([this](TfedMeta *f) {
        EXPECT_EQ(f->numberBox()->text(), n(m1));
        EXPECT_EQ(f->sourceList()->currentText(), "Первичный осмотр");
        EXPECT_EQ(f->targetList()->currentText(), "Анализы");
        pick(f->targetList(), "Первичный осмотр");
        f->saveButton()->click();
    }));
    form->metaPanel()->changeRecord();
    EXPECT_EQ(form->metaGrid()->oid(), m1);
    EXPECT_EQ(form->metaGrid()->text("ONAME"), "Первичный осмотр");
    // Cancelled: nothing written.
    form->metaPanel()->changeRecord();
    EXPECT_EQ(modal.opened, (QStringList{"Ввод нового метаправила", "Редактирование метаправила",
                                         "Редактирование метаправила"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TMETA"), QStringList{"3"});

    // Deleting asks; No keeps the metarule, Yes takes it with its conditions.
    form->metaPanel()->deleteRecord();
    EXPECT_EQ(prompts.last(), "Вы уверены, что нужно удалить запись?\nМетаправило № " + n(m1) +
                                  ": из подзадачи \"Первичный осмотр\" на подзадачу \"Первичный осмотр\"\n"
                                  "Вместе с метаправилом удаляются его условия: 3");
    EXPECT_EQ(form->metaGrid()->rowCount(), 3);
    prompts.answers = {true};
    form->metaPanel()->deleteRecord();
    EXPECT_EQ(form->metaGrid()->rowCount(), 2);
    EXPECT_EQ(form->metaGrid()->oid(), m2) << "the first metarule becomes current";
    EXPECT_TRUE(rows("SELECT COND_ID FROM TCONDITION WHERE META_ID=" + n(m1)).isEmpty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION"), QStringList{"1"}) << "the rule's condition stays";
}

// The conditions go first, and the two statements stand or fall together.
TEST_F(MetaList, DeletingAMetaruleTakesItsConditionsFirstInOneTransaction)
{
    ScriptedPrompts prompts;
    // The database refuses to delete a metarule whose conditions are still there.
    refuseRows("conditions_first", "TMETA", "DELETE", "EXISTS (SELECT 1 FROM TCONDITION WHERE META_ID=OLD.META_ID)",
               "conditions left");
    {
        auto form = openList();
        prompts.answers = {true};
        form->metaPanel()->deleteAction()->trigger();
        EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
        EXPECT_EQ(metarules().size(), 1);
    }
    // A metarule the database will not delete keeps its conditions.
    allowRowsAgain("conditions_first", "TMETA");
    refuseRows("never", "TMETA", "DELETE", "1=1", "kept");
    auto form = openList();
    const QStringList before = rows("SELECT COND_ID FROM TCONDITION ORDER BY COND_ID");
    prompts.said.clear();
    prompts.answers = {true};
    form->metaPanel()->deleteAction()->trigger();
    EXPECT_EQ(prompts.texts(Kind::Error).size(), 1);
    EXPECT_EQ(rows("SELECT COND_ID FROM TCONDITION ORDER BY COND_ID"), before);
    EXPECT_EQ(form->metaGrid()->rowCount(), 1);
}

TEST_F(MetaList, ConditionCommandsStayOnTheMetarule)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    auto form = openList();
    form->conditionPanel()->sortBy(1);
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        pick(f->factList(), "Температура");
        pick(f->relationList(), "Меньше");
        f->actionField()->setText("36");
        f->saveButton()->click();
    }));
    form->conditionPanel()->addRecord();
    EXPECT_EQ(form->metaGrid()->oid(), m1);
    EXPECT_EQ(conditionRowsOf(m1).size(), 4);
    // Read again in the default order, by entity name; the new one is in the text.
    EXPECT_TRUE(form->conditionPanel()->listSql().endsWith(" ORDER BY OFNAME COLLATE RUSSIAN"));
    EXPECT_EQ(form->conditionGrid()->rowCount(), 4);
    EXPECT_TRUE(form->pane()->lines().contains("   Меньше"));

    // Changing the current condition: the editor says so with the metarule's number.
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        pick(f->relationList(), "Не принимает");
        f->saveButton()->click();
    }));
    form->conditionGrid()->first();
    form->conditionPanel()->changeRecord();
    EXPECT_EQ(prompts.last(), "Изменено условие правила № " + n(m1));
    EXPECT_EQ(rows("SELECT NOTEQUAL FROM TCONDITION WHERE COND_ID=" + n(mc1)), QStringList{"5"});
    EXPECT_EQ(form->pane()->lines().value(10), "   Не равно");

    // Deleting one asks, and only that one goes.
    prompts.answers = {true};
    form->conditionGrid()->first();
    form->conditionPanel()->deleteRecord();
    EXPECT_EQ(form->conditionGrid()->rowCount(), 3);
    EXPECT_TRUE(rows("SELECT COND_ID FROM TCONDITION WHERE COND_ID=" + n(mc1)).isEmpty());
    EXPECT_EQ(modal.opened, (QStringList{"Ввод нового условия для метаправила " + n(m1),
                                         "Редактирование условия для метаправила " + n(m1)}));
}

TEST_F(MetaList, ClosingAlwaysRebuildsTheNetwork)
{
    ScriptedPrompts prompts;
    TDataModule1::instance().FreshGraph(taskId);
    const QStringList built = network();
    ASSERT_FALSE(built.isEmpty());
    // A stale row is thrown away even though nothing was changed in the list.
    insert("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) VALUES (99, 0, 1, 1, " +
           n(taskId) + ", 0, 'F', 0)");
    openList()->okButton()->click();
    EXPECT_EQ(network(), built);
    // Esc or the close box rebuild as well; without a goal nothing is said, and the rows are
    // those the data module builds for a task without a goal.
    kb::execSql("UPDATE TFACT SET GOAL=0");
    TDataModule1::instance().FreshGraph(taskId);
    const QStringList withoutGoal = network();
    insert("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) VALUES (99, 0, 1, 1, " +
           n(taskId) + ", 0, 'F', 0)");
    openList()->reject();
    EXPECT_EQ(network(), withoutGoal);
    EXPECT_TRUE(prompts.said.isEmpty());
}

// --- The metarule editor --------------------------------------------------------------------

TEST_F(MetaList, EditorRefusesWhatItCannotWrite)
{
    ScriptedPrompts prompts;
    // A task without subtasks: a clear message, nothing written, the form stays open.
    const int bare = task(topic("Пустая"), "Без подзадач");
    {
        TfedMeta form(nullptr, {bare, "Без подзадач"}, records::EditMode::Adding, 0, 0, 0);
        form.show();
        EXPECT_EQ(form.sourceList()->count(), 0);
        form.saveButton()->click();
        EXPECT_EQ(prompts.texts(Kind::Warning),
                  QStringList{"В текущей задаче нет подзадач, а метаправило переходит от одной подзадачи к другой. "
                              "Сначала введите подзадачи задачи."});
        EXPECT_TRUE(form.isVisible());
    }
    // A stored subtask missing from the list is not replaced by the first one unseen.
    prompts.said.clear();
    const QStringList before = metarules();
    TfedMeta form(nullptr, ctx, records::EditMode::Changing, m1, 999, first);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Редактирование метаправила");
    EXPECT_EQ(form.targetList()->currentIndex(), -1);
    EXPECT_EQ(form.sourceList()->currentText(), "Первичный осмотр");
    form.saveButton()->click();
    EXPECT_EQ(prompts.texts(Kind::Warning), QStringList{"Не выбрана подзадача. Выберите её в списке \"перейти на подзадачу\"."});
    EXPECT_EQ(metarules(), before);
    EXPECT_TRUE(form.isVisible());
}

// --- The main window ------------------------------------------------------------------------

TEST_F(MetaList, MainWindowOpensTheMetarules)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    TForm1 w;
    w.show();
    w.selectTaskById(taskId, "Ангина");
    ASSERT_TRUE(w.action(app::Command::Meta)->isEnabled());
    EXPECT_EQ(w.action(app::Command::Meta)->text(), "&Метаправила");
    const QStringList built = network();
    kb::execSql("DELETE FROM TREB");
    modal.drivers.push_back(onForm<TfrmMeta>([this](TfrmMeta *list) {
        EXPECT_EQ(list->metaGrid()->rowCount(), 2);
        EXPECT_EQ(list->metaGrid()->oid(), m1);
        list->okButton()->click();
    }));
    w.action(app::Command::Meta)->trigger();
    EXPECT_EQ(modal.opened, QStringList{"Метаправила"});
    EXPECT_EQ(network(), built) << "rebuilt on closing";
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- How the forms look ---------------------------------------------------------------------

// The list with a long subtask name and the editor, saved as pictures in the test directory
// for a look by eye.
TEST_F(MetaList, FormsLook)
{
    ScriptedPrompts prompts;
    const int longSubtask = subtask(taskId, "Уточнение диагноза по результатам лабораторных анализов крови", 3);
    meta(taskId, longSubtask, first);
    {
        auto form = openList();
        EXPECT_TRUE(form->grab().save(shotPath("meta")));
    }
    TfedMeta form(nullptr, ctx, records::EditMode::Changing, m1, second, first);
    form.show();
    EXPECT_LE(form.width(), 700) << "a long name does not widen the editor";
    EXPECT_TRUE(form.grab().save(shotPath("edmeta")));
}
