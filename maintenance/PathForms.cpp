#include "maintenance/PathForms.h"

#include "dbengine/Settings.h"
#include "ui/Prompts.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

PathFormParts layOutPathForm(QDialog *dialog)
{
    auto *layout = new QVBoxLayout(dialog);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto *rule = new QFrame(dialog);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отменить"), dialog);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {grid, ok, cancel};
}

QLineEdit *addPathField(QDialog *dialog, QGridLayout *grid, const QString &label, const QString &objectName)
{
    // Two widgets a row; an empty grid already counts one row.
    const int row = grid->count() / 2;
    auto *caption = new QLabel(label, dialog);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(objectName);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void warnSettingsNotSaved(QDialog *dialog)
{
    ui::Prompts::instance().warning(
        dialog, QStringLiteral("Не удалось сохранить настройки в файле %1").arg(dbengine::settingsFile()));
}

}  // namespace maintenance
