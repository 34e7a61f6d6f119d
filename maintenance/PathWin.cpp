/*
 * Sets up TfPathWin as a PathForm whose two fields map to winAppName and winAppPath and are saved
 * through saveWinApp. LaunchOrmix starts that program and shows a warning only when the launch
 * returns a non-empty message.
 */
#include "maintenance/PathWin.h"

#include "ui/Modal.h"
#include "ui/Prompts.h"

TfPathWin::TfPathWin(QWidget *parent)
    : maintenance::PathForm(parent, QStringLiteral("fPathWin"), QStringLiteral("Путь к Windows-приложению"),
                            QSize(324, 126),
                            {{QStringLiteral("Приложение"), QStringLiteral("Edit1"), &maintenance::AppPaths::winAppName},
                             {QStringLiteral("Путь к приложению"), QStringLiteral("Edit2"), &maintenance::AppPaths::winAppPath}},
                            &maintenance::AppPaths::saveWinApp)
{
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
