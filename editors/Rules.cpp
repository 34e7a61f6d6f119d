/*
 * Builds the modal rule list for the workbench's current task. The upper panel holds the rules and
 * the lower panel the current rule's conditions; setMaster links them, so every move in the rules
 * re-reads the conditions. A detail pane on the right shows the rule as text, and FreshRichEdit
 * rebuilds it from the current rule row and every loaded condition row whenever the conditions'
 * current record changes. A command run in either panel sets the workbench's RulesChanged flag.
 * FormClose then rebuilds the task's network, or clears it and warns when the task has no goal
 * entity.
 */
#include "editors/Rules.h"

#include "editors/ConditionColumns.h"
#include "editors/TaskContext.h"
#include "editors/edCond.h"
#include "editors/edRule.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "records/Condition.h"
#include "records/Rule.h"
#include "records/RuleText.h"
#include "ui/Delegates.h"
#include "ui/DetailPane.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/RecordGrid.h"
#include "ui/RecordPanel.h"
#include "ui/WaitCursor.h"

#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TfrmRules::TfrmRules(QWidget *parent, ui::Workbench &workbench)
    : ui::RecordForm(parent, QStringLiteral("Rules")), workbench_(workbench)
{
    setObjectName(QStringLiteral("frmRules"));
    setWindowTitle(QStringLiteral("Правила"));

    auto *across = new QSplitter(Qt::Horizontal, this);
    auto *down = new QSplitter(Qt::Vertical, across);
    // Taken once, by value, so the editor lambdas below keep this copy for the life of the form.
    const editors::TaskContext task{workbench_.taskId, workbench_.taskName};

    // The rules, with the navigator and the rule commands, all without hints.
    rules_ = new ui::RecordPanel(down);
    rules_->setCaption(QStringLiteral("Заключение"));
    rules_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    rules_->setToolHints(false);
    const Qt::Alignment centred = Qt::AlignCenter;
    // These field names (OID, OTRUST, ONAME, OMEAN, OSNAME) are the ones FreshRichEdit reads back
    // from the current row, so renaming a column means changing both places.
    rules_->setColumns({{QStringLiteral("OID"), QStringLiteral("Правило"), 51, centred},
                        {QStringLiteral("OTRUST"), QStringLiteral("КД"), 37, centred},
                        {QStringLiteral("ONAME"), QStringLiteral("Сущность"), 153},
                        {QStringLiteral("OMEAN"), QStringLiteral("Значение"), 400},
                        {QStringLiteral("OSNAME"), QStringLiteral("Подзадача"), 150}},
                       true);
    rules_->grid()->setColumnDelegate(QStringLiteral("OID"), new ui::BoldDelegate(this));
    rules_->setStatement(records::ruleListSelect(workbench_.taskId), records::ruleListOrder(), records::kOrderBy);
    rules_->setMenuCaptions(QStringLiteral("Добавить утверждение"), QStringLiteral("Удалить утверждение"),
                            QStringLiteral("Изменить утверждение"));
    rules_->setEditor([this, task](records::EditMode mode, qint64 id) { editors::EditRule(this, task, mode, id); });
    // A new rule is the last; a changed one is found again by its number.
    rules_->setRepositioning(ui::Reposition::Last, ui::Reposition::SameOid, ui::Reposition::First);
    // The rule goes with its conditions, as everywhere a rule is deleted; the question says
    // which rule and how many conditions.
    rules_->setDeletion(ui::Deletion::of([this] { return ui::deletionQuestion(records::ruleDeletionText(rules_->oid())); },
                                         records::ruleRemoval()));

    // The conditions of the current rule, with the navigator and the condition commands,
    // all with hints.
    conditions_ = new ui::RecordPanel(down);
    conditions_->setCaption(QStringLiteral("Условия"));
    conditions_->grid()->setObjectName(QStringLiteral("DBGrid2"));
    // Conditions are keyed by COND_ID because the statement's other ids are not unique per row:
    // every row shares the same RULE_ID, and one entity can appear in several conditions.
    conditions_->setKeyField(QStringLiteral("COND_ID"));
    conditions_->setColumns(editors::conditionColumns(false), true);
    editors::showRelationNames(conditions_->grid());
    // A lambda, so the rule's oid is taken fresh at every read; ruleConditionsHead has no ORDER
    // BY, and the panel appends ruleConditionsOrder or the clicked title.
    conditions_->setStatement([this] { return records::ruleConditionsHead(rules_->oid()); },
                              records::ruleConditionsOrder(), records::kOrderBy);
    // Linking to the rule panel makes each move in the rules re-read this panel with the new
    // rule's oid.
    conditions_->setMaster(rules_);
    conditions_->setMenuCaptions(QStringLiteral("Добавить условие"), QStringLiteral("Удалить условие"),
                                 QStringLiteral("Изменить условие"));
    // Insert, Delete and F4 are bound to the condition commands of this panel only.
    conditions_->setShortcuts(QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F4));
    conditions_->setEditor([this, task](records::EditMode mode, qint64 id) {
        // rules_->oid() is read when the command runs, so the condition belongs to the rule
        // current at that moment; false marks a rule's condition, not a metarule's.
        editors::EditCondition(this, task, mode, rules_->oid(), id, false);
    });
    // Adding or changing a condition reads the rules again on the same rule, whose conditions
    // follow in their order by name; a deletion reads the conditions again in the order chosen.
    conditions_->setRepositioning(ui::Reposition::First, ui::Reposition::First, ui::Reposition::First);
    conditions_->setMasterRefresh(true, true, false);
    conditions_->setDeletion(ui::Deletion::of(
        [this] {
            // The question is built before deletion from the row still current: its entity name,
            // its NOTEQUAL relation code and its MEAN, which is either a value's text or an
            // expression.
            ui::RecordGrid *g = conditions_->grid();
            return ui::deletionQuestion(records::conditionDeletionText(false, rules_->oid(), g->text(QStringLiteral("FACT_NAME")),
                                                                       g->value(QStringLiteral("NOTEQUAL")),
                                                                       g->text(QStringLiteral("MEAN"))));
        },
        records::conditionRemoval()));

    // Every command may change the rules: the network is rebuilt when the list closes.
    for (ui::RecordPanel *panel : {rules_, conditions_})
        connect(panel, &ui::RecordPanel::commandRan, this, [this] { workbench_.RulesChanged = true; });
    // The text follows every reading of the conditions and every move in them (a move of the
    // rules reads them again).
    ui::connectGuarded(conditions_, &ui::RecordPanel::currentRecordChanged, this, [this] { FreshRichEdit(); });

    down->addWidget(rules_);
    down->addWidget(conditions_);
    down->setSizes({260, 200});
    pane_ = new ui::DetailPane(across);
    across->addWidget(down);
    across->addWidget(pane_);
    // Only the splitter's left side (the two grids) takes extra width when the window widens; the
    // pane keeps its size.
    across->setStretchFactor(0, 1);
    across->setSizes({540, 248});
    contentLayout()->addWidget(across, 1);

    resize(788, 534);
    setMinimumSize(564, 318);
}

