// Writing rules: the conclusion editor, the condition editor (rules and metarules), the
// function master, deleting a rule with its conditions, the rule list and the one-rule
// conditions form, each driven offscreen with scripted answers and scripted modal forms.

#include "TestKb.h"
#include "TestWidgets.h"

#include "dbengine/Copy.h"

#include "app/Commands.h"
#include "app/MainMenu.h"

#include "editors/ActionField.h"
#include "editors/MasterFunc.h"
#include "editors/Rules.h"
#include "editors/EdCondPop.h"
#include "ui/RecordPanel.h"
#include "ui/DetailPane.h"
#include "ui/RecordGrid.h"
#include "ui/Workbench.h"
#include "editors/edCond.h"
#include "editors/edRule.h"
#include "editors/EdFact.h"
#include "editors/EdMeta.h"
#include "editors/EdSubtask.h"
#include "editors/EdTopic.h"
#include "editors/edTask.h"
#include "editors/edValue.h"
#include "engine/Expression.h"
#include "kb/Sql.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace testing_kb;
using ui::ScriptedPrompts;
using Kind = ui::ScriptedPrompts::Kind;

namespace {

// The entries of a drop-down list as "text=number".
QStringList entries(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i) + "=" + list->itemData(i).toString();
    return out;
}

// The user picks an entry of a drop-down list.
void pick(QComboBox *list, const QString &text)
{
    const int i = list->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
}

void focusInOut(QWidget *w)
{
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w, &in);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w, &out);
}

// Fields as one tab-separated row.
template <typename... T>
QString tsv(const T &...fields)
{
    return QStringList{QString(fields)...}.join('\t');
}

// Where screenshots of the forms go: the directory named by ZELMORA_SHOTS (to compare two
// builds by eye), else the build's test directory.
QString shotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("ZELMORA_SHOTS");
    return (dir.isEmpty() ? QDir::currentPath() : dir) + "/shot_" + name + ".png";
}

}  // namespace

// A task with two subtasks and entities of every kind: a symbolic goal with values, a numeric
// entity, a symbolic entity without values, an entity of a type no editor knows, and an
// entity with a very long name.
class RulesKb : public KbTest {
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
        cold = value(diagnosis, "Простуда");
        temperature = fact(taskId, "Температура", "t", "N");
        cough = fact(taskId, "Кашель", "cough", "C");
        coughYes = value(cough, "Есть");
        coughNo = value(cough, "Нет");
        empty = fact(taskId, "Без значений", "e", "C");
        odd = fact(taskId, "Странная", "odd", "X");
    }
    QStringList conditionRows(const QString &where)
    {
        return rows("SELECT FACT_ID, VALUE_ID, BOOL, RULE_ID, META_ID, META, NOTEQUAL, ACTION FROM TCONDITION WHERE " +
                    where + " ORDER BY COND_ID");
    }
    QStringList ruleRow(int ruleId)
    {
        return rows("SELECT FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, RULE_SOURCE, ACTION FROM TRULE WHERE RULE_ID=" +
                    QString::number(ruleId));
    }
    static QString n(qint64 v) { return QString::number(v); }

    int taskId = 0;
    editors::TaskContext ctx;
    int first = 0, second = 0, diagnosis = 0, flu = 0, cold = 0, temperature = 0, cough = 0, coughYes = 0,
        coughNo = 0, empty = 0, odd = 0;
};

// --- The condition editor -------------------------------------------------------------------

TEST_F(RulesKb, ConditionEditorWritesRuleAndMetaruleConditions)
{
    ScriptedPrompts prompts;
    const int r = rule(taskId, first, diagnosis, flu, 80);
    const int m = meta(taskId, first, second);
    struct Case {
        const char *what;
        bool metarule;
        const char *entity;
        const char *relation;
        const char *value;   // chosen value, or typed action for a numeric entity
        QString caption;
        QString row;         // FACT_ID VALUE_ID BOOL RULE_ID META_ID META NOTEQUAL ACTION
    };
    const Case cases[] = {
        {"symbolic, does not take, of a rule", false, "Кашель", "Не принимает", "Нет",
         "Ввод нового условия для правила " + n(r),
         QStringList{n(cough), n(coughNo), "F", n(r), "-1", "F", "5", ""}.join('\t')},
        {"numeric, greater or equal, of a metarule", true, "Температура", "Больше или равно", "10",
         "Ввод нового условия для метаправила " + n(m),
         QStringList{n(temperature), "-1", "F", "-1", n(m), "T", "3", "10"}.join('\t')},
    };
    for (const Case &c : cases) {
        kb::execSql("DELETE FROM TCONDITION");
        TfedCond form(nullptr, ctx, records::EditMode::Adding, c.metarule ? m : r, 0, c.metarule);
        form.show();
        EXPECT_EQ(form.windowTitle(), c.caption) << c.what;
        pick(form.factList(), c.entity);
        pick(form.relationList(), c.relation);
        if (form.type() == "C")
            pick(form.valueList(), c.value);
        else
            form.actionField()->setText(c.value);
        form.saveButton()->click();
        EXPECT_FALSE(form.isVisible()) << c.what;
        EXPECT_EQ(conditionRows("1=1"), QStringList{c.row}) << c.what;
    }
    EXPECT_TRUE(prompts.said.isEmpty()) << "a new condition is written without a message: "
                                        << prompts.texts().join('|').toStdString();
}

TEST_F(RulesKb, ConditionEditorOffersTheRelationsOfEachType)
{
    ScriptedPrompts prompts;
    TfedCond form(nullptr, ctx, records::EditMode::Adding, 1, 0, false);
    form.show();
    EXPECT_EQ(form.factList()->currentText(), "Без значений") << "the first entity by name";
    pick(form.factList(), "Кашель");
    EXPECT_EQ(entries(form.relationList()), (QStringList{"Принимает=2", "Не принимает=5"}));
    EXPECT_EQ(entries(form.valueList()), (QStringList{"Есть=" + n(coughYes), "Нет=" + n(coughNo)}));
    EXPECT_FALSE(form.valueList()->isHidden());
    EXPECT_TRUE(form.actionField()->isHidden());
    pick(form.factList(), "Температура");
    EXPECT_EQ(entries(form.relationList()),
              (QStringList{"Равно=2", "Больше=1", "Меньше=4", "Больше или равно=3", "Меньше или равно=6", "Не равно=5"}));
    EXPECT_TRUE(form.valueList()->isHidden());
    EXPECT_FALSE(form.actionField()->isHidden());
    EXPECT_FALSE(form.actionField()->functionButton()->isHidden());
    EXPECT_EQ(form.relationList()->currentText(), "Равно");
}

