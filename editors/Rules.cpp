#include "editors/Rules.h"

#include "editors/RulePanels.h"
#include "editors/RuleRecords.h"
#include "editors/TaskContext.h"
#include "editors/edCond.h"
#include "editors/edRule.h"
#include "kb/Sql.h"
#include "ui/DetailPane.h"
#include "ui/EditForm.h"
#include "ui/FormSize.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kDeleteQuestion = QStringLiteral("Вы уверены, что нужно удалить запись?");

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Keeps a widget from repainting while the statements behind it are re-run.
class FrozenPaint {
public:
    explicit FrozenPaint(QWidget *w) : w_(w), was_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
    ~FrozenPaint() { w_->setUpdatesEnabled(was_); }
    FrozenPaint(const FrozenPaint &) = delete;
    FrozenPaint &operator=(const FrozenPaint &) = delete;

private:
    QWidget *w_;
    bool was_;
};

// The rule numbers are set in bold.
class BoldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
    }
};

}  // namespace

TfrmRules::TfrmRules(QWidget *parent, ui::Workbench &workbench) : QDialog(parent), workbench_(workbench)
{
    setObjectName(QStringLiteral("frmRules"));
    setWindowTitle(QStringLiteral("Правила"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *across = new QSplitter(Qt::Horizontal, this);
    auto *down = new QSplitter(Qt::Vertical, across);
    // The upper grid's navigator and commands carry no hints; the lower grid's do.
    rules_ = new editors::GridPanel(QStringLiteral("Заключение"), false, down);
    conditions_ = new editors::GridPanel(QStringLiteral("Условия"), true, down);
    rules_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    conditions_->grid()->setObjectName(QStringLiteral("DBGrid2"));
    const Qt::Alignment centred = Qt::AlignCenter;
    rules_->grid()->setColumns({{QStringLiteral("OID"), QStringLiteral("Правило"), 51, centred},
                                {QStringLiteral("OTRUST"), QStringLiteral("КД"), 37, centred},
                                {QStringLiteral("ONAME"), QStringLiteral("Сущность"), 153},
                                {QStringLiteral("OMEAN"), QStringLiteral("Значение"), 400},
                                {QStringLiteral("OSNAME"), QStringLiteral("Подзадача"), 150}});
    rules_->grid()->setColumnDelegate(QStringLiteral("OID"), new BoldDelegate(this));
    conditions_->grid()->setColumns(editors::conditionColumns(false));
    editors::showRelationNames(conditions_->grid());
    down->addWidget(rules_);
    down->addWidget(conditions_);
    down->setSizes({260, 200});

    pane_ = new ui::DetailPane(across);
    across->addWidget(down);
    across->addWidget(pane_);
    across->setStretchFactor(0, 1);
    across->setSizes({540, 248});
    outer->addWidget(across, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    ok_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtnOk"));
    ok_->setAutoDefault(false);
    buttons->addWidget(ok_);
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    addRule_ = rules_->addCommand(QStringLiteral("Добавить утверждение"), {}, QKeySequence(Qt::CTRL | Qt::Key_I),
                                  QStyle::SP_FileDialogNewFolder, [this] { addRuleClick(); });
    deleteRule_ = rules_->addCommand(QStringLiteral("Удалить утверждение"), {}, QKeySequence(Qt::CTRL | Qt::Key_D),
                                     QStyle::SP_TrashIcon, [this] { deleteRuleClick(); });
    changeRule_ = rules_->addCommand(QStringLiteral("Изменить утверждение"), {}, QKeySequence(Qt::CTRL | Qt::Key_U),
                                     QStyle::SP_FileDialogDetailedView, [this] { changeRuleClick(); });
    addCondition_ = conditions_->addCommand(QStringLiteral("Добавить условие"), QStringLiteral("Добавить запись"),
                                            QKeySequence(Qt::Key_Insert), QStyle::SP_FileDialogNewFolder,
                                            [this] { addConditionClick(); });
    deleteCondition_ = conditions_->addCommand(QStringLiteral("Удалить условие"), QStringLiteral("Удалить запись"),
                                               QKeySequence(Qt::Key_Delete), QStyle::SP_TrashIcon,
                                               [this] { deleteConditionClick(); });
    changeCondition_ = conditions_->addCommand(QStringLiteral("Изменить условие"), QStringLiteral("Исправить запись"),
                                               QKeySequence(Qt::Key_F4), QStyle::SP_FileDialogDetailedView,
                                               [this] { changeConditionClick(); });
    // Enter or a double-click on a rule changes it; on a condition, changes the condition.
    ui::connectGuarded(rules_->grid(), &QAbstractItemView::activated, this, [this] { changeRuleClick(); });
    ui::connectGuarded(conditions_->grid(), &QAbstractItemView::activated, this, [this] { changeConditionClick(); });

    ui::connectGuarded(rules_->grid(), &ui::RecordGrid::currentRecordChanged, this, [this] {
        FreshCond();
        FreshRichEdit();
    });
    connect(rules_->grid(), &ui::RecordGrid::titleClicked, this,
            [this](int column, const QString &) { ui::guarded(this, [this, column] { sortRules(column); }); });
    connect(conditions_->grid(), &ui::RecordGrid::titleClicked, this,
            [this](int column, const QString &) { ui::guarded(this, [this, column] { sortConditions(column); }); });

    const QString task = QString::number(workbench_.taskId);
    // The rules with a value from the entity's list, and those whose conclusion has no value
    // (a numeric entity, or a symbolic one without values) with their action as the value.
    listPrefix_ = QStringLiteral("SELECT R.RULE_ID OID, FACT_NAME ONAME, VALUE_MEAN OMEAN,  TRUST OTRUST, R.FACT_ID OFID, "
                                 "R.VALUE_ID OVID,  R.SUBTASK_ID OSID, S.SUBTASK_NAME OSNAME  FROM  TVALUE V, TFACT F, "
                                 "TRULE R, TSUBTASK S  WHERE R.TASK_ID=") +
                  task + QStringLiteral(" AND V.VALUE_ID=R.VALUE_ID AND F.FACT_ID=R.FACT_ID ") +
                  QStringLiteral(" AND S.SUBTASK_ID=R.SUBTASK_ID ") +
                  QStringLiteral(" UNION SELECT R.RULE_ID, FACT_NAME, R.ACTION, TRUST, R.FACT_ID, R.VALUE_ID, "
                                 "R.SUBTASK_ID, S.SUBTASK_NAME  FROM  TFACT F, TRULE R, TSUBTASK S  WHERE R.TASK_ID=") +
                  task + QStringLiteral(" AND R.VALUE_ID=-1 AND F.FACT_ID=R.FACT_ID  AND S.SUBTASK_ID=R.SUBTASK_ID ");
    listSql_ = listPrefix_ + QStringLiteral(" ORDER BY R.RULE_ID");

    resize(788, 534);
    setMinimumSize(564, 318);
}

ui::RecordGrid *TfrmRules::ruleGrid() const { return rules_->grid(); }
ui::RecordGrid *TfrmRules::conditionGrid() const { return conditions_->grid(); }

void TfrmRules::setVisible(bool visible)
{
    if (visible && !sizeApplied_) {
        sizeApplied_ = true;
        ui::fitToLayout(this);
        ui::rememberFormSize(this, QStringLiteral("Rules"));
    }
    QDialog::setVisible(visible);
}

void TfrmRules::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        ui::guarded(this, [this] {
            rules_->grid()->open(listSql_);  // lands on the first rule: its conditions and text follow
            rules_->grid()->setFocus();
        });
    }
}

void TfrmRules::done(int result)
{
    if (!closed_) {
        closed_ = true;
        rules_->grid()->close();
        conditions_->grid()->close();
        ok_->setFocus();
        ui::guarded(this, [this] {
            ui::WaitCursor wait;
            if (workbench_.RulesChanged && !editors::RebuildRuleNetwork(workbench_.taskId))
                ui::Prompts::instance().warning(this, QStringLiteral("Не определена определяемая сущность"));
        });
    }
    QDialog::done(result);
}

void TfrmRules::FreshCond()
{
    ui::RecordGrid *grid = conditions_->grid();
    grid->records()->setHighlightedColumn(-1);
    if (rules_->grid()->isEmpty()) {
        grid->close();
        return;
    }
    grid->open(editors::ruleConditionsSql(rules_->grid()->oid()));
}

void TfrmRules::FreshRichEdit()
{
    ui::RecordGrid *rules = rules_->grid();
    const ui::RecordModel *conds = conditions_->grid()->records();
    pane_->clearLines();
    pane_->addLine(QStringLiteral("Правило № ") + kb::numberText(rules->value(QStringLiteral("OID"))), true);
    pane_->addLine(QStringLiteral("Подзадача : ") + rules->text(QStringLiteral("OSNAME")), true);
    pane_->addLine(QString());
    pane_->addLine(QStringLiteral("  ") + quoted(rules->text(QStringLiteral("ONAME"))));
    pane_->addLine(QStringLiteral("принимает значение:"));
    pane_->addLine(QStringLiteral("  ") + quoted(rules->text(QStringLiteral("OMEAN"))));
    pane_->addLine(QStringLiteral("КД = ") + quoted(kb::numberText(rules->value(QStringLiteral("OTRUST")))));
    pane_->addLine(QString());
    pane_->addLine(QStringLiteral("если"), true);
    if (!conds->isOpen())
        return;
    const QString indent(5, QLatin1Char(' '));
    for (int row = 0; row < conds->rowCount(); ++row) {
        if (row > 0)
            pane_->addLine(QStringLiteral("и"), true);
        pane_->addLine(indent + quoted(conds->text(row, QStringLiteral("FACT_NAME"))));
        pane_->addLine(indent + QLatin1Char('(') + conds->text(row, QStringLiteral("FACT_QUESTION")) + QLatin1Char(')'));
        pane_->addLine(indent + editors::relationText(conds->field(row, QStringLiteral("NOTEQUAL"))));
        pane_->addLine(indent + quoted(conds->text(row, QStringLiteral("MEAN"))));
    }
}

void TfrmRules::reopenRules()
{
    FrozenPaint frozen(this);
    rules_->grid()->open(listSql_);
}

void TfrmRules::refreshOnRule(qint64 ruleId)
{
    reopenRules();
    if (rules_->grid()->oid() != ruleId)
        rules_->grid()->locate(QStringLiteral("OID"), ruleId);
    else {
        FreshCond();
        FreshRichEdit();
    }
}

void TfrmRules::addRuleClick()
{
    editors::EditRule(this, {workbench_.taskId, workbench_.taskName}, 0, 0);
    workbench_.RulesChanged = true;
    reopenRules();
    if (!rules_->grid()->isEmpty()) {
        rules_->grid()->last();
        FreshRichEdit();
    }
}

void TfrmRules::changeRuleClick()
{
    ui::RecordGrid *grid = rules_->grid();
    if (grid->isEmpty())
        return;
    const qint64 oid = grid->oid();
    editors::EditRule(this, {workbench_.taskId, workbench_.taskName}, 1, oid);
    reopenRules();
    grid->locate(QStringLiteral("OID"), oid);
    workbench_.RulesChanged = true;
    FreshRichEdit();
}

void TfrmRules::deleteRuleClick()
{
    ui::RecordGrid *grid = rules_->grid();
    if (grid->isEmpty() || !ui::Prompts::instance().ask(this, kDeleteQuestion))
        return;
    editors::DeleteRule(grid->oid());
    workbench_.RulesChanged = true;
    reopenRules();
    FreshRichEdit();
}

void TfrmRules::addConditionClick()
{
    if (rules_->grid()->isEmpty())
        return;
    const qint64 oid = rules_->grid()->oid();
    editors::EditCondition(this, {workbench_.taskId, workbench_.taskName}, 0, oid, 0, false);
    workbench_.RulesChanged = true;
    refreshOnRule(oid);
}

void TfrmRules::changeConditionClick()
{
    if (rules_->grid()->isEmpty() || conditions_->grid()->isEmpty())
        return;
    const qint64 oid = rules_->grid()->oid();
    const qint64 cond = conditions_->grid()->value(QStringLiteral("COND_ID")).toLongLong();
    editors::EditCondition(this, {workbench_.taskId, workbench_.taskName}, 1, oid, cond, false);
    workbench_.RulesChanged = true;
    refreshOnRule(oid);
}

void TfrmRules::deleteConditionClick()
{
    ui::RecordGrid *grid = conditions_->grid();
    if (grid->isEmpty() || !ui::Prompts::instance().ask(this, kDeleteQuestion))
        return;
    editors::DeleteCondition(grid->value(QStringLiteral("COND_ID")).toLongLong());
    workbench_.RulesChanged = true;
    // The conditions again, in the order the user chose.
    grid->reopen();
    FreshRichEdit();
}

void TfrmRules::sortRules(int column)
{
    ui::RecordGrid *grid = rules_->grid();
    const QList<ui::GridColumn> &columns = grid->records()->columns();
    if (column < 0 || column >= columns.size())
        return;
    grid->records()->setHighlightedColumn(column);
    listSql_ = listPrefix_ + QStringLiteral(" ORDER BY ") + columns[column].alias;
    grid->open(listSql_);
}

void TfrmRules::sortConditions(int column)
{
    ui::RecordGrid *grid = conditions_->grid();
    const QList<ui::GridColumn> &columns = grid->records()->columns();
    if (rules_->grid()->isEmpty() || column < 0 || column >= columns.size())
        return;
    grid->records()->setHighlightedColumn(column);
    grid->open(editors::ruleConditionsSql(rules_->grid()->oid(), columns[column].alias));
    if (!grid->isEmpty())
        FreshRichEdit();
}

namespace editors {

void ShowRuleList(QWidget *parent, ui::Workbench &workbench)
{
    TfrmRules form(parent, workbench);
    ui::execModal(&form);
}

}  // namespace editors
