#include "maintenance/PathWin.h"

#include "maintenance/DialogFrame.h"
#include "maintenance/Launch.h"
#include "maintenance/PathForms.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QLineEdit>
#include <QPushButton>

TfPathWin::TfPathWin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fPathWin"));
    setWindowTitle(QStringLiteral("Путь к Windows-приложению"));
    const maintenance::PathFormParts parts = maintenance::layOutPathForm(this);
    Edit1_ = maintenance::addPathField(this, parts.fields, QStringLiteral("Приложение"), QStringLiteral("Edit1"));
    Edit2_ = maintenance::addPathField(this, parts.fields, QStringLiteral("Путь к приложению"), QStringLiteral("Edit2"));
    BitBtn1_ = parts.ok;
    BitBtn2_ = parts.cancel;
    maintenance::fixDialogSize(this, QSize(324, 126));
    ui::connectGuarded(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfPathWin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    maintenance::centreOnScreen(this);
    const maintenance::AppPaths &paths = maintenance::AppPaths::current();
    Edit1_->setText(paths.winAppName);
    Edit2_->setText(paths.winAppPath);
}

void TfPathWin::BitBtn1Click()
{
    maintenance::AppPaths &paths = maintenance::AppPaths::current();
    paths.winAppName = Edit1_->text();
    paths.winAppPath = Edit2_->text();
    if (!paths.saveWinApp())
        maintenance::warnSettingsNotSaved(this);
    accept();
}

namespace maintenance {

void ShowPathWin(QWidget *parent)
{
    TfPathWin form(parent);
    ui::execModal(&form);
}

void LaunchOrmix(QWidget *parent)
{
    const QString message = launchOrmix(AppPaths::current());
    if (!message.isEmpty())
        ui::Prompts::instance().warning(parent, message);
}

}  // namespace maintenance
