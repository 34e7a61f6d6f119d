/*
 * Shows a modal dialog listing the rule numbers that use one entity and, beside them, the text of
 * the chosen rule. The radio pair picks the role; each switch refills the list through rulesByObj,
 * and each refill ends by showing the text of the first row. Moving or clicking in the list shows
 * that row's rule through records::inspectionText. Signal handlers are connected only after the
 * first fill, so building the window runs FillList once.
 */
#include "network/RuleByObj.h"

#include "records/RuleText.h"
#include "ui/FormSize.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/ReportPane.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace network {

TfRuleByObj::TfRuleByObj(QWidget *parent, qint64 factId) : QDialog(parent), factId_(factId)
{
    setObjectName(QStringLiteral("fRulesByObj"));
    setWindowTitle(QStringLiteral("Правила от сущности"));
    setMinimumSize(313, 313);
    resize(620, 420);

    auto *layout = new QVBoxLayout(this);
    auto *nameLabel = new QLabel(QStringLiteral("Название сущности"), this);
    layout->addWidget(nameLabel);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Edit1"));
    name_->setReadOnly(true);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    nameLabel->setBuddy(name_);
    layout->addWidget(name_);

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *box = new QGroupBox(QStringLiteral("Сущность для правила:"), this);
    auto *boxLayout = new QVBoxLayout(box);
    premise_ = new QRadioButton(QStringLiteral("Предпосылка"), box);
    result_ = new QRadioButton(QStringLiteral("Результат"), box);
    boxLayout->addWidget(premise_);
    boxLayout->addWidget(result_);
    choice_ = new QButtonGroup(this);
    // The button ids equal the enum values, but role() reads the result button's state directly
    // rather than the group's checked id.
    choice_->addButton(premise_, int(EntityRole::Premise));
    choice_->addButton(result_, int(EntityRole::Result));
    // This runs before idToggled is connected, so it does not trigger a fill of its own.
    premise_->setChecked(true);
    left->addWidget(box);

    list_ = new QTableWidget(0, 1, this);
    list_->setObjectName(QStringLiteral("DBGrid1"));
    auto *title = new QTableWidgetItem(QStringLiteral("Номера правил"));
    title->setFont(bold);
    list_->setHorizontalHeaderItem(0, title);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setTabKeyNavigation(false);
    left->addWidget(list_, 1);
    // Rule numbers are short: the text gets the room.
    box->setMaximumWidth(200);
    list_->setMaximumWidth(200);
    middle->addLayout(left);

    pane_ = new ui::ReportPane(this);
    pane_->setObjectName(QStringLiteral("RichEdit1"));
    middle->addWidget(pane_, 1);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    exit_ = new QPushButton(QStringLiteral("Выход"), this);
    bottom->addWidget(exit_);
    layout->addLayout(bottom);
    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);

    // The read and the write spelling of the section differ; the file ignores letter case.
    ui::rememberFormSize(this, QStringLiteral("RulesbyObj"), QStringLiteral("RulesByObj"));

    name_->setText(factNameOf(factId_));
    FillList();

    // idToggled fires for the button turned off as well as the one turned on; acting only when
    // checked gives one refill per switch.
    connect(choice_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            ui::guarded(this, [this] { FillList(); });
    });
    // The text follows the list's current row, moved by the keyboard or the mouse.
    connect(list_, &QTableWidget::currentCellChanged, this,
            [this] { ui::guarded(this, [this] { ShowText(); }); });
    // A click on the row that is already current does not change the current cell, so the click
    // shows its text again.
    connect(list_, &QTableWidget::cellClicked, this,
            [this] { ui::guarded(this, [this] { ShowText(); }); });
}

EntityRole TfRuleByObj::role() const
{
    return result_->isChecked() ? EntityRole::Result : EntityRole::Premise;
}

void TfRuleByObj::setRole(EntityRole role)
{
    (role == EntityRole::Result ? result_ : premise_)->setChecked(true);
}

qint64 TfRuleByObj::currentRuleId() const
{
    // With no current row, currentRow() is -1 and item() returns null, giving 0.
    const QTableWidgetItem *item = list_->item(list_->currentRow(), 0);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void TfRuleByObj::FillList()
{
    const QList<qint64> rules = rulesByObj(factId_, role());
    {
        // Blocking the list's signals keeps currentCellChanged from running ShowText for each row
        // while the list is rebuilt; the text is shown once, after the block ends.
        const QSignalBlocker block(list_);
        list_->clearContents();
        list_->setRowCount(int(rules.size()));
        for (int row = 0; row < rules.size(); ++row) {
            auto *item = new QTableWidgetItem(QString::number(rules[row]));
            // The rule number is kept as item data, so currentRuleId reads it without parsing the
            // cell text.
            item->setData(Qt::UserRole, rules[row]);
            list_->setItem(row, 0, item);
        }
        // An empty list gets no current row, so ShowText only clears the pane.
        if (!rules.isEmpty())
            list_->setCurrentCell(0, 0);
    }
    ShowText();
}

void TfRuleByObj::ShowText()
{
    // The pane is cleared first, so an empty list or a missing current row leaves it blank instead
    // of showing the previous rule.
    pane_->clearLines();
    if (list_->item(list_->currentRow(), 0))
        pane_->setReport(records::inspectionText(currentRuleId()));
}

void ShowRulesByObj(QWidget *parent, qint64 factId)
{
    // The window is a local object and is destroyed when this function returns.
    TfRuleByObj form(parent, factId);
    ui::execModal(&form);
}

}  // namespace network
