/*
 * Runs the table-packing dialog. It offers a choice between the work tables only and all tables
 * including the knowledge base, and sets the progress bar's range to match. Pressing the pack
 * button hands the choice to maintenance::packKnowledgeBase. That call drives the bar through its
 * per-table callback and returns only when packing is done, after which the completion message is
 * shown.
 */
#include "maintenance/PackFile.h"

#include "maintenance/DialogFrame.h"
#include "maintenance/Packing.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The bar's ranges: the fourteen tables with the knowledge base, the six work tables without.
constexpr int kAllTablesMax = 13;
constexpr int kWorkTablesMax = 6;
}  // namespace

TfPackFile::TfPackFile(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fPackFile"));
    setWindowTitle(QStringLiteral("Упаковка таблиц"));
    auto *layout = new QVBoxLayout(this);
    CheckBox1_ = new QCheckBox(QStringLiteral("Включая базу знаний"), this);
    CheckBox1_->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBox1_);
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    layout->addWidget(ProgressBar1_);
    auto *row = new QHBoxLayout;
    BitBtn1_ = new QPushButton(QStringLiteral("Упаковать"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setDefault(true);
    BitBtn2_ = new QPushButton(QStringLiteral("Выход"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(BitBtn1_);
    row->addStretch(1);
    row->addWidget(BitBtn2_);
    layout->addLayout(row);
    maintenance::fixDialogSize(this, QSize(451, 87));

    // toggled fires only on a real change, so when FormShow unchecks a box that is already
    // unchecked, nothing comes through here; FormShow therefore sets the range itself.
    connect(CheckBox1_, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    // BitBtn1Click throws when a table cannot be packed, so it is wired through ui::connectGuarded
    // rather than a plain connect.
    ui::connectGuarded(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfPackFile::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    maintenance::centreOnScreen(this);
    // There is no shown-once flag, so every showing starts again unchecked with an empty bar over
    // the work tables' range.
    FormShow();
}

void TfPackFile::FormShow()
{
    CheckBox1_->setChecked(false);
    ProgressBar1_->setRange(0, kWorkTablesMax);
    ProgressBar1_->setValue(0);
}

void TfPackFile::CheckBox1Click()
{
    ProgressBar1_->setRange(0, CheckBox1_->isChecked() ? kAllTablesMax : kWorkTablesMax);
    ProgressBar1_->setValue(0);
}

void TfPackFile::BitBtn1Click()
{
    // A second run in the same dialog starts the bar from zero again.
    ProgressBar1_->setValue(0);
    {
        // The inner block ends the wait cursor's lifetime before the completion message appears.
        ui::WaitCursor wait;
        // One step of the bar per table packed; with the knowledge base the fourteen tables
        // share the thirteen steps of its range, so the last one finds it full.
        int packed = 0;
        maintenance::packKnowledgeBase(CheckBox1_->isChecked(), [this, &packed](int, const QString &) {
            ProgressBar1_->setValue(std::min(++packed, ProgressBar1_->maximum()));
            // repaint() paints at once; packing runs inside this call without returning to the
            // event loop, which would otherwise leave the bar unpainted until the end.
            ProgressBar1_->repaint();
        });
    }
    // Not reached when packing throws, so a failed run never says it finished.
    ui::Prompts::instance().info(this, QStringLiteral("Упаковка завершена"));
}

namespace maintenance {

void ShowPackFile(QWidget *parent)
{
    // The dialog lives on the stack and is destroyed as soon as the modal run returns.
    TfPackFile form(parent);
    ui::execModal(&form);
}

}  // namespace maintenance
