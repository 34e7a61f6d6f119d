#include "maintenance/PathInt.h"

#include "ui/Modal.h"
#include "ui/Prompts.h"

TfPathInt::TfPathInt(QWidget *parent)
    : maintenance::PathForm(parent, QStringLiteral("fPathInt"), QStringLiteral("Путь к Интернет-приложению"),
                            QSize(324, 152),
                            {{QStringLiteral("Приложение"), QStringLiteral("Edit1"), &maintenance::AppPaths::intAppName},
                             {QStringLiteral("Путь к приложению"), QStringLiteral("Edit2"), &maintenance::AppPaths::intAppPath},
                             {QStringLiteral("URL"), QStringLiteral("Edit3"), &maintenance::AppPaths::url}},
                            &maintenance::AppPaths::saveIntApp)
{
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
