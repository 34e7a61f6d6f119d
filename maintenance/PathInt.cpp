#include "maintenance/PathInt.h"

#include "maintenance/DialogFrame.h"
#include "maintenance/Launch.h"
#include "maintenance/PathForms.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QLineEdit>
#include <QPushButton>

TfPathInt::TfPathInt(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fPathInt"));
    setWindowTitle(QStringLiteral("Путь к Интернет-приложению"));
    const maintenance::PathFormParts parts = maintenance::layOutPathForm(this);
    Edit1_ = maintenance::addPathField(this, parts.fields, QStringLiteral("Приложение"), QStringLiteral("Edit1"));
    Edit2_ = maintenance::addPathField(this, parts.fields, QStringLiteral("Путь к приложению"), QStringLiteral("Edit2"));
    Edit3_ = maintenance::addPathField(this, parts.fields, QStringLiteral("URL"), QStringLiteral("Edit3"));
    BitBtn1_ = parts.ok;
    BitBtn2_ = parts.cancel;
    maintenance::fixDialogSize(this, QSize(324, 152));
    ui::connectGuarded(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfPathInt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    maintenance::centreOnScreen(this);
    const maintenance::AppPaths &paths = maintenance::AppPaths::current();
    Edit1_->setText(paths.intAppName);
    Edit2_->setText(paths.intAppPath);
    Edit3_->setText(paths.url);
}

void TfPathInt::BitBtn1Click()
{
    maintenance::AppPaths &paths = maintenance::AppPaths::current();
    paths.intAppName = Edit1_->text();
    paths.intAppPath = Edit2_->text();
    paths.url = Edit3_->text();
    if (!paths.saveIntApp())
        maintenance::warnSettingsNotSaved(this);
    accept();
}

namespace maintenance {

void ShowPathInt(QWidget *parent)
{
    TfPathInt form(parent);
    ui::execModal(&form);
}

void LaunchInternet(QWidget *parent)
{
    const QString message = launchInternet(AppPaths::current());
    if (!message.isEmpty())
        ui::Prompts::instance().warning(parent, message);
}

}  // namespace maintenance