TEST_F(RulesKb, ConditionEditorChangesAStoredCondition)
{
    ScriptedPrompts prompts;
    const int r = rule(taskId, first, diagnosis, flu, 80);
    const int m = meta(taskId, first, second);
    const int numeric = condition(r, temperature, -1, 6, "37,5");
    const int ofMeta = condition(-1, cough, coughYes, 2, {}, m);

    // A numeric condition stored with code 6 opens with its relation and its action.
    {
        TfedCond form(nullptr, ctx, records::EditMode::Changing, r, numeric, false);
        form.show();
        EXPECT_EQ(form.windowTitle(), "Редактирование условия для правила " + n(r));
        EXPECT_EQ(form.factList()->currentText(), "Температура");
        EXPECT_EQ(form.relationList()->currentText(), "Меньше или равно");
        EXPECT_EQ(form.actionField()->text(), "37,5");
        pick(form.relationList(), "Больше");
        form.actionField()->setText("38");
        form.saveButton()->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(prompts.last(), "Изменено условие правила № " + n(r));
        EXPECT_EQ(conditionRows("COND_ID=" + n(numeric)),
                  QStringList{tsv(n(temperature), "-1", "F", n(r), "-1", "F", "1", "38")});
    }
    // A metarule's condition: the same message with the metarule's number.
    {
        TfedCond form(nullptr, ctx, records::EditMode::Changing, m, ofMeta, true);
        form.show();
        EXPECT_EQ(form.windowTitle(), "Редактирование условия для метаправила " + n(m));
        EXPECT_EQ(form.valueList()->currentText(), "Есть");
        pick(form.relationList(), "Не принимает");
        form.saveButton()->click();
        EXPECT_EQ(prompts.last(), "Изменено условие правила № " + n(m));
        EXPECT_EQ(conditionRows("COND_ID=" + n(ofMeta)),
                  QStringList{tsv(n(cough), n(coughYes), "F", "-1", n(m), "T", "5", "")});
    }
    // Another symbolic entity chosen while changing: no value is preselected, and saving
    // says so instead of writing a condition without a value.
    {
        prompts.said.clear();
        TfedCond form(nullptr, ctx, records::EditMode::Changing, m, ofMeta, true);
        form.show();
        pick(form.factList(), "Диагноз");
        EXPECT_EQ(form.valueList()->currentIndex(), -1);
        form.saveButton()->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(prompts.last().contains("Не выбрано значение сущности \"Диагноз\"")) << prompts.last().toStdString();
        EXPECT_EQ(conditionRows("COND_ID=" + n(ofMeta)),
                  QStringList{tsv(n(cough), n(coughYes), "F", "-1", n(m), "T", "5", "")});
        pick(form.valueList(), "Простуда");
        form.saveButton()->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(conditionRows("COND_ID=" + n(ofMeta)),
                  QStringList{tsv(n(diagnosis), n(cold), "F", "-1", n(m), "T", "2", "")});
    }
}

TEST_F(RulesKb, ConditionEditorRefusesWhatCannotBeWritten)
{
    const int r = rule(taskId, first, diagnosis, flu, 80);
    struct Case {
        const char *what;
        std::function<void(TfedCond &)> play;
        QString said;      // the start of the last message
        bool saveEnabled;  // after playing
    };
    const Case cases[] = {
        {"an entity of an unknown type", [](TfedCond &f) { pick(f.factList(), "Странная"); },
         "У сущности \"Странная\" неизвестный тип данных \"X\"", false},
        {"a symbolic entity without values",
         [](TfedCond &f) {
             pick(f.factList(), "Без значений");
             f.saveButton()->click();
         },
         "У сущности \"Без значений\" нет допустимых значений", true},
        {"an action the engine cannot read, corrected",
         [](TfedCond &f) {
             pick(f.factList(), "Температура");
             f.actionField()->setText("[diag] + 1");
             f.saveButton()->click();
         },
         "Машина вывода не сможет вычислить действие \"[diag] + 1\"", true},
    };
    for (const Case &c : cases) {
        ScriptedPrompts prompts;  // the question is answered No: correct the action
        TfedCond form(nullptr, ctx, records::EditMode::Adding, r, 0, false);
        form.show();
        c.play(form);
        EXPECT_TRUE(prompts.last().startsWith(c.said)) << c.what << ": " << prompts.last().toStdString();
        EXPECT_EQ(form.saveButton()->isEnabled(), c.saveEnabled) << c.what;
        EXPECT_TRUE(form.isVisible()) << c.what;
        EXPECT_TRUE(conditionRows("1=1").isEmpty()) << c.what;
    }
    // The action kept after "correct it", written when the user saves it anyway.
    ScriptedPrompts prompts;
    prompts.answers = {false, true};
    TfedCond form(nullptr, ctx, records::EditMode::Adding, r, 0, false);
    form.show();
    pick(form.factList(), "Температура");
    form.actionField()->setText("СЛОЖЕНИЕ(1; ");
    form.saveButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.actionField()->text(), "СЛОЖЕНИЕ(1; ");
    EXPECT_TRUE(prompts.last().contains("позиция")) << prompts.last().toStdString();
    form.saveButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(conditionRows("1=1"),
              QStringList{tsv(n(temperature), "-1", "F", n(r), "-1", "F", "2", "СЛОЖЕНИЕ(1; ")});

    // A task without entities: said at once, nothing to save.
    ScriptedPrompts none;
    TfedCond empty(nullptr, {task(topic("Пусто"), "Пустая"), "Пустая"}, records::EditMode::Adding, r, 0, false);
    empty.show();
    EXPECT_EQ(none.last(), "В текущей задаче нет сущностей. Сначала введите сущности задачи.");
    EXPECT_FALSE(empty.saveButton()->isEnabled());
}

// --- The conclusion editor ------------------------------------------------------------------

