#include "editors/EdCondPop.h"

#include "editors/RulePanels.h"
#include "editors/RuleRecords.h"
#include "editors/edCond.h"
#include "kb/Sql.h"
#include "ui/EditForm.h"
#include "ui/FormSize.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfedCondPop::TfedCondPop(QWidget *parent, ui::Workbench &workbench, qint64 ruleId)
    : QDialog(parent), workbench_(workbench), ruleId_(ruleId)
{
    setObjectName(QStringLiteral("fedCondPop"));
    setWindowTitle(QStringLiteral("Редактирование условий"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QGridLayout;
    header->setContentsMargins(6, 6, 6, 6);
    auto field = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::ClickFocus);
        ui::makeBold(box);
        return box;
    };
    rule_ = field("Edit1");
    fact_ = field("Edit2");
    value_ = field("Edit3");
    trust_ = field("Edit4");
    rule_->setMaximumWidth(90);
    trust_->setMaximumWidth(90);
    header->addWidget(new QLabel(QStringLiteral("Правило №"), this), 0, 0);
    header->addWidget(new QLabel(QStringLiteral("Сущность"), this), 0, 1);
    header->addWidget(rule_, 1, 0);
    header->addWidget(fact_, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("принимает значение"), this), 2, 1);
    header->addWidget(new QLabel(QStringLiteral("с достоверностью"), this), 2, 0);
    header->addWidget(trust_, 3, 0);
    header->addWidget(value_, 3, 1);
    header->setColumnStretch(1, 1);
    header->setColumnMinimumWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("с достоверностью")) + 12);
    outer->addLayout(header);

    panel_ = new editors::GridPanel(QStringLiteral("При выполнении условий"), true, this);
    panel_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    panel_->grid()->setColumns(editors::conditionColumns(true));
    editors::showRelationNames(panel_->grid());
    outer->addWidget(panel_, 1);
    add_ = panel_->addCommand(QStringLiteral("Добавить условие"), QStringLiteral("Добавить запись"),
                              QKeySequence(Qt::Key_Insert), QStyle::SP_FileDialogNewFolder, [this] { addClick(); });
    delete_ = panel_->addCommand(QStringLiteral("Удалить условие"), QStringLiteral("Удалить запись"),
                                 QKeySequence(Qt::Key_Delete), QStyle::SP_TrashIcon, [this] { deleteClick(); });
    change_ = panel_->addCommand(QStringLiteral("Изменить условие"), QStringLiteral("Исправить запись"),
                                 QKeySequence(Qt::Key_F4), QStyle::SP_FileDialogDetailedView, [this] { changeClick(); });
    ui::connectGuarded(panel_->grid(), &QAbstractItemView::activated, this, [this] { changeClick(); });
    connect(panel_->grid(), &ui::RecordGrid::titleClicked, this,
            [this](int column, const QString &) { ui::guarded(this, [this, column] { sortBy(column); }); });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    ok_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtnOk"));
    ok_->setAutoDefault(false);
    buttons->addWidget(ok_);
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    resize(568, 350);
    setMinimumSize(564, 318);
}

ui::RecordGrid *TfedCondPop::grid() const { return panel_->grid(); }

void TfedCondPop::setVisible(bool visible)
{
    if (visible && !sizeApplied_) {
        sizeApplied_ = true;
        ui::fitToLayout(this);
        ui::rememberFormSize(this, QStringLiteral("EdCondPop"));
    }
    QDialog::setVisible(visible);
}

void TfedCondPop::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        ui::guarded(this, [this] { FormShow(); });
    }
}

void TfedCondPop::FormShow()
{
    const QString rule = QString::number(ruleId_);
    kb::Query header(QStringLiteral("SELECT FACT_NAME, R.VALUE_ID,  TRUST , S.SUBTASK_NAME, ACTION  FROM  TFACT F, "
                                    "TRULE R, TSUBTASK S  WHERE F.FACT_ID=R.FACT_ID  AND S.SUBTASK_ID=R.SUBTASK_ID  "
                                    "AND R.RULE_ID=") +
                     rule);
    header.open();
    if (header.eof())
        return;
    rule_->setText(rule);
    fact_->setText(header.asString(QStringLiteral("FACT_NAME")));
    trust_->setText(kb::numberText(header.value(QStringLiteral("TRUST"))));
    const qint64 valueId = header.asInteger(QStringLiteral("VALUE_ID"));
    // Long texts show from their beginning, and whole in the tool tip.
    auto show = [](QLineEdit *box, const QString &text) {
        box->setText(text);
        box->setCursorPosition(0);
        box->setToolTip(text);
    };
    show(fact_, fact_->text());
    if (valueId == -1) {
        show(value_, header.asString(QStringLiteral("ACTION")));
        headerFilled_ = true;
    } else {
        kb::Query mean(QStringLiteral("SELECT VALUE_MEAN FROM TVALUE  WHERE VALUE_ID=") + QString::number(valueId));
        mean.open();
        headerFilled_ = !mean.eof();
        show(value_, mean.eof() ? QString() : mean.asString(QStringLiteral("VALUE_MEAN")));
    }
    FreshCond();
    panel_->grid()->setFocus();
}

void TfedCondPop::FreshCond()
{
    panel_->grid()->records()->setHighlightedColumn(-1);
    panel_->grid()->open(editors::ruleConditionsSql(ruleId_));
}

void TfedCondPop::done(int result)
{
    if (!closed_) {
        closed_ = true;
        ok_->setFocus();
        ui::guarded(this, [this] {
            ui::WaitCursor wait;
            if (workbench_.RuleConditionsChanged)
                editors::RebuildRuleNetwork(workbench_.taskId);
        });
    }
    QDialog::done(result);
}

void TfedCondPop::addClick()
{
    if (!headerFilled_)
        return;
    editors::EditCondition(this, {workbench_.taskId, workbench_.taskName}, 0, ruleId_, 0, false);
    workbench_.RuleConditionsChanged = true;
    panel_->grid()->reopen();
    panel_->grid()->last();
}

void TfedCondPop::changeClick()
{
    ui::RecordGrid *grid = panel_->grid();
    if (!headerFilled_ || grid->isEmpty())
        return;
    const qint64 cond = grid->value(QStringLiteral("COND_ID")).toLongLong();
    editors::EditCondition(this, {workbench_.taskId, workbench_.taskName}, 1, ruleId_, cond, false);
    workbench_.RuleConditionsChanged = true;
    grid->reopen();
    // Back on the condition just changed.
    if (!grid->locate(QStringLiteral("COND_ID"), cond))
        grid->last();
}

void TfedCondPop::deleteClick()
{
    ui::RecordGrid *grid = panel_->grid();
    if (grid->isEmpty() ||
        !ui::Prompts::instance().ask(this, QStringLiteral("Вы уверены, что нужно удалить запись?")))
        return;
    editors::DeleteCondition(grid->value(QStringLiteral("COND_ID")).toLongLong());
    workbench_.RuleConditionsChanged = true;
    grid->reopen();
}

void TfedCondPop::sortBy(int column)
{
    ui::RecordGrid *grid = panel_->grid();
    const QList<ui::GridColumn> &columns = grid->records()->columns();
    if (!grid->records()->isOpen() || column < 0 || column >= columns.size())
        return;
    grid->records()->setHighlightedColumn(column);
    grid->open(editors::ruleConditionsSql(ruleId_, columns[column].alias));
}

namespace editors {

void EditRuleConditions(QWidget *parent, ui::Workbench &workbench, qint64 ruleId)
{
    TfedCondPop form(parent, workbench, ruleId);
    ui::execModal(&form);
}

}  // namespace editors
