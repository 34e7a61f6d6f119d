/*
 * Runs the database-location dialog. It shows a driver list, a read-only path with a change
 * button, and the apply and cancel buttons. The first showing fills the path from the alias. The
 * change button replaces it with a chosen directory. Apply checks the directory, may create an
 * empty knowledge base there, and points the alias at it. It then asks for a restart, emits
 * applied and accepts, which SelectDatabase reports as true.
 */
#include "maintenance/SelDB.h"

#include "dbengine/Session.h"
#include "maintenance/BDMySQL.h"
#include "maintenance/DialogFrame.h"
#include "maintenance/Location.h"
#include "ui/EditForm.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/PlainText.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSelDB::TFSelDB(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSelDB"));
    setWindowTitle(QStringLiteral("Выбор базы данных"));
    auto *layout = new QVBoxLayout(this);

    auto *driverRow = new QHBoxLayout;
    auto *driverLabel = new QLabel(QStringLiteral("Драйвер базы данных"), this);
    ComboBox1_ = new QComboBox(this);
    ComboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    // Draws the driver name in bold.
    ui::makeBold(ComboBox1_);
    // One driver: choosing the empty item changes nothing.
    ComboBox1_->addItems({QStringLiteral("Paradox"), QString()});
    ComboBox1_->setCurrentIndex(0);
    driverLabel->setBuddy(ComboBox1_);
    driverRow->addWidget(driverLabel);
    driverRow->addWidget(ComboBox1_, 1);
    layout->addLayout(driverRow);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *grid = new QGridLayout(panel);
    auto *pathLabel = new QLabel(QStringLiteral("Путь к базе данных"), panel);
    Edit1_ = new QLineEdit(panel);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    // Only what the alias held or the directory dialog returned goes in here.
    Edit1_->setReadOnly(true);
    pathLabel->setBuddy(Edit1_);
    BitBtn3_ = new QPushButton(QStringLiteral("Изменить"), panel);
    BitBtn3_->setObjectName(QStringLiteral("BitBtn3"));
    // The label spans both columns above the row holding the path and the button; stretching
    // column 0 gives the path all the spare width.
    grid->addWidget(pathLabel, 0, 0, 1, 2);
    grid->addWidget(Edit1_, 1, 0);
    grid->addWidget(BitBtn3_, 1, 1);
    grid->setColumnStretch(0, 1);
    layout->addWidget(panel);
    layout->addStretch(1);

    auto *row = new QHBoxLayout;
    BitBtn1_ = new QPushButton(QStringLiteral("Применить"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2_ = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(BitBtn1_);
    row->addStretch(1);
    row->addWidget(BitBtn2_);
    layout->addLayout(row);
    maintenance::fixDialogSize(this, QSize(356, 146));

    ui::connectGuarded(BitBtn3_, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    ui::connectGuarded(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
}

void TFSelDB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    maintenance::centreOnScreen(this);
    // FormShow goes through ui::guarded, like the button handlers through connectGuarded, since it
    // reads the alias configuration.
    ui::guarded(this, [this] { FormShow(); });
}

void TFSelDB::FormShow()
{
    const QString path = maintenance::aliasPath();
    // The knowledge base lies on a server: say which, and let a directory be chosen instead.
    Edit1_->setPlaceholderText(maintenance::aliasServerNote());
    Edit1_->setText(path);
    // The tooltip carries the whole path, which can be longer than the field is wide.
    Edit1_->setToolTip(ui::plainToolTip(path));
    // Scrolls a long path back to its start.
    Edit1_->setCursorPosition(0);
}

void TFSelDB::BitBtn3Click()
{
    const QString directory = maintenance::ChooseDirectory(this, QStringLiteral("Paradox"));
    // An empty result from ChooseDirectory leaves the field as it was.
    if (directory.isEmpty())
        return;
    Edit1_->setText(directory);
    Edit1_->setToolTip(ui::plainToolTip(directory));
    Edit1_->setCursorPosition(0);
}

void TFSelDB::BitBtn1Click()
{
    const QString directory = Edit1_->text();
    // The field is empty when the alias has no directory and none has been chosen yet.
    if (directory.isEmpty()) {
        ui::Prompts::instance().warning(this, QStringLiteral("Путь к базе данных не выбран"));
        return;
    }
    // The program starts only on a knowledge base: an alias pointed at a directory without
    // one would lock the user out at the next start.
    if (!maintenance::holdsKnowledgeBase(directory)) {
        // Declining leaves the alias unchanged and the dialog open.
        if (!ui::Prompts::instance().ask(
                this, QStringLiteral("В каталоге «%1» нет базы знаний.\nСоздать в нём пустую базу знаний?")
                          .arg(directory)))
            return;
        // The base is created before the alias is changed, so the alias is only pointed at the
        // directory once it holds a knowledge base.
        dbengine::createKnowledgeBase(directory);
    }
    maintenance::applyAliasPath(directory);
    ui::Prompts::instance().info(this, QStringLiteral("Перезапустите программу"));
    // applied is emitted before accept, while the dialog is still open.
    emit applied();
    accept();
}

namespace maintenance {

bool SelectDatabase(QWidget *parent)
{
    TFSelDB form(parent);
    // Cancel or closing the window gives Rejected, and so false.
    return ui::execModal(&form) == QDialog::Accepted;
}

}  // namespace maintenance