TEST_F(RulesKb, NewRuleIsWrittenAndItsNumberSaid)
{
    ScriptedPrompts prompts;
    // A rule of another task with a high number: the number said is the table's largest.
    kb::execSql("INSERT INTO TRULE (RULE_ID, FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, RULE_SOURCE, ACTION) "
                "VALUES (40, 1, -1, 999, 1, 1, '', '')");
    // A server's key generator is moved past keys written by hand, as an import does.
    if (testing_kb::onPostgres())
        dbengine::advanceKeySequences(kb::defaultDb());
    TfedRule form(nullptr, ctx, records::EditMode::Adding, 0);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Ввод утверждения нового правила");
    EXPECT_EQ(form.numberBox()->text(), ".....");
    EXPECT_EQ(form.trustBox()->displayText().trimmed(), "100");
    EXPECT_EQ(entries(form.subtaskList()), (QStringList{"Анализы=" + n(second), "Первичный осмотр=" + n(first)}));
    EXPECT_EQ(form.factList()->currentText(), "Без значений") << "the first entity, not a selected one";
    EXPECT_TRUE(form.saveButton()->isEnabled()) << "a symbolic entity without values may be concluded";
    pick(form.factList(), "Диагноз");
    EXPECT_EQ(form.valueList()->currentText(), "Грипп");
    pick(form.valueList(), "Простуда");
    pick(form.subtaskList(), "Первичный осмотр");
    form.trustBox()->setText("75");
    form.sourceBox()->setText("Учебник");
    form.saveButton()->click();
    EXPECT_FALSE(form.isVisible());
    const QString max = rows("SELECT MAX(RULE_ID) FROM TRULE").value(0);
    EXPECT_EQ(prompts.texts(), QStringList{"Записано утверждение для нового правила под № " + max});
    EXPECT_EQ(ruleRow(max.toInt()),
              QStringList{tsv(n(diagnosis), n(cold), n(taskId), "75", n(first), "Учебник", "")});

    // A numeric conclusion: its action, VALUE_ID -1.
    TfedRule numeric(nullptr, ctx, records::EditMode::Adding, 0);
    numeric.show();
    pick(numeric.factList(), "Диагноз");
    pick(numeric.factList(), "Температура");
    EXPECT_TRUE(numeric.valueList()->isHidden());
    EXPECT_FALSE(numeric.actionField()->isHidden());
    numeric.actionField()->setText("[t] + 1");
    numeric.saveButton()->click();
    const QString last = rows("SELECT MAX(RULE_ID) FROM TRULE").value(0);
    EXPECT_EQ(ruleRow(last.toInt()),
              QStringList{tsv(n(temperature), "-1", n(taskId), "100", n(second), "", "[t] + 1")})
        << "no value of the entity chosen before goes with a numeric conclusion";
}

TEST_F(RulesKb, CertaintyField)
{
    struct Case {
        const char *typed;
        QString said;   // on leaving the field
        QString shown;  // the field afterwards
        bool written;
    };
    const Case cases[] = {
        {"101", "Достоверность не может быть больше 100", "100", true},
        {"100", "", "100", true},
        {"0", "", "0", true},
        {"", "", "", false},
    };
    for (const Case &c : cases) {
        ScriptedPrompts prompts;
        kb::execSql("DELETE FROM TRULE");
        TfedRule form(nullptr, ctx, records::EditMode::Adding, 0);
        form.show();
        pick(form.factList(), "Диагноз");
        form.trustBox()->setText(c.typed);
        focusInOut(form.trustBox());
        EXPECT_EQ(prompts.last(), c.said) << c.typed;
        EXPECT_EQ(form.trustBox()->displayText().trimmed(), c.shown) << c.typed;
        prompts.said.clear();
        form.saveButton()->click();
        EXPECT_EQ(rows("SELECT TRUST FROM TRULE"), c.written ? QStringList{c.shown} : QStringList{}) << c.typed;
        EXPECT_EQ(form.isVisible(), !c.written) << c.typed;
        if (!c.written) {
            EXPECT_EQ(prompts.texts(Kind::Error).size(), 1) << c.typed;
            EXPECT_TRUE(prompts.last().contains("Коэффициент доверия (КД)")) << prompts.last().toStdString();
        }
    }
}

TEST_F(RulesKb, ChangingAConclusion)
{
    ScriptedPrompts prompts;
    const int symbolic = rule(taskId, second, diagnosis, flu, 60);
    kb::execSql("UPDATE TRULE SET RULE_SOURCE='Справочник' WHERE RULE_ID=" + n(symbolic));
    const int numeric = rule(taskId, first, temperature, -1, 90, "38");
    const int withoutValues = rule(taskId, first, empty, -1, 50);

    // Saving without touching the source keeps it; the hidden action becomes one blank.
    {
        TfedRule form(nullptr, ctx, records::EditMode::Changing, symbolic);
        form.show();
        EXPECT_EQ(form.windowTitle(), "Редактирование утверждения");
        EXPECT_EQ(form.numberBox()->text(), n(symbolic));
        EXPECT_EQ(form.subtaskList()->currentText(), "Анализы");
        EXPECT_EQ(form.factList()->currentText(), "Диагноз");
        EXPECT_EQ(form.valueList()->currentText(), "Грипп");
        EXPECT_EQ(form.trustBox()->displayText().trimmed(), "60");
        EXPECT_EQ(form.sourceBox()->text(), "Справочник");
        EXPECT_TRUE(form.saveButton()->isEnabled());
        form.saveButton()->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(ruleRow(symbolic),
                  QStringList{tsv(n(diagnosis), n(flu), n(taskId), "60", n(second), "Справочник", " ")});
        EXPECT_TRUE(prompts.said.isEmpty()) << "no message after a change";
    }
    // A numeric rule shows its action and the "F" button.
    {
        TfedRule form(nullptr, ctx, records::EditMode::Changing, numeric);
        form.show();
        EXPECT_TRUE(form.valueList()->isHidden());
        EXPECT_EQ(form.actionField()->text(), "38");
        EXPECT_TRUE(form.saveButton()->isEnabled());
    }
    // A symbolic entity without values: closed to saving as opened; choosing such an entity
    // opens it, and the rule is written with VALUE_ID -1.
    {
        TfedRule form(nullptr, ctx, records::EditMode::Changing, withoutValues);
        form.show();
        EXPECT_FALSE(form.saveButton()->isEnabled());
        pick(form.factList(), "Без значений");
        EXPECT_TRUE(form.saveButton()->isEnabled());
        form.saveButton()->click();
        EXPECT_EQ(rows("SELECT VALUE_ID FROM TRULE WHERE RULE_ID=" + n(withoutValues)), QStringList{"-1"});
    }
    // Another symbolic entity: no value is preselected and saving says so.
    {
        TfedRule form(nullptr, ctx, records::EditMode::Changing, symbolic);
        form.show();
        pick(form.factList(), "Кашель");
        EXPECT_EQ(form.valueList()->currentIndex(), -1);
        form.saveButton()->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(prompts.last().startsWith("Не выбрано значение сущности \"Кашель\"")) << prompts.last().toStdString();
        EXPECT_EQ(rows("SELECT FACT_ID FROM TRULE WHERE RULE_ID=" + n(symbolic)), QStringList{n(diagnosis)});
    }
    // An entity of an unknown type is said and cannot be saved.
    {
        prompts.said.clear();
        TfedRule form(nullptr, ctx, records::EditMode::Changing, symbolic);
        form.show();
        pick(form.factList(), "Странная");
        EXPECT_FALSE(form.saveButton()->isEnabled());
        EXPECT_TRUE(prompts.last().startsWith("У сущности \"Странная\" неизвестный тип данных")) << prompts.last().toStdString();
    }
}

