#include "maintenance/Location.h"

#include "dbengine/Aliases.h"
#include "dbengine/Session.h"
#include "kb/Schema.h"
#include "kb/Sql.h"

#include <QDir>
#include <QSqlDatabase>
#include <QStorageInfo>

#include <algorithm>

namespace maintenance {

QString aliasPath()
{
    // An alias on a server has no directory: its first line names the host.
    if (dbengine::AliasConfig::isServer(dbengine::kAliasName))
        return {};
    const QStringList params = dbengine::AliasConfig::params(dbengine::kAliasName);
    if (params.isEmpty())
        return {};
    const QString &first = params.first();
    const int eq = first.indexOf(u'=');
    return eq < 0 ? QString() : first.mid(eq + 1);
}

QString aliasServerNote()
{
    if (!dbengine::AliasConfig::isServer(dbengine::kAliasName))
        return {};
    const dbengine::Source s = dbengine::Source::ofServerParams(dbengine::AliasConfig::params(dbengine::kAliasName));
    return QStringLiteral("Псевдоним %1 указывает на базу данных «%2» на сервере PostgreSQL «%3»")
        .arg(dbengine::kAliasName, s.database, s.server());
}

bool holdsKnowledgeBase(const QString &directory)
{
    const QString name = QStringLiteral("zelmora-probe");
    bool holds = false;
    try {
        // Opening refuses a directory without the database file and a file without the tables.
        QSqlDatabase db = dbengine::openKnowledgeBase(directory, name);
        holds = kb::hasSchema(db);
        db.close();
    } catch (const dbengine::KnowledgeBaseBusy &) {
        // A base there, held by another connection: neither "no knowledge base" nor one to
        // create anew.
        QSqlDatabase::removeDatabase(name);
        throw;
    } catch (const kb::DbError &) {
        holds = false;
    }
    QSqlDatabase::removeDatabase(name);
    return holds;
}

void applyAliasPath(const QString &directory)
{
    dbengine::Session &session = dbengine::Session::instance();
    // The session is opened again on whatever it was opened on before (also after a failed
    // start, which leaves the alias it tried).
    const bool reopen = session.isOpen() || !session.alias().isEmpty() || !session.directory().isEmpty();
    session.close();
    try {
        if (dbengine::AliasConfig::isServer(dbengine::kAliasName)) {
            // From a server to a directory: the alias becomes a standard one; the server's
            // parameters mean nothing for a directory.
            dbengine::RegisterAlias(dbengine::kAliasName, directory, dbengine::kDriverParadox);
        } else {
            QStringList params = dbengine::AliasConfig::params(dbengine::kAliasName);
            const QString path = QStringLiteral("PATH=") + directory;
            if (params.isEmpty())
                params << path;
            else
                params[0] = path;
            dbengine::AliasConfig::setParams(dbengine::kAliasName, params);
        }
    } catch (...) {
        if (reopen) {
            try {
                session.reopen();
            } catch (...) {
            }
        }
        throw;
    }
    if (reopen)
        session.reopen();
}

bool createSubdirectory(const QString &parent, const QString &name)
{
    const QString plain = name.trimmed();
    if (plain.isEmpty() || plain == u'.' || plain == QStringLiteral("..") || plain.contains(u'/') ||
        plain.contains(QDir::separator()) || plain.contains(QChar(0)))
        return false;
    QDir dir(parent);
    if (parent.isEmpty() || !dir.exists() || dir.exists(plain))
        return false;
    return dir.mkdir(plain);
}

QStringList driveRoots()
{
    QStringList roots;
    for (const QFileInfo &drive : QDir::drives())
        roots << QDir::cleanPath(drive.absoluteFilePath());
    QStringList mounts;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            mounts << QDir::cleanPath(volume.rootPath());
    std::sort(mounts.begin(), mounts.end());
    for (const QString &m : mounts)
        if (!roots.contains(m))
            roots << m;
    return roots;
}

}  // namespace maintenance
