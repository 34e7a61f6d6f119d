#pragma once
// The two outside programs: where they are (the process-wide values kept in section "Main"
// of zelmora.ini) and their launch. The workbench starts a program and forgets it: it does
// not wait for it and learns nothing more about it.

#include <QString>
#include <QStringList>

namespace maintenance {

struct AppPaths {
    QString winAppName;  // file name of the Ormix program, without directory
    QString winAppPath;  // its directory; the separator before the file name is added
    QString intAppName;  // file name of the Internet application
    QString intAppPath;  // its directory, ending with a separator: nothing is added
    QString url;         // the address handed to the Internet application

    // The values as section "Main" of the settings file holds them (empty when absent).
    static AppPaths fromSettings();
    // The process-wide values, read when the main window starts and changed by the dialogs.
    static AppPaths &current();

    // Write "WinAppPath" and "WinAppName", and "IntAppPath", "IntAppName" and "URL", in this
    // order, into section "Main". False when the file could not be written.
    bool saveWinApp() const;
    bool saveIntApp() const;
};

// The Ormix program: its directory, the platform's separator and its file name.
QString ormixFile(const AppPaths &paths);
// The Internet application: its directory followed directly by its file name.
QString internetFile(const AppPaths &paths);

// Start the program detached, in its directory as working directory (the Internet
// application with the address as its one argument). Returns the message to show: "Не найден
// файл ..." when there is no such file, "Ошибка выполнения ..." when it could not be started;
// empty when it was started.
QString launchOrmix(const AppPaths &paths);
QString launchInternet(const AppPaths &paths);

// With no Internet application configured (no file name), the workbench starts its own:
// zelmora-web from the program's directory, on the knowledge base the workbench has open (the
// alias Kolbex, which zelmora-web opens by itself, or else the source as --db), at the
// configured address or, without one, at kDefaultWebAddress; then the browser opens that
// address.
inline const QString kDefaultWebAddress = QStringLiteral("http://127.0.0.1:8080/");
bool internetConfigured(const AppPaths &paths);
struct WebLaunch {
    QString program;
    QStringList arguments;
    QString address;
};
WebLaunch ownWebLaunch(const AppPaths &paths, const QString &programDir, const QString &alias, const QString &source);
// Starts it detached; the message to show, empty when it was started.
QString launchOwnWeb(const WebLaunch &launch);

}  // namespace maintenance