TEST_F(RulesKb, RuleEditorWithoutSubtasksOrEntities)
{
    struct Case {
        const char *what;
        bool withSubtask;
        QString said;
    };
    const Case cases[] = {
        {"no subtasks", false, "В текущей задаче нет подзадач, а правило принадлежит подзадаче. Сначала введите подзадачи задачи."},
        {"no entities", true, "В текущей задаче нет сущностей. Сначала введите сущности задачи."},
    };
    for (const Case &c : cases) {
        ScriptedPrompts prompts;
        const int t = task(topic(QString("Тема ") + c.what), c.what);
        if (c.withSubtask)
            subtask(t, "Единственная", 1);
        TfedRule form(nullptr, {t, c.what}, records::EditMode::Adding, 0);
        form.show();
        EXPECT_EQ(prompts.texts(), QStringList{c.said}) << c.what;
        EXPECT_FALSE(form.saveButton()->isEnabled()) << c.what;
    }
}

// --- The function master ----------------------------------------------------------------------

TEST_F(RulesKb, FunctionMasterListsAndInserts)
{
    ScriptedPrompts prompts;
    {
        TfMasterFunc master;
        master.show();
        EXPECT_EQ(master.windowTitle(), "Мастер функций");
        EXPECT_EQ(master.categoryList()->currentText(), "Математические");
        auto names = [&] {
            QStringList out;
            for (int i = 0; i < master.functionList()->count(); ++i)
                out << master.functionList()->item(i)->text();
            return out;
        };
        const QStringList math{"ВЫЧИТАНИЕ", "ДЕЛЕНИЕ", "СЛОЖЕНИЕ", "УМНОЖЕНИЕ"};
        EXPECT_EQ(names(), math);
        for (const QString &name : math)
            EXPECT_TRUE(engine::functionNames().contains(name)) << "the engine reads " << name.toStdString();
        master.categoryList()->setCurrentIndex(0);
        EXPECT_TRUE(names().isEmpty());
        master.categoryList()->setCurrentIndex(1);
        EXPECT_EQ(names(), math) << "refilled without duplicates";
        master.functionList()->setCurrentRow(1);
        EXPECT_TRUE(master.statusText()->text().startsWith("ДЕЛЕНИЕ(a; b)"));
    }
    // From the conclusion editor: "F", a double-click on ДЕЛЕНИЕ, the function at the cursor.
    ui::ScriptedModal modal;
    const int numeric = rule(taskId, first, temperature, -1, 90, "[t] * 2");
    TfedRule form(nullptr, ctx, records::EditMode::Changing, numeric);
    form.show();
    QLineEdit *action = form.actionField()->edit();
    action->setCursorPosition(4);  // after "[t] "
    modal.drivers.push_back(onForm<TfMasterFunc>([](TfMasterFunc *m) {
        QListWidget *list = m->functionList();
        emit list->itemActivated(list->item(1));
    }));
    form.actionField()->functionButton()->click();
    EXPECT_EQ(action->text(), "[t] ДЕЛЕНИЕ(; )* 2");
    EXPECT_EQ(action->cursorPosition(), 12) << "inside the parentheses";
    // Closed without a choice: the action stays as it was.
    modal.drivers.push_back([](QDialog *d) { d->reject(); });
    form.actionField()->functionButton()->click();
    EXPECT_EQ(action->text(), "[t] ДЕЛЕНИЕ(; )* 2");
    // The condition editor's "F" does the same.
    TfedCond cond(nullptr, ctx, records::EditMode::Adding, numeric, 0, false);
    cond.show();
    pick(cond.factList(), "Температура");
    modal.drivers.push_back(onForm<TfMasterFunc>([](TfMasterFunc *m) { m->choose(2); }));
    cond.actionField()->functionButton()->click();
    EXPECT_EQ(cond.actionField()->text(), "СЛОЖЕНИЕ(; )");
    EXPECT_EQ(modal.opened, (QStringList{"Мастер функций", "Мастер функций", "Мастер функций"}));
}

// --- The rule list ------------------------------------------------------------------------------

namespace {

// The titles with their designed widths: a column is as wide as designed unless its title needs
// more room in the font in use.
QStringList titles(ui::RecordGrid *grid)
{
    QStringList out;
    const QFontMetrics fm(grid->horizontalHeader()->font());
    for (int c = 0; c < grid->records()->columnCount(); ++c) {
        const QString title = grid->records()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int designed = grid->records()->columns()[c].width;
        const int expected = std::max(designed, fm.horizontalAdvance(title) + 12);
        out << title + "/" + (grid->columnWidth(c) == expected ? QString::number(designed) : QString::number(grid->columnWidth(c)));
    }
    return out;
}

}  // namespace

class RuleList : public RulesKb {
protected:
    void SetUp() override
    {
        RulesKb::SetUp();
        wb.taskId = taskId;
        wb.taskName = "Ангина";
        // Rule 1: flu when coughing and feverish (a symbolic and a numeric condition).
        r1 = rule(taskId, first, diagnosis, flu, 80);
        c1 = condition(r1, cough, coughYes, 2);
        c2 = condition(r1, temperature, -1, 6, "37");
        // Rule 2: a numeric conclusion without conditions.
        r2 = rule(taskId, second, temperature, -1, 90, "[t] + 1");
    }
    std::unique_ptr<TfrmRules> openList()
    {
        auto form = std::make_unique<TfrmRules>(nullptr, wb);
        form->show();
        return form;
    }
    QStringList network()
    {
        return rows("SELECT NVER, OBJ_ID, RULE_ID FROM TVER WHERE TASK_ID=" + n(taskId) + " ORDER BY NVER") +
               rows("SELECT VERFROM, VERTO FROM TREB WHERE TASK_ID=" + n(taskId) + " ORDER BY VERFROM, VERTO");
    }
    ui::Workbench wb;
    int r1 = 0, c1 = 0, c2 = 0, r2 = 0;
};

