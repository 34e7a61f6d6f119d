/*
 * A modal dialog shows a parent directory read-only and takes the name of a new subdirectory. OK
 * passes both to maintenance::createSubdirectory, reports the outcome in an info or warning
 * prompt, and then accepts whether or not the directory was made; Cancel rejects. The fields are
 * filled on the first show, not in the constructor. AddDirectory builds the dialog on the stack
 * and runs it through ui::execModal.
 */
#include "maintenance/AddDir.h"

#include "maintenance/DialogFrame.h"
#include "maintenance/Location.h"
#include "ui/EditForm.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/PlainText.h"
#include "ui/Prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFAddDir::TFAddDir(QWidget *parent, const QString &parentDirectory)
    : QDialog(parent), parentDirectory_(parentDirectory)
{
    setObjectName(QStringLiteral("FAddDir"));
    setWindowTitle(QStringLiteral("Добавить директорию"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *in = new QLabel(QStringLiteral("В"), this);
    Edit1_ = new QLineEdit(this);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    Edit1_->setReadOnly(true);
    in->setBuddy(Edit1_);
    auto *add = new QLabel(QStringLiteral("Добавить поддиректорию"), this);
    Edit2_ = new QLineEdit(this);
    Edit2_->setObjectName(QStringLiteral("Edit2"));
    ui::makeBold(Edit2_);
    add->setBuddy(Edit2_);
    grid->addWidget(in, 0, 0);
    grid->addWidget(Edit1_, 0, 1);
    grid->addWidget(add, 1, 0, 1, 2);
    grid->addWidget(Edit2_, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    BitBtn1_ = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setDefault(true);
    BitBtn2_ = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    row->addStretch(1);
    row->addWidget(BitBtn1_);
    row->addWidget(BitBtn2_);
    layout->addLayout(row);
    // Only the width stays resizable, so a long parent path can be widened into view while the
    // height stays at its designed size.
    maintenance::fixDialogSize(this, QSize(374, 146), true);

    ui::connectGuarded(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
}

void TFAddDir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events do nothing, so a name already typed is not cleared when the dialog is
    // shown again.
    if (shown_)
        return;
    shown_ = true;
    Edit1_->setText(parentDirectory_);
    // The whole path in sight, however long: its end names the directory.
    Edit1_->setToolTip(ui::plainToolTip(parentDirectory_));
    // Putting the cursor at the start shows the beginning of a path that is longer than the field.
    Edit1_->setCursorPosition(0);
    Edit2_->clear();
    Edit2_->setFocus();
}

void TFAddDir::BitBtn1Click()
{
    if (maintenance::createSubdirectory(parentDirectory_, Edit2_->text()))
        ui::Prompts::instance().info(this, QStringLiteral("Директория создана"));
    else
        ui::Prompts::instance().warning(this, QStringLiteral("Нельзя зодать директорию"));
    // The dialog closes even when creation failed, so the caller cannot tell from the result
    // whether a directory was made.
    accept();
}

namespace maintenance {

void AddDirectory(QWidget *parent, const QString &parentDirectory)
{
    TFAddDir form(parent, parentDirectory);
    ui::execModal(&form);
}

}  // namespace maintenance