ui::RecordGrid *TfrmRules::ruleGrid() const { return rules_->grid(); }
ui::RecordGrid *TfrmRules::conditionGrid() const { return conditions_->grid(); }
QAction *TfrmRules::addRuleAction() const { return rules_->addAction(); }
QAction *TfrmRules::deleteRuleAction() const { return rules_->deleteAction(); }
QAction *TfrmRules::changeRuleAction() const { return rules_->changeAction(); }
QAction *TfrmRules::addConditionAction() const { return conditions_->addAction(); }
QAction *TfrmRules::deleteConditionAction() const { return conditions_->deleteAction(); }
QAction *TfrmRules::changeConditionAction() const { return conditions_->changeAction(); }
QString TfrmRules::listSql() const { return rules_->listSql(); }

void TfrmRules::addRuleClick() { rules_->addRecord(); }
void TfrmRules::changeRuleClick() { rules_->changeRecord(); }
void TfrmRules::deleteRuleClick() { rules_->deleteRecord(); }
void TfrmRules::addConditionClick() { conditions_->addRecord(); }
void TfrmRules::changeConditionClick() { conditions_->changeRecord(); }
void TfrmRules::deleteConditionClick() { conditions_->deleteRecord(); }
void TfrmRules::sortRules(int column) { rules_->sortBy(column); }
void TfrmRules::sortConditions(int column) { conditions_->sortBy(column); }