TEST_F(RuleList, GridsAndTheRuleAsText)
{
    ScriptedPrompts prompts;
    auto form = openList();
    EXPECT_EQ(form->windowTitle(), "Правила");
    EXPECT_EQ(titles(form->ruleGrid()),
              (QStringList{"Правило/51", "КД/37", "Сущность/153", "Значение/400", "Подзадача/150"}));
    EXPECT_EQ(titles(form->conditionGrid()).mid(0, 3), (QStringList{"Сущность/204", "Отношение/74", "Значение/400"}));
    // The numeric conclusion is listed with its action as the value.
    EXPECT_EQ(gridRows(form->ruleGrid()), (QStringList{tsv(n(r1), "80", "Диагноз", "Грипп", "Первичный осмотр"),
                                                       tsv(n(r2), "90", "Температура", "[t] + 1", "Анализы")}));
    // Both kinds of condition, by entity name; code 6 by its name.
    EXPECT_EQ(gridRows(form->conditionGrid()), (QStringList{tsv("Кашель", "Равно", "Есть", "Кашель?"),
                                                            tsv("Температура", "Меньше или равно", "37", "Температура?")}));
    EXPECT_EQ(form->pane()->lines(),
              (QStringList{"Правило № " + n(r1), "Подзадача : Первичный осмотр", "", "  \"Диагноз\"",
                           "принимает значение:", "  \"Грипп\"", "КД = \"80\"", "", "если", "     \"Кашель\"",
                           "     (Кашель?)", "     Равно", "     \"Есть\"", "и", "     \"Температура\"",
                           "     (Температура?)", "     Меньше или равно", "     \"37\""}));
    QList<bool> bold;
    for (const kb::ReportLine &line : form->pane()->report().lines())
        bold << line.bold;
    EXPECT_EQ(bold.mid(0, 10), (QList<bool>{true, true, false, false, false, false, false, false, true, false}));
    EXPECT_TRUE(bold[13]) << "\"и\" is bold";

    // A rule without conditions: the text ends with "если".
    form->ruleGrid()->next();
    EXPECT_TRUE(form->conditionGrid()->isEmpty());
    EXPECT_EQ(form->pane()->lines().mid(6), (QStringList{"КД = \"90\"", "", "если"}));

    // A code outside the table shows "?" in the cell and in the text.
    kb::execSql("UPDATE TCONDITION SET NOTEQUAL=9 WHERE COND_ID=" + n(c1));
    form->ruleGrid()->first();
    EXPECT_EQ(gridRows(form->conditionGrid()).value(0), tsv("Кашель", "?", "Есть", "Кашель?"));
    EXPECT_EQ(form->pane()->lines().value(11), "     ?");
}

TEST_F(RuleList, CommandsShortcutsAndWhereTheyAre)
{
    ScriptedPrompts prompts;
    auto form = openList();
    struct Case {
        QAction *action;
        const char *text;
        const char *key;
        ui::RecordGrid *grid;
    };
    const Case cases[] = {
        {form->addRuleAction(), "Добавить утверждение", "Ctrl+I", form->ruleGrid()},
        {form->deleteRuleAction(), "Удалить утверждение", "Ctrl+D", form->ruleGrid()},
        {form->changeRuleAction(), "Изменить утверждение", "Ctrl+U", form->ruleGrid()},
        {form->addConditionAction(), "Добавить условие", "Ins", form->conditionGrid()},
        {form->deleteConditionAction(), "Удалить условие", "Del", form->conditionGrid()},
        {form->changeConditionAction(), "Изменить условие", "F4", form->conditionGrid()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.action->text(), c.text);
        EXPECT_EQ(c.action->shortcut(), QKeySequence(c.key)) << c.text;
        EXPECT_TRUE(c.grid->actions().contains(c.action)) << c.text << " in its grid's popup";
    }
    // The upper tool bar has no hints, the lower one has them.
    QStringList upper, lower;
    for (QAction *a : form->rulePanel()->toolBar()->actions())
        if (!a->isSeparator())
            upper << a->toolTip();
    for (QAction *a : form->conditionPanel()->toolBar()->actions())
        if (!a->isSeparator())
            lower << a->toolTip();
    EXPECT_EQ(upper, QStringList(7, QString()));
    EXPECT_EQ(lower, (QStringList{"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись",
                                  "Добавить запись", "Удалить запись", "Исправить запись"}));
}

// Each grid's keys act on that grid alone, where the focus is: Ctrl+D among the conditions
// never deletes the rule, Del among the rules never deletes a condition, and every deletion
// question names what will go.
TEST_F(RuleList, KeysActOnTheGridWithTheFocus)
{
    struct Case {
        const char *grid;         // where the focus is
        const char *key;
        QString said;             // the form opened or the question asked, empty for nothing
        QStringList remaining;    // rules and conditions afterwards (a question answered Yes)
    };
    const QStringList all{"rule " + n(r1), "rule " + n(r2), "cond " + n(c1), "cond " + n(c2)};
    const Case cases[] = {
        {"conditions", "Ctrl+I", "", all},
        {"conditions", "Ctrl+D", "", all},
        {"conditions", "Ctrl+U", "", all},
        {"rules", "Ins", "", all},
        {"rules", "Del", "", all},
        {"rules", "F4", "", all},
        {"rules", "Ctrl+I", "Ввод утверждения нового правила", all},
        {"rules", "Ctrl+U", "Редактирование утверждения", all},
        {"conditions", "Ins", "Ввод нового условия для правила " + n(r1), all},
        {"conditions", "F4", "Редактирование условия для правила " + n(r1), all},
        {"conditions", "Del", "Вы уверены, что нужно удалить запись?\nУсловие правила № " + n(r1) +
                                  ": \"Кашель\" Равно \"Есть\"",
         {"rule " + n(r1), "rule " + n(r2), "cond " + n(c2)}},
        {"rules", "Ctrl+D", "Вы уверены, что нужно удалить запись?\nПравило № " + n(r1) +
                                ": \"Диагноз\" принимает значение \"Грипп\"\nВместе с правилом удаляются его условия: 1",
         {"rule " + n(r2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.key);
        ScriptedPrompts prompts;
        prompts.answers = {true};
        ui::ScriptedModal modal;  // an editor that opens is cancelled
        auto form = openList();
        form->activateWindow();
        QApplication::processEvents();
        ui::RecordGrid *grid = QString(c.grid) == "rules" ? form->ruleGrid() : form->conditionGrid();
        ui::RecordGrid *other = grid == form->ruleGrid() ? form->conditionGrid() : form->ruleGrid();
        grid->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), grid);
        // The other grid's current row is shown pale: the user sees where a key acts.
        EXPECT_EQ(grid->palette().color(QPalette::Highlight), QApplication::palette().color(QPalette::Highlight));
        EXPECT_NE(other->palette().color(QPalette::Highlight), grid->palette().color(QPalette::Highlight));
        pressKey(grid, QKeySequence(c.key));
        const QStringList said = modal.opened + prompts.texts();
        EXPECT_EQ(said, c.said.isEmpty() ? QStringList{} : QStringList{c.said});
        EXPECT_EQ(rows("SELECT 'rule ' || RULE_ID FROM TRULE ORDER BY RULE_ID") +
                      rows("SELECT 'cond ' || COND_ID FROM TCONDITION ORDER BY COND_ID"),
                  c.remaining);
    }
}

