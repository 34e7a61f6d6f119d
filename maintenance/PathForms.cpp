/*
 * Builds a dialog with one label and line edit per Field. Each Field ties a caption and an object
 * name to an AppPaths member pointer, so fields_ and edits_ are parallel lists matched by index.
 * On the first showing the edits are filled from AppPaths::current(). OK writes them back into it
 * and then calls the save member function that the subclass passed in.
 */
#include "maintenance/PathForms.h"

#include "dbengine/Settings.h"
#include "maintenance/DialogFrame.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

PathForm::PathForm(QWidget *parent, const QString &objectName, const QString &title, QSize designed,
                   const QList<Field> &fields, bool (AppPaths::*save)() const)
    : QDialog(parent), fields_(fields), save_(save)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    for (const Field &f : fields_) {
        // The row is the number of edits made so far, so the first field lands on row 0, the
        // second on row 1, and so on.
        const int row = int(edits_.size());
        auto *caption = new QLabel(f.label, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(f.objectName);
        // The buddy lets the label's mnemonic focus its edit.
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        edits_ << edit;
    }
    layout->addStretch(1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);
    auto *row = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtn1"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Отменить"), this);
    cancel_->setObjectName(QStringLiteral("BitBtn2"));
    row->addStretch(1);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    layout->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(ok_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    fixDialogSize(this, designed);
}

void PathForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show event fills the fields; later ones, such as after a restore, would
    // otherwise overwrite what the user typed.
    if (shown_)
        return;
    shown_ = true;
    centreOnScreen(this);
    const AppPaths &paths = AppPaths::current();
    for (int i = 0; i < fields_.size(); ++i)
        edits_[i]->setText(paths.*(fields_[i].value));
}

void PathForm::BitBtn1Click()
{
    AppPaths &paths = AppPaths::current();
    // The constructor appends exactly one edit per field, so edits_[i] always belongs to
    // fields_[i].
    for (int i = 0; i < fields_.size(); ++i)
        paths.*(fields_[i].value) = edits_[i]->text();
    // A failed save only warns: the values stay in AppPaths::current() for this run, and the
    // dialog still closes as accepted.
    if (!(paths.*save_)())
        ui::Prompts::instance().warning(
            this, QStringLiteral("Не удалось сохранить настройки в файле %1").arg(dbengine::settingsFile()));
    accept();
}

}  // namespace maintenance
