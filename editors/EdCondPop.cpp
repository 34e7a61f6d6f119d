/*
 * A modal form that shows one rule's conclusion read-only and lists the rule's conditions in a
 * record panel. The constructor lays out the header fields and wires the panel. The columns use
 * lower-case aliases, and add and change go to the condition editor. The deletion question is
 * built from the selected row, and each command raises a flag on the shared workbench. FormShow
 * loads the rule header, fills the fields and opens the panel. Add and change stay refused until
 * the header was complete. FormClose rebuilds the task's network when the workbench flag is set.
 */
#include "editors/EdCondPop.h"

#include "editors/ConditionColumns.h"
#include "editors/Rules.h"
#include "editors/TaskContext.h"
#include "editors/edCond.h"
#include "kb/Sql.h"
#include "records/Condition.h"
#include "records/Rule.h"
#include "ui/EditForm.h"
#include "ui/Modal.h"
#include "ui/PlainText.h"
#include "ui/RecordGrid.h"
#include "ui/RecordPanel.h"
#include "ui/WaitCursor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfedCondPop::TfedCondPop(QWidget *parent, ui::Workbench &workbench, qint64 ruleId)
    : ui::RecordForm(parent, QStringLiteral("EdCondPop")), workbench_(workbench), ruleId_(ruleId)
{
    setObjectName(QStringLiteral("fedCondPop"));
    setWindowTitle(QStringLiteral("Редактирование условий"));

    auto *header = new QGridLayout;
    header->setContentsMargins(6, 6, 6, 6);
    auto field = [this](const char *name) { return ui::shownField(QString::fromLatin1(name), this); };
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
    // Column 0 holds the longest left-hand label, so its minimum width is that text's advance plus
    // 12 pixels.
    header->setColumnMinimumWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("с достоверностью")) + 12);
    contentLayout()->addLayout(header);

    panel_ = new ui::RecordPanel(this);
    panel_->setCaption(QStringLiteral("При выполнении условий"));
    panel_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    panel_->setKeyField(QStringLiteral("COND_ID"));
    // Lower-case aliases are needed because the deletion question reads fact_name and mean from
    // the grid by those names.
    panel_->setColumns(editors::conditionColumns(true), true);
    editors::showRelationNames(panel_->grid());
    panel_->setStatement(records::ruleConditionsHead(ruleId_), records::ruleConditionsOrder(), records::kOrderBy);
    panel_->setMenuCaptions(QStringLiteral("Добавить условие"), QStringLiteral("Удалить условие"),
                            QStringLiteral("Изменить условие"));
    panel_->setShortcuts(QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F4));
    // The task id and name are copied into a value here, so the editor lambda below gets the task
    // the form was opened with.
    const editors::TaskContext task{workbench_.taskId, workbench_.taskName};
    panel_->setEditor([this, task](records::EditMode mode, qint64 id) {
        editors::EditCondition(this, task, mode, ruleId_, id, false);
    });
    // Add and change need the rule's header: a rule that is not there gets no conditions.
    panel_->setPrecondition([this] { return headerFilled_; });
    // A new condition is the last of the order in use; a changed one is found again.
    panel_->setRepositioning(ui::Reposition::Last, ui::Reposition::SameOid, ui::Reposition::First);
    panel_->setDeletion(ui::Deletion::of(
        [this] {
            ui::RecordGrid *g = panel_->grid();
            // The question is built from the selected row's entity name, relation code and value,
            // so it names the condition about to go.
            return ui::deletionQuestion(records::conditionDeletionText(false, ruleId_, g->text(QStringLiteral("fact_name")),
                                                                       g->value(QStringLiteral("NOTEQUAL")),
                                                                       g->text(QStringLiteral("mean"))));
        },
        records::conditionRemoval()));
    // Each command the panel reports sets the workbench flag that FormClose checks; nothing in
    // this form clears it again.
    connect(panel_, &ui::RecordPanel::commandRan, this, [this] { workbench_.RuleConditionsChanged = true; });
    contentLayout()->addWidget(panel_, 1);

    resize(568, 350);
    setMinimumSize(564, 318);
}

ui::RecordGrid *TfedCondPop::grid() const { return panel_->grid(); }
QAction *TfedCondPop::addAction() const { return panel_->addAction(); }
QAction *TfedCondPop::deleteAction() const { return panel_->deleteAction(); }
QAction *TfedCondPop::changeAction() const { return panel_->changeAction(); }
void TfedCondPop::addClick() { panel_->addRecord(); }
void TfedCondPop::changeClick() { panel_->changeRecord(); }
void TfedCondPop::deleteClick() { panel_->deleteRecord(); }
void TfedCondPop::sortBy(int column) { panel_->sortBy(column); }

void TfedCondPop::FormShow()
{
    const std::optional<records::RuleHeader> header = records::loadRuleHeader(ruleId_);
    // With no header the fields stay empty, the panel is not opened and headerFilled_ keeps its
    // false, so the panel refuses add and change.
    if (!header)
        return;
    // Long texts show from their beginning, and whole in the tool tip.
    auto show = [](QLineEdit *box, const QString &text) {
        box->setText(text);
        box->setCursorPosition(0);
        box->setToolTip(ui::plainToolTip(text));
    };
    rule_->setText(QString::number(ruleId_));
    show(fact_, header->factName);
    // The trust value is shown as text through kb::numberText rather than QString::number.
    trust_->setText(kb::numberText(header->trust));
    show(value_, header->mean);
    // An incomplete header still fills the fields, but it keeps add and change refused by the
    // panel's precondition.
    headerFilled_ = header->complete;
    panel_->open();  // the conditions by entity name, under plain titles
    panel_->grid()->setFocus();
}

void TfedCondPop::FormClose()
{
    okButton()->setFocus();
    ui::WaitCursor wait;
    // The flag is read from the shared workbench; the rebuild runs only when some command set it.
    if (workbench_.RuleConditionsChanged)
        editors::RebuildRuleNetwork(workbench_.taskId);
}

namespace editors {

void EditRuleConditions(QWidget *parent, ui::Workbench &workbench, qint64 ruleId)
{
    // The form lives on the stack for the whole modal run and is destroyed when EditRuleConditions
    // returns.
    TfedCondPop form(parent, workbench, ruleId);
    ui::execModal(&form);
}

}  // namespace editors