// After an add or a change the list stands on that rule or condition, found by its number,
// also in an order chosen by a title click that puts it elsewhere than last.
TEST_F(RuleList, ListsReturnToTheRuleOrConditionAddedOrChanged)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    auto form = openList();
    form->sortRules(2);  // by entity: Диагноз, Температура
    modal.drivers.push_back(onForm<TfedRule>([](TfedRule *f) {
        pick(f->factList(), "Диагноз");
        f->saveButton()->click();
    }));
    form->addRuleClick();
    const int added = rows("SELECT MAX(RULE_ID) FROM TRULE").value(0).toInt();
    EXPECT_EQ(form->ruleGrid()->oid(), added) << "the new rule, not the last row";
    EXPECT_NE(form->ruleGrid()->currentRow(), form->ruleGrid()->rowCount() - 1);
    EXPECT_EQ(form->pane()->lines().value(0), "Правило № " + n(added));
    // Cancelled: the list stays on the rule.
    form->addRuleClick();
    EXPECT_EQ(form->ruleGrid()->oid(), added);

    // A condition added to the first rule becomes current, and stays current when changed to
    // another entity that sorts it elsewhere.
    form->ruleGrid()->locate("OID", r1);
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        pick(f->factList(), "Диагноз");
        f->saveButton()->click();
    }));
    form->addConditionClick();
    const int cond = rows("SELECT MAX(COND_ID) FROM TCONDITION").value(0).toInt();
    EXPECT_EQ(form->ruleGrid()->oid(), r1);
    EXPECT_EQ(form->conditionGrid()->text("COND_ID").toInt(), cond);
    EXPECT_EQ(form->conditionGrid()->currentRow(), 0) << "Диагноз sorts first";
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        pick(f->factList(), "Температура");
        f->actionField()->setText("40");
        f->saveButton()->click();
    }));
    form->changeConditionClick();
    EXPECT_EQ(form->conditionGrid()->text("COND_ID").toInt(), cond);
    EXPECT_EQ(form->conditionGrid()->text("MEAN"), "40");
}

TEST_F(RuleList, AddingChangingAndDeletingRules)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    auto form = openList();
    // A new numeric rule lands on its row, the last.
    modal.drivers.push_back(onForm<TfedRule>([](TfedRule *f) {
        pick(f->factList(), "Температура");
        f->actionField()->setText("36,6");
        f->saveButton()->click();
    }));
    form->addRuleClick();
    EXPECT_TRUE(wb.RulesChanged);
    const QString added = rows("SELECT MAX(RULE_ID) FROM TRULE").value(0);
    EXPECT_EQ(form->ruleGrid()->oid(), added.toInt());
    EXPECT_EQ(form->pane()->lines().value(0), "Правило № " + added);

    // Changing the first rule stays on it.
    form->ruleGrid()->first();
    modal.drivers.push_back(onForm<TfedRule>([](TfedRule *f) {
        f->trustBox()->setText("55");
        f->saveButton()->click();
    }));
    form->changeRuleClick();
    EXPECT_EQ(form->ruleGrid()->oid(), r1);
    EXPECT_EQ(form->ruleGrid()->text("OTRUST"), "55");

    // Deleting asks first; No keeps the rule, Yes takes it with its conditions.
    form->deleteRuleClick();
    EXPECT_EQ(prompts.last(), "Вы уверены, что нужно удалить запись?\nПравило № " + n(r1) +
                                  ": \"Диагноз\" принимает значение \"Грипп\"\n"
                                  "Вместе с правилом удаляются его условия: 2");
    EXPECT_EQ(form->ruleGrid()->rowCount(), 3);
    prompts.answers = {true};
    form->deleteRuleClick();
    EXPECT_EQ(form->ruleGrid()->rowCount(), 2);
    EXPECT_EQ(form->ruleGrid()->oid(), r2) << "the first rule becomes current";
    EXPECT_TRUE(rows("SELECT COND_ID FROM TCONDITION WHERE RULE_ID=" + n(r1)).isEmpty());
    EXPECT_EQ(modal.opened, (QStringList{"Ввод утверждения нового правила", "Редактирование утверждения"}));
}

TEST_F(RuleList, ConditionCommandsAndTheSortedLowerGrid)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    auto form = openList();
    // Adding a condition: the same rule, its conditions again by name.
    modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
        EXPECT_EQ(f->windowTitle().left(32), "Ввод нового условия для правила ");
        pick(f->factList(), "Диагноз");
        f->saveButton()->click();
    }));
    form->addConditionClick();
    EXPECT_TRUE(wb.RulesChanged);
    EXPECT_EQ(form->ruleGrid()->oid(), r1);
    EXPECT_EQ(form->conditionGrid()->rowCount(), 3);
    EXPECT_EQ(form->conditionGrid()->text("FACT_NAME"), "Диагноз");

    struct Case {
        const char *title;
        QStringList order;   // entity names in the grid
        int deleteRow;       // the row deleted afterwards
    };
    const Case cases[] = {
        {"Отношение", {"Кашель", "Диагноз", "Температура"}, 2},  // 2, 2, 6 (ties as the engine gives them)
        {"Значение", {"Диагноз", "Кашель"}, 0},                  // "Грипп", "Есть"
    };
    for (const Case &c : cases) {
        const int column = QStringList{"Сущность", "Отношение", "Значение", "Вопрос"}.indexOf(c.title);
        form->sortConditions(column);
        QStringList names;
        for (const QString &row : gridRows(form->conditionGrid()))
            names << row.section('\t', 0, 0);
        if (QString(c.title) == "Отношение") {
            EXPECT_EQ(names.size(), 3) << "both kinds of condition stay";
            EXPECT_EQ(names.last(), "Температура");
        } else {
            EXPECT_EQ(names, c.order) << c.title;
        }
        EXPECT_EQ(form->conditionGrid()->records()->highlightedColumn(), column);
        EXPECT_EQ(form->pane()->lines().count("и"), names.size() - 1) << "the text shows every condition";
        // Delete the chosen row: exactly that condition goes, the order stays.
        form->conditionGrid()->setCurrentRow(c.deleteRow);
        const QString gone = form->conditionGrid()->text("COND_ID");
        prompts.answers = {true};
        form->deleteConditionClick();
        EXPECT_TRUE(rows("SELECT COND_ID FROM TCONDITION WHERE COND_ID=" + gone).isEmpty()) << c.title;
        EXPECT_EQ(form->conditionGrid()->rowCount(), names.size() - 1) << c.title;
        EXPECT_EQ(form->conditionGrid()->records()->highlightedColumn(), column) << "the order lasts";
    }
    // Another rule restores the order by name and the plain titles.
    form->ruleGrid()->next();
    EXPECT_EQ(form->conditionGrid()->records()->highlightedColumn(), -1);

    // Sorting the upper grid by entity.
    form->sortRules(2);
    EXPECT_TRUE(form->listSql().endsWith(" ORDER BY ONAME COLLATE RUSSIAN"));
    EXPECT_EQ(form->ruleGrid()->text("ONAME"), "Диагноз");
}

