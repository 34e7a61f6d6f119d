#include "dbengine/Session.h"

#include "dbengine/Aliases.h"
#include "kb/CaseSchema.h"
#include "kb/Schema.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace dbengine {

namespace {

// SQLITE_BUSY and SQLITE_LOCKED with their extended codes: another connection holds the
// file (or a table) and did not let go while the statement waited.
bool isBusy(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

// Lets go of a knowledge base another connection holds and says so.
[[noreturn]] void refuseBusy(QSqlDatabase &db, const QString &directory)
{
    db.close();
    throw KnowledgeBaseBusy(QStringLiteral("База знаний в каталоге «%1» занята: её держит другое соединение (идёт "
                                           "упаковка или долгая запись). Повторите попытку, когда оно её освободит.")
                                .arg(QDir::toNativeSeparators(directory)));
}

// Settings of a knowledge base the program may write to. Each is a write (switching to the
// write-ahead log changes the file's header), so they come only after the file is known to
// be a knowledge base.
void tune(QSqlDatabase &db, const QString &directory)
{
    // The engine library writes through a connection of its own while the program may still
    // be reading: in write-ahead-log mode readers never block that writer (nor it them).
    for (const QString &sql : {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL")}) {
        QSqlQuery q(db);
        if (q.exec(sql))
            continue;
        const QSqlError error = q.lastError();
        q = QSqlQuery();
        if (isBusy(error))
            refuseBusy(db, directory);
        throw kb::DbError(kb::errorText(error));
    }
}

// Another connection may hold the file for a moment: every statement, the first included,
// waits up to 10 seconds for it.
constexpr int kBusyTimeoutMs = 10000;

// Opens the file; runs no statement. A read-only connection to a base whose write-ahead log
// files are not both there (they cannot be made in a read-only directory) reads the file as
// it lies, which nobody can change there either.
QSqlDatabase connect(const QString &file, const QString &connectionName, bool readOnly)
{
    dropConnection(connectionName);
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
    kb::addRussianOrder(db);
    return db;
}

// A knowledge base is opened for reading only where it cannot be written: its directory
// (where SQLite keeps its journal) or the file itself is not writable.
bool writable(const QString &directory, const QString &file)
{
    return QFileInfo(directory).isWritable() && QFileInfo(file).isWritable();
}

const QString kServerDriver = QStringLiteral("QPSQL");

// What a server said when it refused a connection, sorted by what the user must do about it.
enum class Refusal { Unreachable, NoDatabase, Login };

Refusal refusalOf(const QString &serverText)
{
    const QString t = serverText.toLower();
    if (t.contains(QLatin1String("database \"")) && t.contains(QLatin1String("does not exist")))
        return Refusal::NoDatabase;
    if (t.contains(QLatin1String("password authentication failed")) ||
        t.contains(QLatin1String("authentication failed")) || t.contains(QLatin1String("no password supplied")) ||
        t.contains(QLatin1String("not permitted to log in")) ||
        (t.contains(QLatin1String("role \"")) && t.contains(QLatin1String("does not exist"))) ||
        t.contains(QLatin1String("no pg_hba.conf entry")) ||
        t.contains(QLatin1String("permission denied for database")))
        return Refusal::Login;
    return Refusal::Unreachable;
}

QString refusalMessage(const Source &source, const QString &serverText)
{
    switch (refusalOf(serverText)) {
    case Refusal::NoDatabase:
        return QStringLiteral("На сервере PostgreSQL «%1» нет базы данных «%2»: %3")
            .arg(source.server(), source.database, serverText);
    case Refusal::Login:
        return QStringLiteral("Сервер PostgreSQL «%1» отказал во входе в базу данных «%2»%3: %4")
            .arg(source.server(), source.database,
                 source.user.isEmpty() ? QString()
                                       : QStringLiteral(" пользователю «%1»").arg(source.user),
                 serverText);
    case Refusal::Unreachable:
        break;
    }
    return QStringLiteral("Не удалось подключиться к серверу PostgreSQL «%1», база данных «%2»: %3")
        .arg(source.server(), source.database, serverText);
}

QString missingColumnMessage(const QString &where, const QString &table, const QString &column)
{
    return QStringLiteral("В базе знаний %1 нет столбца %2 таблицы %3: её таблицы устроены не так, как у "
                          "базы знаний этой программы (создайте базу знаний заново командой «zelmora-cli init» "
                          "и перенесите в неё записи)")
        .arg(where, column, table);
}

}  // namespace

void dropConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase old = QSqlDatabase::database(connectionName, false);
        old.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase connectServer(const Source &source, const QString &connectionName)
{
    dropConnection(connectionName);
    if (!QSqlDatabase::isDriverAvailable(kServerDriver))
        throw kb::DbError(QStringLiteral("Не удалось подключиться к серверу PostgreSQL «%1», база данных «%2»: "
                                         "драйвер QPSQL не установлен (пакет libqt6sql6-psql)")
                              .arg(source.server(), source.database));
    QSqlDatabase db = QSqlDatabase::addDatabase(kServerDriver, connectionName);
    if (!source.host.isEmpty())
        db.setHostName(source.host);
    if (source.port)
        db.setPort(source.port);
    if (!source.user.isEmpty())
        db.setUserName(source.user);
    db.setDatabaseName(source.database);
    // A server that does not answer is given up after a while rather than waited for
    // without end; the password, if the server asks for one, comes from ~/.pgpass or
    // PGPASSWORD, which the client library reads itself.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=zelmora"));
    if (!db.open())
        throw kb::DbError(refusalMessage(source, kb::errorText(db.lastError())));
    // Texts travel as UTF-8 whatever the database's default; messages of the server stay in
    // the language it was set up with.
    kb::execSql(db, QStringLiteral("SET client_encoding TO 'UTF8'"));
    // The server's compiling of a statement to machine code pays for statements that run for
    // seconds. The program's run for milliseconds, yet the estimate for a correlated
    // subquery (the engine's reading of the conditions) is large enough to have one
    // compiled, which tripled its time. A server without the setting (before version 11)
    // refuses it, and has nothing to turn off.
    QSqlQuery(db).exec(QStringLiteral("SET jit = off"));
    return db;
}

QSqlDatabase openSource(const Source &source, const QString &connectionName)
{
    if (!source.isServer())
        return openKnowledgeBase(source.directory, connectionName);
    QSqlDatabase db = connectServer(source, connectionName);
    if (!kb::hasSchema(db)) {
        db.close();
        throw kb::DbError(QStringLiteral("В базе данных «%2» на сервере PostgreSQL «%1» нет базы знаний: "
                                         "в ней нет таблиц базы знаний (их создаёт команда "
                                         "«zelmora-cli init»)")
                              .arg(source.server(), source.database));
    }
    if (const auto [table, column] = kb::missingColumn(db); !table.isEmpty()) {
        db.close();
        throw kb::DbError(missingColumnMessage(
            QStringLiteral("в базе данных «%1» на сервере PostgreSQL «%2»").arg(source.database, source.server()), table,
            column));
    }
    // A login the owner has given no rights on the tables opens the database and sees the
    // tables, and would fail only at its first read, with the server's words for it.
    QSqlQuery rights(db);
    rights.setForwardOnly(true);
    if (rights.exec(QStringLiteral("SELECT current_user, t FROM unnest(ARRAY['%1']) AS t "
                                   "WHERE NOT has_table_privilege(t, 'SELECT')")
                        .arg(kb::tableNames().join(QStringLiteral("','")).toLower())) &&
        rights.next()) {
        const QString user = rights.value(0).toString(), table = rights.value(1).toString().toUpper();
        rights.finish();
        db.close();
        throw kb::DbError(QStringLiteral("У пользователя «%1» нет прав на таблицы базы знаний в базе данных «%2» на "
                                         "сервере PostgreSQL «%3» (нет права чтения таблицы %4): права даёт владелец "
                                         "базы данных командой GRANT")
                              .arg(user, source.database, source.server(), table));
    }
    // A base on a server made before the cases gets their tables where the login may create
    // them; where it may not, the base opens all the same, without cases.
    if (!kb::hasCaseTables(db)) {
        try {
            kb::createCaseTables(db);
        } catch (const kb::DbError &) {
        }
    }
    return db;
}

void createKnowledgeBase(const Source &source)
{
    if (!source.isServer()) {
        createKnowledgeBase(source.directory);
        return;
    }
    const QString name = QStringLiteral("zelmora-create");
    {
        QSqlDatabase db = connectServer(source, name);
        kb::createSchema(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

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
    // A base another connection holds for itself (packing, a long write) cannot even be
    // read until it lets go; the list of tables would then come back empty and the base
    // would look like no knowledge base at all. Say that it is busy instead.
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && isBusy(probe.lastError())) {
            probe = QSqlQuery();
            refuseBusy(db, directory);
        }
    }
    // First make sure it is a knowledge base, by reading alone: a file that is not one is
    // left exactly as it was.
    if (!kb::hasSchema(db)) {
        db.close();
        throw kb::DbError(QStringLiteral("В каталоге «%1» нет базы знаний: файл %2 не содержит "
                                         "таблиц базы знаний")
                              .arg(directory, QFileInfo(file).fileName()));
    }
    if (const auto [table, column] = kb::missingColumn(db); !table.isEmpty()) {
        db.close();
        throw kb::DbError(missingColumnMessage(QStringLiteral("в каталоге «%1»").arg(directory), table, column));
    }
    if (!readOnly)
        tune(db, directory);
    // A knowledge base made before the cases gets their tables, empty, when it is opened for
    // writing; nothing else in it changes. One opened for reading has no cases to show.
    if (!readOnly && !kb::hasCaseTables(db))
        kb::createCaseTables(db);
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
        tune(db, directory);
        kb::createSchema(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase openAlias(const QString &alias, const QString &connectionName)
{
    Source source;
    try {
        source = AliasConfig::source(alias);
    } catch (const ConfigError &e) {
        throw kb::DbError(e.text());
    }
    return openSource(source, connectionName);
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
    try {
        source_ = AliasConfig::source(alias);
    } catch (const ConfigError &) {
        // openAlias() below says what is wrong with the alias.
        source_ = Source::ofDirectory({});
    }
    opened(dbengine::openAlias(alias, QLatin1String(QSqlDatabase::defaultConnection)));
}

void Session::openDirectory(const QString &directory) { openSource(Source::ofDirectory(directory)); }

void Session::openSource(const QString &source) { openSource(Source::parse(source)); }

void Session::openSource(const Source &source)
{
    checkPassword();
    alias_.clear();
    source_ = source;
    opened(dbengine::openSource(source, QLatin1String(QSqlDatabase::defaultConnection)));
}

void Session::opened(const QSqlDatabase &db)
{
    readOnly_ = dbengine::isReadOnly(db);
    if (source_.isServer()) {
        notice_.clear();
        return;
    }
    const QString &directory = source_.directory;
    const QString key = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    if (!readOnly_) {
        noticeGiven_.remove(key);
        notice_.clear();
    } else if (!noticeGiven_.contains(key)) {
        noticeGiven_.insert(key);
        notice_ = readOnlyNotice(directory);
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
    dropConnection(QLatin1String(QSqlDatabase::defaultConnection));
}

void Session::reopen()
{
    close();
    if (!alias_.isEmpty())
        openAlias(alias_);
    else
        openSource(source_);
}

bool Session::isOpen() const
{
    return QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)) &&
           QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
}

}  // namespace dbengine
