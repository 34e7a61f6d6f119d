#include "maintenance/Launch.h"

#include "dbengine/Aliases.h"
#include "dbengine/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace maintenance {

namespace {

const QString kMain = QStringLiteral("Main");

bool write(const QList<QPair<QString, QString>> &keys)
{
    bool ok = true;
    // Each key as a write of its own: the file is read, changed and written back each time.
    for (const auto &[key, value] : keys)
        ok = dbengine::writeSetting(kMain, key, value) && ok;
    return ok;
}

QString launch(const QString &file, const QString &name, const QString &directory,
               const QStringList &arguments)
{
    // A directory is not a program file: without settings the Ormix program's path is the
    // separator alone, the root directory.
    if (!QFileInfo(file).isFile())
        return QStringLiteral("Не найден файл ") + file + u',' + QStringLiteral(" указанный в пути к базе данных");
    // The absolute path: a relative one would be looked for from the new working directory.
    if (!QProcess::startDetached(QFileInfo(file).absoluteFilePath(), arguments, directory))
        return QStringLiteral("Ошибка выполнения ") + name;
    return {};
}

}  // namespace

AppPaths AppPaths::fromSettings()
{
    const dbengine::MainSettings s = dbengine::readMainSettings();
    return {s.winAppName, s.winAppPath, s.intAppName, s.intAppPath, s.url};
}

AppPaths &AppPaths::current()
{
    static AppPaths paths;
    return paths;
}

bool AppPaths::saveWinApp() const
{
    return write({{QStringLiteral("WinAppPath"), winAppPath}, {QStringLiteral("WinAppName"), winAppName}});
}

bool AppPaths::saveIntApp() const
{
    return write({{QStringLiteral("IntAppPath"), intAppPath},
                  {QStringLiteral("IntAppName"), intAppName},
                  {QStringLiteral("URL"), url}});
}

QString ormixFile(const AppPaths &paths) { return paths.winAppPath + QDir::separator() + paths.winAppName; }

QString internetFile(const AppPaths &paths) { return paths.intAppPath + paths.intAppName; }

QString launchOrmix(const AppPaths &paths)
{
    return launch(ormixFile(paths), paths.winAppName, paths.winAppPath, {});
}

QString launchInternet(const AppPaths &paths)
{
    // An empty address is no argument at all, as an empty parameter string is.
    return launch(internetFile(paths), paths.intAppName, paths.intAppPath,
                  paths.url.isEmpty() ? QStringList() : QStringList{paths.url});
}

bool internetConfigured(const AppPaths &paths) { return !paths.intAppName.trimmed().isEmpty(); }

WebLaunch ownWebLaunch(const AppPaths &paths, const QString &programDir, const QString &alias, const QString &source)
{
    WebLaunch w;
    w.program = QDir(programDir).filePath(QStringLiteral("zelmora-web"));
    w.address = paths.url.trimmed().isEmpty() ? kDefaultWebAddress : paths.url.trimmed();
    if (alias != dbengine::kAliasName && !source.isEmpty())
        w.arguments << QStringLiteral("--db") << source;
    w.arguments << w.address;
    return w;
}

QString launchOwnWeb(const WebLaunch &launch)
{
    if (!QFileInfo(launch.program).isFile())
        return QStringLiteral("Не найден файл ") + launch.program;
    if (!QProcess::startDetached(launch.program, launch.arguments, QFileInfo(launch.program).absolutePath()))
        return QStringLiteral("Ошибка выполнения zelmora-web");
    return {};
}

}  // namespace maintenance