TEST_F(RuleList, ClosingRebuildsTheNetworkOnlyAfterAChange)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    insert("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) VALUES (99, 0, 1, 1, " +
           n(taskId) + ", 0, 'F', 0)");
    const QStringList stale = network();
    {
        auto form = openList();
        form->okButton()->click();
    }
    EXPECT_EQ(network(), stale) << "nothing changed: the network rows stay";

    {
        auto form = openList();
        form->addRuleClick();  // cancelled, but the list counts it as a change
        form->reject();        // Esc
    }
    EXPECT_NE(network(), stale);
    EXPECT_EQ(rows("SELECT OBJ_ID FROM TVER WHERE NVER=1 AND TASK_ID=" + n(taskId)), QStringList{n(diagnosis)});
    EXPECT_TRUE(prompts.said.isEmpty());

    // A task without a goal: said, and its network rows are left empty.
    kb::execSql("UPDATE TFACT SET GOAL=0");
    {
        auto form = openList();
        form->okButton()->click();
    }
    EXPECT_EQ(prompts.texts(), QStringList{"Не определена определяемая сущность"});
    EXPECT_TRUE(network().isEmpty());
}

// --- The conditions of one rule -----------------------------------------------------------------

TEST_F(RuleList, OneRuleConditionsForm)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    const QStringList before = network();
    {
        TfedCondPop form(nullptr, wb, r1);
        form.show();
        EXPECT_EQ(form.windowTitle(), "Редактирование условий");
        EXPECT_EQ(form.panel()->caption()->text(), "При выполнении условий");
        EXPECT_EQ((QStringList{form.ruleBox()->text(), form.factBox()->text(), form.valueBox()->text(),
                               form.trustBox()->text()}),
                  (QStringList{n(r1), "Диагноз", "Грипп", "80"}));
        EXPECT_EQ(gridRows(form.grid()), (QStringList{tsv("Кашель", "Равно", "Есть", "Кашель?"),
                                                      tsv("Температура", "Меньше или равно", "37", "Температура?")}));
        EXPECT_EQ(form.addAction()->shortcut(), QKeySequence("Ins"));
        EXPECT_EQ(form.deleteAction()->shortcut(), QKeySequence("Del"));
        EXPECT_EQ(form.changeAction()->shortcut(), QKeySequence("F4"));

        // Sorted by value, the numeric condition is still there, and deleting takes the right row.
        form.sortBy(2);
        EXPECT_EQ(gridRows(form.grid()).value(0).section('\t', 0, 0), "Температура") << "\"37\" before \"Есть\"";
        form.grid()->setCurrentRow(1);
        prompts.answers = {true};
        form.deleteClick();
        EXPECT_EQ(rows("SELECT COND_ID FROM TCONDITION WHERE RULE_ID=" + n(r1)), QStringList{n(c2)});
        EXPECT_TRUE(wb.RuleConditionsChanged);

        // Adding goes to the last row; changing stays on the changed condition.
        modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
            pick(f->factList(), "Кашель");
            pick(f->valueList(), "Нет");
            f->saveButton()->click();
        }));
        form.addClick();
        EXPECT_EQ(form.grid()->rowCount(), 2);
        EXPECT_EQ(form.grid()->currentRow(), 1);
        form.grid()->setCurrentRow(0);
        const QString changed = form.grid()->text("COND_ID");
        modal.drivers.push_back(onForm<TfedCond>([](TfedCond *f) {
            EXPECT_TRUE(f->windowTitle().startsWith("Редактирование условия для правила "));
            f->saveButton()->click();
        }));
        form.changeClick();
        EXPECT_EQ(form.grid()->text("COND_ID"), changed);
        form.okButton()->click();
    }
    EXPECT_NE(network(), before) << "closed after a change: the network is rebuilt";

    // A rule that is not there: nothing is shown and nothing can be added.
    TfedCondPop missing(nullptr, wb, 9999);
    missing.show();
    EXPECT_TRUE(missing.ruleBox()->text().isEmpty());
    missing.addClick();
    missing.changeClick();
    EXPECT_EQ(modal.opened.size(), 2);

    // A numeric conclusion shows its action as the value.
    TfedCondPop numeric(nullptr, wb, r2);
    numeric.show();
    EXPECT_EQ(numeric.valueBox()->text(), "[t] + 1");
    EXPECT_TRUE(numeric.grid()->isEmpty());
}

TEST_F(RuleList, OneRuleFormLeavesTheNetworkWithoutAChange)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;  // each opening is closed at once, as with Esc
    insert("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) VALUES (99, 0, 1, 1, " +
           n(taskId) + ", 0, 'F', 0)");
    const QStringList stale = network();
    editors::EditRuleConditions(nullptr, wb, r1);
    EXPECT_EQ(network(), stale);
    // Without a goal nothing is said here, and the rows are thrown away.
    wb.RuleConditionsChanged = true;
    kb::execSql("UPDATE TFACT SET GOAL=0");
    editors::EditRuleConditions(nullptr, wb, r1);
    EXPECT_TRUE(network().isEmpty());
    EXPECT_TRUE(prompts.said.isEmpty());
}

// --- The main window ------------------------------------------------------------------------------

TEST_F(RuleList, MainWindowOpensTheRuleListAndRedrawsAfterIt)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    TForm1 w;
    w.show();
    w.selectTaskById(taskId, "Ангина");
    ASSERT_TRUE(w.action(app::Command::Rules)->isEnabled());
    modal.drivers.push_back([&prompts](QDialog *d) {
        auto *list = qobject_cast<TfrmRules *>(d);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ruleGrid()->rowCount(), 2);
        prompts.answers = {true};
        list->deleteRuleClick();
        list->okButton()->click();
    });
    w.action(app::Command::Rules)->trigger();
    EXPECT_EQ(modal.opened, QStringList{"Правила"});
    EXPECT_TRUE(w.state().RulesChanged) << "the flag lives in the workbench";
    EXPECT_TRUE(rows("SELECT RULE_ID FROM TRULE WHERE RULE_ID=" + n(r1)).isEmpty());
    const QString listing = w.rulesPane()->lines().join('\n');
    EXPECT_TRUE(listing.contains("Правило " + n(r2) + ",")) << "the listing was rebuilt";
    EXPECT_FALSE(listing.contains("Правило " + n(r1) + ","));
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- How the forms look ----------------------------------------------------------------------------

