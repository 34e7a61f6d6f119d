#include "dbengine/Session.h"

#include "dbengine/Aliases.h"
#include "kb/Schema.h"
#include "kb/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace dbengine {

namespace {

// Settings of a knowledge base the program may write to. Each is a write (switching to the
// write-ahead log changes the file's header), so they come only after the file is known to
// be a knowledge base.
void tune(QSqlDatabase &db)
{
    // The engine library writes through a connection of its own while the program may still
    // be reading: in write-ahead-log mode readers never block that writer (nor it them).
    kb::execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    kb::execSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
}

// Another connection may hold the file for a moment: every statement, the first included,
// waits up to 10 seconds for it.
constexpr int kBusyTimeoutMs = 10000;

// Opens the file; runs no statement. A read-only connection to a base whose write-ahead log
// files are not both there (they cannot be made in a read-only directory) reads the file as
// it lies, which nobody can change there either.
QSqlDatabase connect(const QString &file, const QString &connectionName, bool readOnly)
{
    if (QSqlDatabase::contains(connectionName)) {
        {
            QSqlDatabase old = QSqlDatabase::database(connectionName, false);
            old.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs)};
    QString name = file;
    if (readOnly) {
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
        if (!QFileInfo::exists(file + QStringLiteral("-wal")) || !QFileInfo::exists(file + QStringLiteral("-shm"))) {
            options << QStringLiteral("QSQLITE_OPEN_URI");
            name = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                   QStringLiteral("?immutable=1");
        }
    }
    db.setConnectOptions(options.join(u';'));
    db.setDatabaseName(name);
    if (!db.open())
        throw kb::DbError(QStringLiteral("Не удалось открыть базу знаний %1: %2").arg(file, kb::errorText(db.lastError())));
    return db;
}

// A knowledge base is opened for reading only where it cannot be written: its directory
// (where SQLite keeps its journal) or the file itself is not writable.
bool writable(const QString &directory, const QString &file)
{
    return QFileInfo(directory).isWritable() && QFileInfo(file).isWritable();
}

}  // namespace

QString databaseFile(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("kolbex.db"));
}

bool isReadOnly(const QSqlDatabase &db)
{
    return db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
}

QString readOnlyNotice(const QString &directory)
{
    return QStringLiteral("Каталог базы знаний «%1» недоступен для записи: база знаний открыта только "
                          "для чтения, изменения в ней невозможны.")
        .arg(QDir::toNativeSeparators(directory));
}

QSqlDatabase openKnowledgeBase(const QString &directory, const QString &connectionName)
{
    const QString file = databaseFile(directory);
    if (!QFileInfo(directory).isDir())
        throw kb::DbError(QStringLiteral("Каталог базы знаний «%1» не найден").arg(directory));
    if (!QFileInfo::exists(file))
        throw kb::DbError(QStringLiteral("В каталоге «%1» нет базы знаний").arg(directory));
    const bool readOnly = !writable(directory, file);
    QSqlDatabase db = connect(file, connectionName, readOnly);
    // First make sure it is a knowledge base, by reading alone: a file that is not one is
    // left exactly as it was.
    if (!kb::hasSchema(db)) {
        db.close();
        throw kb::DbError(QStringLiteral("В каталоге «%1» нет базы знаний: файл %2 не содержит "
                                         "таблиц базы знаний")
                              .arg(directory, QFileInfo(file).fileName()));
    }
    if (!readOnly)
        tune(db);
    // SQLite keeps 2 MiB of pages by default; a knowledge base of a hundred thousand rules
    // then moves its pages between the program and the system over and over while it is
    // generated, its network rebuilt or its rules listed. 16 MiB holds what one such piece
    // of work goes through again and again. A setting of the connection only: nothing is
    // written.
    kb::execSql(db, QStringLiteral("PRAGMA cache_size=-16384"));
    return db;
}

void createKnowledgeBase(const QString &directory)
{
    if (!QDir().mkpath(directory))
        throw kb::DbError(QStringLiteral("Не удалось создать каталог «%1»").arg(directory));
    const QString name = QStringLiteral("zelmora-create");
    {
        QSqlDatabase db = connect(databaseFile(directory), name, false);
        tune(db);
        kb::createSchema(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase openAlias(const QString &alias, const QString &connectionName)
{
    QString directory;
    try {
        directory = AliasConfig::directory(alias);
    } catch (const ConfigError &e) {
        throw kb::DbError(e.text());
    }
    if (directory.isEmpty())
        throw kb::DbError(QStringLiteral("Псевдоним базы данных %1 не найден").arg(alias));
    return openKnowledgeBase(directory, connectionName);
}

Session &Session::instance()
{
    static Session session;
    return session;
}

void Session::addPassword(const QString &password) { password_ = password; }

void Session::checkPassword() const
{
    if (password_.isEmpty())
        throw kb::DbError(QStringLiteral("Таблицы базы знаний защищены паролем"));
    if (password_ != kTablePassword)
        throw kb::DbError(QStringLiteral("Неверный пароль таблиц базы знаний"));
}

void Session::openAlias(const QString &alias)
{
    checkPassword();
    alias_ = alias;
    directory_ = AliasConfig::directory(alias);
    opened(dbengine::openAlias(alias, QLatin1String(QSqlDatabase::defaultConnection)));
}

void Session::openDirectory(const QString &directory)
{
    checkPassword();
    alias_.clear();
    directory_ = directory;
    opened(openKnowledgeBase(directory, QLatin1String(QSqlDatabase::defaultConnection)));
}

void Session::opened(const QSqlDatabase &db)
{
    readOnly_ = dbengine::isReadOnly(db);
    const QString key = QDir::cleanPath(QFileInfo(directory_).absoluteFilePath());
    if (!readOnly_) {
        noticeGiven_.remove(key);
        notice_.clear();
    } else if (!noticeGiven_.contains(key)) {
        noticeGiven_.insert(key);
        notice_ = readOnlyNotice(directory_);
    }
}

QString Session::takeReadOnlyNotice()
{
    QString text;
    text.swap(notice_);
    return text;
}

void Session::close()
{
    readOnly_ = false;
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void Session::reopen()
{
    close();
    if (!alias_.isEmpty())
        openAlias(alias_);
    else
        openDirectory(directory_);
}

bool Session::isOpen() const
{
    return QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)) &&
           QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
}

}  // namespace dbengine