void TfrmRules::FormShow()
{
    rules_->open();  // lands on the first rule: its conditions and text follow
    rules_->grid()->setFocus();
}

void TfrmRules::FormClose()
{
    rules_->close();
    conditions_->close();
    okButton()->setFocus();
    // The wait cursor object lives until FormClose returns, so it covers the network rebuild.
    ui::WaitCursor wait;
    // Nothing is rebuilt unless a command ran. RebuildRuleNetwork returns false only when the task
    // has no goal, and the warning then says the defined entity is not set.
    if (workbench_.RulesChanged && !editors::RebuildRuleNetwork(workbench_.taskId))
        ui::Prompts::instance().warning(this, QStringLiteral("Не определена определяемая сущность"));
}

// Fills a RuleTextData from the current rule row and every row of the conditions model, then
// replaces the pane's lines with the builder's report.
void TfrmRules::FreshRichEdit()
{
    ui::RecordGrid *rules = rules_->grid();
    const ui::RecordModel *conds = conditions_->grid()->records();
    records::RuleTextData rule;
    // OID and OTRUST are numeric fields, so they are formatted through kb::numberText rather than
    // taken as grid text.
    rule.number = kb::numberText(rules->value(QStringLiteral("OID")));
    rule.subtask = rules->text(QStringLiteral("OSNAME"));
    rule.fact = rules->text(QStringLiteral("ONAME"));
    rule.mean = rules->text(QStringLiteral("OMEAN"));
    rule.trust = kb::numberText(rules->value(QStringLiteral("OTRUST")));
    // While the conditions model is closed, for instance before its first read, the rule is
    // written without conditions and no row is read.
    if (conds->isOpen())
        for (int row = 0; row < conds->rowCount(); ++row)
            rule.conditions.push_back({conds->text(row, QStringLiteral("FACT_NAME")),
                                       conds->text(row, QStringLiteral("FACT_QUESTION")),
                                       conds->field(row, QStringLiteral("NOTEQUAL")),
                                       conds->text(row, QStringLiteral("MEAN"))});
    // A function-level static: it is built once, on the first call, from the form's words and is
    // then shared by every later call and every instance of the form.
    static const records::RuleTextBuilder builder(records::rulesFormWords());
    pane_->clearLines();
    const kb::Report text = builder.text(rule);
    for (const kb::ReportLine &line : text.lines())
        pane_->addLine(line);
}

namespace editors {

// A goal of 0 means the task has none. In that case the task's network tables are cleared and
// false is returned; otherwise FreshGraph builds the network for the task.
bool RebuildRuleNetwork(qint64 taskId)
{
    TDataModule1 &module = TDataModule1::instance();
    if (module.GoalOfTask(taskId) != 0) {
        module.FreshGraph(taskId);
        return true;
    }
    records::clearTaskNetwork(taskId);
    return false;
}

void ShowRuleList(QWidget *parent, ui::Workbench &workbench)
{
    // The form is a local object, destroyed as soon as the modal run returns.
    TfrmRules form(parent, workbench);
    ui::execModal(&form);
}

}  // namespace editors