// Every form of this room with long entity names and a rule of ten conditions, saved as
// pictures in the test directory for a look by eye; the long names must not widen the editors.
TEST_F(RuleList, FormsWithLongNamesAndTenConditions)
{
    ScriptedPrompts prompts;
    const QString longName = "Длительность лихорадочного периода у пациента до обращения к врачу общей практики";
    const int longFact = fact(taskId, longName, "long", "C", 0, 0, 0, 0, longName + " — сколько дней?");
    const int longValue = value(longFact, "Более недели с ежедневными подъёмами температуры к вечеру");
    const int big = rule(taskId, first, longFact, longValue, 70);
    for (int i = 0; i < 10; ++i) {
        if (i % 2)
            condition(big, temperature, -1, 1 + i % 6, "СЛОЖЕНИЕ([t]; " + QString::number(i) + ")");
        else
            condition(big, i % 4 ? cough : longFact, i % 4 ? coughYes : longValue, i % 4 ? 5 : 2);
    }
    auto shoot = [](QWidget &w, const QString &name) {
        EXPECT_TRUE(w.grab().save(shotPath(name))) << name.toStdString();
    };
    {
        auto form = openList();
        form->ruleGrid()->locate("OID", big);
        EXPECT_EQ(form->conditionGrid()->rowCount(), 10);
        EXPECT_EQ(form->pane()->lines().count("и"), 9);
        shoot(*form, "rules");
    }
    {
        TfedCondPop form(nullptr, wb, big);
        form.show();
        shoot(form, "condpop");
    }
    {
        TfedRule form(nullptr, ctx, records::EditMode::Changing, big);
        form.show();
        EXPECT_LE(form.width(), 700) << "a long name does not widen the editor";
        EXPECT_EQ(form.factList()->toolTip(), longName) << "the whole name in the tool tip";
        shoot(form, "edrule");
        pick(form.factList(), "Температура");
        shoot(form, "edrule_numeric");
    }
    {
        TfedCond form(nullptr, ctx, records::EditMode::Adding, big, 0, false);
        form.show();
        pick(form.factList(), longName);
        EXPECT_LE(form.width(), 700);
        shoot(form, "edcond");
        pick(form.factList(), "Температура");
        shoot(form, "edcond_numeric");
    }
    {
        TfMasterFunc master;
        master.show();
        shoot(master, "masterfunc");
    }
}

// Every edit form saves from the keyboard: Ctrl+Enter from any field (a memo too), Enter from a
// one-line field, and the save button's access key shown in its caption. Enter in a memo types a
// new line and saves nothing.
TEST_F(RulesKb, EveryEditFormSavesFromTheKeyboard)
{
    ScriptedPrompts prompts;
    const int topicId = int(kb::scalarInteger("SELECT TOPIC_ID FROM TTASK WHERE TASK_ID=" + n(taskId)));
    const int r = rule(taskId, first, diagnosis, flu, 60);
    const int c = condition(r, cough, coughYes, 2);
    const int m = meta(taskId, first, second);
    condition(-1, cough, coughYes, 2, {}, m);
    struct Form {
        const char *what;
        std::function<ui::EditForm *()> make;
        std::function<QPlainTextEdit *(ui::EditForm *)> memo;  // null where the form has none
    };
    const Form forms[] = {
        {"topic", [&] { return new TfEdTopic(nullptr, records::EditMode::Changing, topicId); },
         [](ui::EditForm *f) { return static_cast<TfEdTopic *>(f)->memo(); }},
        {"task", [&] { return new TfEdTask(nullptr, records::EditMode::Changing, taskId); },
         [](ui::EditForm *f) { return static_cast<TfEdTask *>(f)->memo(); }},
        {"subtask", [&] { return new TfEdSubtask(nullptr, ctx, records::EditMode::Changing, first); },
         [](ui::EditForm *f) { return static_cast<TfEdSubtask *>(f)->memo(); }},
        {"entity", [&] { return new TfEdFact(nullptr, ctx, records::EditMode::Changing, cough); },
         [](ui::EditForm *f) { return static_cast<TfEdFact *>(f)->questionMemo(); }},
        {"value", [&] { return new TfedValue(nullptr, records::EditMode::Changing, coughYes, cough, "Кашель"); },
         [](ui::EditForm *f) { return static_cast<TfedValue *>(f)->memo(); }},
        {"rule", [&] { return new TfedRule(nullptr, ctx, records::EditMode::Changing, r); }, {}},
        {"condition", [&] { return new TfedCond(nullptr, ctx, records::EditMode::Changing, r, c, false); }, {}},
        {"metarule", [&] { return new TfedMeta(nullptr, ctx, records::EditMode::Changing, m, second, first); }, {}},
    };
    enum Key { CtrlEnter, Enter, AccessKey };
    for (const Form &f : forms)
        for (const Key key : {CtrlEnter, Enter, AccessKey}) {
            SCOPED_TRACE(std::string(f.what) + " key " + std::to_string(int(key)));
            std::unique_ptr<ui::EditForm> form(f.make());
            form->show();
            QApplication::processEvents();
            QWidget *field = form->focusWidget();
            ASSERT_NE(field, nullptr);
            ASSERT_EQ(qobject_cast<QPlainTextEdit *>(field), nullptr) << "opens in a one-line field";
            switch (key) {
            case CtrlEnter: {
                QPlainTextEdit *memo = f.memo ? f.memo(form.get()) : nullptr;
                QWidget *from = memo ? memo : field;
                from->setFocus();
                QTest::keyClick(from, Qt::Key_Return, Qt::ControlModifier);
                if (memo) {
                    EXPECT_FALSE(memo->toPlainText().endsWith('\n')) << "no new line typed";
                }
                break;
            }
            case Enter:
                QTest::keyClick(field, Qt::Key_Return);
                break;
            case AccessKey: {
                const QString caption = form->saveButton()->text();
                const int amp = int(caption.indexOf('&'));
                ASSERT_GE(amp, 0) << "the caption shows its access key: " << caption.toStdString();
                const QChar letter = caption.at(amp + 1).toUpper();
                auto *line = qobject_cast<QLineEdit *>(field);
                const QString typed = line ? line->text() : QString();
                // The key of a Cyrillic letter, as a Russian keyboard gives it.
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key(letter.unicode()), QString(letter.toLower()), Qt::AltModifier);
                // A button pressed by its access key shows itself pressed for a moment first.
                for (int i = 0; i < 40 && form->isVisible(); ++i)
                    QTest::qWait(50);
                if (line) {
                    EXPECT_EQ(line->text(), typed) << "the letter was not typed";
                }
                break;
            }
            }
            EXPECT_EQ(form->result(), QDialog::Accepted);
            EXPECT_FALSE(form->isVisible());
            // Saved as with the mouse: what a save tells (the condition form names its rule) is
            // said, and nothing is refused.
            EXPECT_TRUE(prompts.texts(ScriptedPrompts::Kind::Warning).isEmpty()) << prompts.texts().join(" | ").toStdString();
            EXPECT_TRUE(prompts.texts(ScriptedPrompts::Kind::Error).isEmpty()) << prompts.texts().join(" | ").toStdString();
            prompts.said.clear();
        }

    // Enter in a memo is a new line, not a save.
    TfEdTopic form(nullptr, records::EditMode::Changing, topicId);
    form.show();
    form.memo()->setFocus();
    const QString before = form.memo()->toPlainText();
    QTest::keyClick(form.memo(), Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.memo()->toPlainText().size(), before.size() + 1);
}
