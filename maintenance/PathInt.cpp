/*
 * Sets up TfPathInt as a PathForm with three fields, saved through saveIntApp. LaunchInternet
 * either starts the configured Internet application or, when none is configured, starts the
 * program's own web server and opens the browser at its address once the server has had a moment
 * to start.
 */
#include "maintenance/PathInt.h"

#include "dbengine/Session.h"
#include "maintenance/Launch.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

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
    const AppPaths &paths = AppPaths::current();
    // Without a configured application, the program's own web launch is built from the application
    // directory, the session's alias and, when the session is open, its source text.
    if (!internetConfigured(paths)) {
        const dbengine::Session &session = dbengine::Session::instance();
        const WebLaunch web = ownWebLaunch(paths, QCoreApplication::applicationDirPath(), session.alias(),
                                           session.isOpen() ? session.source().text() : QString());
        const QString message = launchOwnWeb(web);
        // A non-empty message means the start failed, so the browser is not opened.
        if (!message.isEmpty()) {
            ui::Prompts::instance().warning(parent, message);
            return;
        }
        // The server needs a moment before it answers; the browser is opened after it.
        const QUrl url(web.address);
        // The timer is owned by the application object and captures the URL by value, so it still
        // fires if the caller's widget is gone after 1.5 seconds.
        QTimer::singleShot(1500, QCoreApplication::instance(), [url] { QDesktopServices::openUrl(url); });
        return;
    }
    const QString message = launchInternet(paths);
    if (!message.isEmpty())
        ui::Prompts::instance().warning(parent, message);
}

}  // namespace maintenance
