/*
 * Test support shared by the knowledge-base tests, which run either on files in a temporary
 * directory or, when an environment variable names PostgreSQL, on a server given by a second
 * variable. Over an administrator connection it creates and drops one database per test, and ends
 * sessions and closes this process's connections before a drop. Builder functions insert rows
 * through the default database with quoted text and return the generated key; refuseRows and
 * allowRowsAgain add and remove triggers that make statements fail, and runCli starts the
 * command-line program. KbTest's SetUp makes the directories, database and alias and opens the
 * session; TearDown closes it before dropping every database the test made.
 */
#include "TestKb.h"

#include "dbengine/Aliases.h"
#include "dbengine/Copy.h"
#include "dbengine/Paths.h"
#include "dbengine/Session.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <unistd.h>

#include <utility>

namespace testing_kb {

bool onPostgres()
{
    // Any letter case matches. An unset variable gives an empty string, and with it the file
    // engine.
    return qEnvironmentVariable("ZELMORA_TEST_ENGINE").compare("postgresql", Qt::CaseInsensitive) == 0;
}

dbengine::Source testServer()
{
    return dbengine::Source::parse(qEnvironmentVariable("ZELMORA_TEST_PG"));
}

namespace {

const QString kAdminConnection = "zelmora-test-admin";

// The administrator's connection to the test server, opened once per test program.
QSqlDatabase admin()
{
    // A connection of this name is reused only while it is open; otherwise connectServer is called
    // again under the same name.
    if (QSqlDatabase::contains(kAdminConnection)) {
        QSqlDatabase db = QSqlDatabase::database(kAdminConnection, false);
        if (db.isOpen())
            return db;
    }
    return dbengine::connectServer(testServer(), kAdminConnection);
}

void adminSql(const QString &sql)
{
    kb::execSql(admin(), sql);
}

}  // namespace

void endSessions(const QString &database)
{
    QSqlQuery q(admin());
    // Ends every other server session on the database, except this connection's own. A failure
    // throws DbError with the server's text.
    q.prepare("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :P0 AND pid <> pg_backend_pid()");
    q.bindValue(":P0", database);
    if (!q.exec())
        throw kb::DbError(kb::errorText(q.lastError()));
}

namespace {

// Every connection of this process to a database is closed (the program's, the engine
// library's, a copy's), so that it can be dropped and no connection is left on a database
// that is gone.
void closeConnectionsTo(const QString &database)
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // The administrator's connection stays open, because the DROP is sent over it.
        if (name == kAdminConnection)
            continue;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Only PostgreSQL connections to that database name are closed; they stay registered and
        // can be opened again.
        if (kb::isPostgres(db) && db.databaseName() == database)
            db.close();
    }
}

// The name goes into the statement unquoted, so it has to be a plain identifier such as zt_1234_1.
// IF EXISTS makes a database that is already gone no error.
void dropDatabase(const QString &database)
{
    closeConnectionsTo(database);
    // FORCE: a zelmora-cli a test left running lets go too.
    adminSql(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
}

void createDatabase(const QString &database)
{
    // template0 is the source because the encoding and collation given here may differ from the
    // server's default template.
    adminSql(QString("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(database));
}

}  // namespace

QString postgresUnavailable()
{
    // Worked out once per program and kept. An empty string means the server can be reached;
    // otherwise it holds the reason, which SetUp prints.
    static const QString reason = [] {
        if (qEnvironmentVariableIsEmpty("ZELMORA_TEST_PG"))
            return QString("ZELMORA_TEST_PG is not set (no PostgreSQL server for the tests; "
                           "make test starts one with tools/pg-test-server.sh)");
        try {
            // admin() throws DbError when the server cannot be reached; the connection it opens
            // stays for the rest of the program.
            admin();
        } catch (const kb::DbError &e) {
            return QString("the PostgreSQL server of ZELMORA_TEST_PG cannot be reached: ") + e.text();
        }
        return QString();
    }();
    return reason;
}

qint64 insert(const QString &sql)
{
    QSqlQuery q(kb::defaultDb());
    if (!q.exec(sql))
        throw kb::DbError(q.lastError().text() + " in: " + sql);
    // A statement that gave its own key (or a table without a generated one) has no key to
    // tell; the builders' callers only use the key of a generated one.
    if (!kb::isPostgres(kb::defaultDb()))
        return q.lastInsertId().toLongLong();
    try {
        return kb::insertedKey(q, kb::defaultDb());
    } catch (const kb::DbError &) {
        return 0;
    }
}

void refuseRows(const QString &name, const QString &table, const QString &event, const QString &condition,
                const QString &message)
{
    // Single quotes in the message are doubled for the SQL literal, so O'Neil is written O''Neil.
    const QString text = QString(message).replace("'", "''");
    if (!kb::isPostgres(kb::defaultDb())) {
        // `event` is the statement kind, such as DELETE, and `condition` an expression over OLD or
        // NEW. Without PostgreSQL one trigger with a WHEN clause aborts the statement.
        kb::execSql(QString("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                        .arg(name, event, table, condition, text));
        return;
    }
    // On PostgreSQL the trigger calls a function named after it with _refuse appended. The
    // function raises the message when the condition holds; otherwise it returns the row so the
    // statement goes on, OLD for a delete and NEW for the rest.
    kb::execSql(QString("CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "IF %2 THEN RAISE EXCEPTION '%3'; END IF; "
                        "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
                    .arg(name, condition, text));
    // FOR EACH ROW gives the condition a row to test through OLD and NEW.
    kb::execSql(QString("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_refuse()")
                    .arg(name, event, table));
}

void allowRowsAgain(const QString &name, const QString &table)
{
    // Takes the same name and table as refuseRows. PostgreSQL needs the table to find the trigger,
    // and the function is dropped after the trigger that uses it.
    if (!kb::isPostgres(kb::defaultDb())) {
        kb::execSql("DROP TRIGGER " + name);
        return;
    }
    kb::execSql(QString("DROP TRIGGER %1 ON %2").arg(name, table));
    kb::execSql(QString("DROP FUNCTION %1_refuse()").arg(name));
}

static QString quote(const QString &s)
{
    // Example: O'Neil becomes 'O''Neil', outer quotes included, ready to splice into a statement.
    QString t = s;
    t.replace("'", "''");
    return "'" + t + "'";
}

int topic(const QString &name, int key)
{
    // The builders splice their values into the statement, and the returned key is narrowed to
    // int.
    return int(insert(QString("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_TEXT, TOPIC_KEY) VALUES (%1, '', %2)")
                          .arg(quote(name))
                          .arg(key)));
}

int task(int topicId, const QString &name, int trustLimit)
{
    // GOALFACT_ID is 1, as saveTask writes it.
    return int(insert(QString("INSERT INTO TTASK (TASK_NAME, GOALFACT_ID, TRUSTLIMIT, DESCRIPTION, TOPIC_ID) "
                              "VALUES (%1, 1, %2, '', %3)")
                          .arg(quote(name))
                          .arg(trustLimit)
                          .arg(topicId)));
}

int subtask(int taskId, const QString &name, int turn)
{
    return int(insert(QString("INSERT INTO TSUBTASK (SUBTASK_NAME, COMMENTS, TURN, TASK_ID) VALUES (%1, '', %2, %3)")
                          .arg(quote(name))
                          .arg(turn)
                          .arg(taskId)));
}

int fact(int taskId, const QString &name, const QString &shortName, const QString &type, int goal,
         int multy, int normal, int nonDet, const QString &question)
{
    // Each .arg fills the lowest placeholder left, so the arguments follow %1 to %9 rather than
    // the parameter order: nonDet fills %6, ahead of multy (%7) and normal (%8). An empty question
    // becomes the name with a question mark appended, and COMPLEX is always 0.
    return int(insert(QString("INSERT INTO TFACT (FACT_NAME, FACT_SHORT, FACT_QUESTION, TASK_ID, GOAL, "
                              "COMPLEX, NON_DET, ALIAS, MULTY, FACT_TEXT, NORMAL, TYPE) "
                              "VALUES (%1, %2, %3, %4, %5, 0, %6, '', %7, '', %8, %9)")
                          .arg(quote(name), quote(shortName),
                               quote(question.isEmpty() ? name + "?" : question))
                          .arg(taskId)
                          .arg(goal)
                          .arg(nonDet)
                          .arg(multy)
                          .arg(normal)
                          .arg(quote(type))));
}

int value(int factId, const QString &mean)
{
    return int(insert(QString("INSERT INTO TVALUE (FACT_ID, VALUE_MEAN, VALUE_TEXT) VALUES (%1, %2, '')")
                          .arg(factId)
                          .arg(quote(mean))));
}

int rule(int taskId, int subtaskId, int factId, int valueId, int trust, const QString &action)
{
    return int(insert(QString("INSERT INTO TRULE (FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, RULE_SOURCE, ACTION) "
                              "VALUES (%1, %2, %3, %4, %5, '', %6)")
                          .arg(factId)
                          .arg(valueId)
                          .arg(taskId)
                          .arg(trust)
                          .arg(subtaskId)
                          .arg(quote(action))));
}

int condition(int ruleId, int factId, int valueId, int relation, const QString &action, int metaId)
{
    // META is 'F' for a rule's condition (metaId -1) and 'T' otherwise, matching how META_ID -1
    // marks rule conditions. `relation` is written to NOTEQUAL, and BOOL is always 'F'.
    return int(insert(QString("INSERT INTO TCONDITION (FACT_ID, VALUE_ID, BOOL, RULE_ID, META_ID, META, NOTEQUAL, ACTION) "
                              "VALUES (%1, %2, 'F', %3, %4, %5, %6, %7)")
                          .arg(factId)
                          .arg(valueId)
                          .arg(ruleId)
                          .arg(metaId)
                          .arg(quote(metaId == -1 ? "F" : "T"))
                          .arg(relation)
                          .arg(quote(action))));
}

int meta(int taskId, int fromSubtask, int toSubtask)
{
    // fromSubtask goes to OLDSUBTASK_ID and toSubtask to SUBTASK_ID.
    return int(insert(QString("INSERT INTO TMETA (OLDSUBTASK_ID, SUBTASK_ID, TASK_ID) VALUES (%1, %2, %3)")
                          .arg(fromSubtask)
                          .arg(toSubtask)
                          .arg(taskId)));
}

QStringList rows(const QString &sql)
{
    QSqlQuery q(kb::defaultDb());
    // A failed statement throws DbError, with the statement's text appended.
    if (!q.exec(sql))
        throw kb::DbError(q.lastError().text() + " in: " + sql);
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        // Each row becomes its fields as text joined by tabs: a row (3, 'Да') gives "3\tДа".
        out << fields.join('\t');
    }
    return out;
}

CliRun runCli(const QStringList &args, const QString &configDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program reads the test's configuration directory and runs without a display.
    env.insert("XDG_CONFIG_HOME", configDir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QString(ZELMORA_BIN_DIR) + "/zelmora-cli", args);
    // Waits at most 120 s. A run that did not end normally reports exit code -1.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace testing_kb

dbengine::Source KbTest::kbSource() const
{
    // An empty database_ means the file engine, with the base in kbDir().
    if (database_.isEmpty())
        return dbengine::Source::ofDirectory(kbDir());
    dbengine::Source s = testing_kb::testServer();
    s.database = database_;
    return s;
}

dbengine::Source KbTest::newSource(const QString &name)
{
    if (database_.isEmpty())
        return dbengine::Source::ofDirectory(dir_.filePath(name));
    // On PostgreSQL a fresh database named after the test's own, such as zt_1234_1_copy for the
    // name copy, is created now and recorded, so that TearDown drops it. On files the source is
    // only a path under the test directory.
    dbengine::Source s = kbSource();
    s.database = database_ + "_" + name;
    testing_kb::createDatabase(s.database);
    moreDatabases_ << s.database;
    return s;
}

void KbTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(programDir());
    QDir().mkpath(configDir());
    // Set before anything reads configuration, so the tests never use the user's own.
    qputenv("XDG_CONFIG_HOME", configDir().toUtf8());
    dbengine::setProgramDir(programDir());
    // The program directory holds the engine library, as an installed program's does.
    QFile::link(QString(ZELMORA_BIN_DIR) + "/libquorbbde.so", programDir() + "libquorbbde.so");
    if (testing_kb::onPostgres()) {
        // The program skips every test when there is no server (see TestMain.cpp).
        ASSERT_TRUE(testing_kb::postgresUnavailable().isEmpty()) << testing_kb::postgresUnavailable().toStdString();
        static int made = 0;
        // The process id and a counter keep names apart across test programs running side by side
        // and across tests in one program: zt_1234_1, then zt_1234_2.
        database_ = QString("zt_%1_%2").arg(getpid()).arg(++made);
        testing_kb::createDatabase(database_);
        // The directory exists on both engines, for the files a test keeps beside the base.
        QDir().mkpath(kbDir());
    }
    // Every test starts with the session open, through the standard alias, on a new knowledge
    // base.
    dbengine::createKnowledgeBase(kbSource());
    dbengine::RegisterAlias(dbengine::kAliasName, kbSource());
    auto &session = dbengine::Session::instance();
    session.addPassword(dbengine::kTablePassword);
    session.openAlias(dbengine::kAliasName);
}

void KbTest::TearDown()
{
    // The session is closed first, so its connections do not hold the database that is about to be
    // dropped.
    dbengine::Session::instance().close();
    if (!database_.isEmpty()) {
        // A failed drop is recorded as a test failure rather than thrown, so the remaining
        // databases are still dropped.
        try {
            testing_kb::dropDatabase(database_);
        } catch (const kb::DbError &e) {
            ADD_FAILURE() << "the test's database cannot be dropped: " << e.text().toStdString();
        }
        database_.clear();
    }
    // std::exchange empties the list as it is walked, so no database is dropped twice.
    for (const QString &database : std::exchange(moreDatabases_, {})) {
        try {
            testing_kb::dropDatabase(database);
        } catch (const kb::DbError &e) {
            ADD_FAILURE() << "a database of the test cannot be dropped: " << e.text().toStdString();
        }
    }
    dbengine::setProgramDir({});
}

void KbTest::useSample()
{
    auto &session = dbengine::Session::instance();
    // The session is closed before its base is replaced, and reopened on the same alias at the
    // end.
    session.close();
    const QString sample = QString(ZELMORA_BIN_DIR) + "/DB_SAMPLE/";
    if (!database_.isEmpty()) {
        // A database as fresh as the sample's file: made again, then filled by the copy.
        testing_kb::dropDatabase(database_);
        testing_kb::createDatabase(database_);
        (void)dbengine::copyKnowledgeBase(dbengine::Source::ofDirectory(sample), kbSource());
    } else {
        // The old file is removed first, because QFile::copy does not overwrite an existing file.
        QFile::remove(dbengine::databaseFile(kbDir()));
        ASSERT_TRUE(QFile::copy(dbengine::databaseFile(sample), dbengine::databaseFile(kbDir())));
        // Owner read and write, so that the copy can be changed even when the sample's file is
        // read-only.
        QFile::setPermissions(dbengine::databaseFile(kbDir()), QFile::ReadOwner | QFile::WriteOwner);
    }
    session.openAlias(dbengine::kAliasName);
}
