// Where a knowledge base lies: a directory or a database on a PostgreSQL server. Addresses,
// the alias on a server, what the user is told when a server cannot be used, init and copy
// between the two.

#include "TestKb.h"

#include "dbengine/Aliases.h"
#include "dbengine/Copy.h"
#include "dbengine/Session.h"
#include "engine/Engine.h"
#include "network/DataModule.h"
#include "kb/CaseSchema.h"
#include "kb/Schema.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"
#include "maintenance/Location.h"
#include "maintenance/Packing.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <memory>

#include <unistd.h>

using dbengine::Source;
using testing_kb::CliRun;

TEST(SourceText, DirectoriesAndAddressesAreRead)
{
    struct Case {
        const char *text;
        bool server;
        const char *host;
        int port;
        const char *database;
        const char *user;
    };
    const Case cases[] = {
        {"/home/kb", false, "", 0, "", ""},
        {"relative dir", false, "", 0, "", ""},
        {"postgresql://ann@db.example:6543/kolbex", true, "db.example", 6543, "kolbex", "ann"},
        {"postgres://db.example/kolbex", true, "db.example", 0, "kolbex", ""},
        {"postgresql://ann@/kb?host=/run/pg%20sock", true, "/run/pg sock", 0, "kb", "ann"},
        {"postgresql:///kb?host=/tmp/s&port=5433&user=bob", true, "/tmp/s", 5433, "kb", "bob"},
        {"postgresql://[::1]:5432/%D0%B1%D0%B0%D0%B7%D0%B0", true, "::1", 5432, "база", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Source s = Source::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(s.isServer(), c.server);
        if (!c.server) {
            EXPECT_EQ(s.directory, QString::fromUtf8(c.text));
            continue;
        }
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.database, QString::fromUtf8(c.database));
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        // Written out and read again, the address names the same database.
        const Source again = Source::parse(s.text());
        EXPECT_EQ(again.host, s.host);
        EXPECT_EQ(again.port, s.port);
        EXPECT_EQ(again.database, s.database);
        EXPECT_EQ(again.user, s.user);
        // And so does an alias's parameter list, which holds no password.
        const Source alias = Source::ofServerParams(s.aliasParams());
        EXPECT_EQ(alias.text(), s.text());
    }
    EXPECT_EQ(Source::parse("postgresql://u@/kb?host=/tmp/s").server(), "/tmp/s:5432");
    EXPECT_EQ(Source::parse("postgresql://u@h:7/kb").server(), "h:7");
}

TEST(SourceText, BadAddressesAreRefusedWithTheirReason)
{
    struct Case {
        const char *text;
        const char *inMessage;
    };
    const Case cases[] = {
        {"postgresql://ann@host/", "не указана база данных"},
        {"postgresql://ann:secret@host/kb", "пароль"},
        {"postgresql://host/kb?password=secret", "пароль"},
        {"postgresql://host:port/kb", "порта"},
        {"postgresql://host:70000/kb", "порта"},
        {"postgresql://host/kb?sslmode=require&x=1", "неизвестный параметр"},
    };
    for (const Case &c : cases) {
        try {
            Source::parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const kb::DbError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.inMessage))) << e.text().toStdString();
            // A password is not repeated; every other address is, for the user to find the fault.
            if (QString(c.text).contains("secret"))
                EXPECT_FALSE(e.text().contains("secret")) << e.text().toStdString();
            else
                EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.text))) << e.text().toStdString();
        }
    }
}

namespace {

// Every row of a table, in a fixed order, with values written the same way whichever engine
// they came from.
QStringList tableRows(QSqlDatabase db, const QString &table)
{
    const QSqlRecord record = db.record(kb::catalogName(db, table));
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        // A column the server keeps for itself is not part of the knowledge base.
        if (record.fieldName(i).compare("rowid", Qt::CaseInsensitive) != 0)
            columns << record.fieldName(i);
    QStringList order;
    for (int i = 1; i <= columns.size(); ++i)
        order << QString::number(i);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(','), table, order.join(','))))
        throw kb::DbError(kb::errorText(q.lastError()));
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                fields << "<null>";
            else if (v.typeId() == QMetaType::QByteArray)
                fields << "0x" + QString::fromLatin1(v.toByteArray().toHex());
            else
                fields << kb::numberText(v);
        }
        out << fields.join('\t');
    }
    return out;
}

class Opened {
public:
    Opened(const Source &s, const QString &name) : name_(name) { db_ = dbengine::openSource(s, name); }
    ~Opened()
    {
        db_ = QSqlDatabase();
        dbengine::dropConnection(name_);
    }
    QSqlDatabase db() const { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

}  // namespace

class Sources : public KbTest {
protected:
    QString sampleDir() const { return QString(ZELMORA_BIN_DIR) + "/DB_SAMPLE"; }
};

// The sample knowledge base into the test's base (on a server through the copy), out again
// into a new directory: every table the same, row by row, keys and all.
TEST_F(Sources, CopyThereAndBackGivesIdenticalRows)
{
    useSample();
    const Source back = newSource("back");
    const Source out = Source::ofDirectory(dir_.filePath("out"));
    CliRun r = testing_kb::runCli({"copy", "--from", kbSource().text(), "--to", out.directory}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("TRule")) << "progress on stderr: " << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    // And once more between two of the test's own engine.
    r = testing_kb::runCli({"copy", "--from", out.directory, "--to", back.text()}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    Opened sample(Source::ofDirectory(sampleDir()), "sample");
    Opened here(kbSource(), "here");
    Opened copied(out, "out");
    Opened again(back, "back");
    for (const QString &table : kb::tableNames() + kb::caseTableNames()) {
        SCOPED_TRACE(table.toStdString());
        const QStringList expected = tableRows(sample.db(), table);
        EXPECT_EQ(tableRows(here.db(), table), expected);
        EXPECT_EQ(tableRows(copied.db(), table), expected);
        EXPECT_EQ(tableRows(again.db(), table), expected);
    }
    EXPECT_GT(tableRows(sample.db(), "TRule").size(), 0);
    EXPECT_GT(tableRows(sample.db(), "TCaseAnswer").size(), 0);
}

// After a copy the next record of every keyed table gets a number above the copied ones.
TEST_F(Sources, NewRecordsAfterACopyGetNewKeys)
{
    useSample();
    const qint64 topics = kb::scalarInteger("SELECT MAX(TOPIC_ID) FROM TTOPIC");
    const qint64 rules = kb::scalarInteger("SELECT MAX(RULE_ID) FROM TRULE");
    ASSERT_GT(topics, 0);
    EXPECT_GT(testing_kb::topic("После копирования", 99), topics);
    const int task = int(kb::scalarInteger("SELECT MIN(TASK_ID) FROM TTASK"));
    const int fact = int(kb::scalarInteger("SELECT MIN(FACT_ID) FROM TFACT"));
    EXPECT_GT(testing_kb::rule(task, 0, fact, -1, 50), rules);
}

// A knowledge base with records is never copied into: refused, with nothing written.
TEST_F(Sources, CopyIntoAFilledBaseIsRefusedAndWritesNothing)
{
    testing_kb::topic("Своя тема");
    const QStringList before = testing_kb::rows("SELECT TOPIC_ID, TOPIC_NAME FROM TTOPIC");
    dbengine::Session::instance().close();
    const CliRun r = testing_kb::runCli({"copy", "--from", sampleDir(), "--to", kbSource().text()}, configDir());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("уже есть записи")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("TTopic")) << r.err.toStdString();
    dbengine::Session::instance().openAlias(dbengine::kAliasName);
    EXPECT_EQ(testing_kb::rows("SELECT TOPIC_ID, TOPIC_NAME FROM TTOPIC"), before);
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TRULE"), 0);
}

TEST_F(Sources, InitMakesTheTablesAndTheBaseOpens)
{
    const Source fresh = newSource("fresh");
    CliRun r = testing_kb::runCli({"init", fresh.text()}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        Opened opened(fresh, "fresh");
        EXPECT_TRUE(kb::hasSchema(opened.db()));
        for (const QString &table : {QString("TRule"), QString("TCondition"), QString("TVer")})
            for (const kb::IndexDefinition &index : kb::indexesOf(table))
                EXPECT_TRUE(kb::scalarInteger(
                                opened.db().driverName() == "QPSQL"
                                    ? QString("SELECT COUNT(*) FROM pg_indexes WHERE indexname = '%1'").arg(index.name.toLower())
                                    : QString("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'").arg(index.name),
                                opened.db()) == 1)
                    << index.name.toStdString();
    }
    // The base is usable from the command line at once.
    r = testing_kb::runCli({"--db", fresh.text(), "tasks"}, configDir());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
}

// The alias Kolbex on the test's base, as the fixture made it: the command line reaches the
// base through it alone, and on a server the configuration holds no password.
TEST_F(Sources, TheAliasLeadsTheCommandLineToTheBase)
{
    testing_kb::topic("Медицина");
    testing_kb::task(1, "Грипп");
    const CliRun r = testing_kb::runCli({"tasks"}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1\tГрипп\tМедицина\n");
    EXPECT_EQ(dbengine::Session::instance().source().isServer(), testing_kb::onPostgres());
    if (testing_kb::onPostgres()) {
        EXPECT_EQ(dbengine::AliasConfig::driver(dbengine::kAliasName), dbengine::kDriverPostgres);
        const QStringList params = dbengine::AliasConfig::params(dbengine::kAliasName);
        EXPECT_TRUE(params.contains("DATABASE=" + kbSource().database)) << params.join(' ').toStdString();
        EXPECT_FALSE(params.join(' ').contains("PASSWORD", Qt::CaseInsensitive));
        EXPECT_TRUE(dbengine::Session::instance().directory().isEmpty());
    }
}

TEST_F(Sources, PackingIsForADirectoryOnly)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "the refusal is for a knowledge base on a server";
    try {
        maintenance::packKnowledgeBase(true, {});
        ADD_FAILURE() << "packed a knowledge base on a server";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("только к базе знаний в каталоге")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(kbSource().database)) << e.text().toStdString();
    }
    // The program goes on working on its base.
    EXPECT_TRUE(dbengine::Session::instance().isOpen());
    EXPECT_NO_THROW(testing_kb::topic("После упаковки"));
}

// What the user reads when a knowledge base on a server cannot be used: each message names
// the server and the database and ends with the server's own words.
TEST_F(Sources, AServerThatCannotBeUsedIsNamedInTheMessage)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "about a server: runs with the tests on PostgreSQL";
    const QString role = QString("zt_nologin_%1").arg(getpid());
    kb::execSql(QString("CREATE ROLE %1 NOLOGIN").arg(role));
    const QTemporaryDir nowhere;  // a socket directory where no server listens

    const Source server = kbSource();
    auto with = [&](auto change) {
        Source s = server;
        change(s);
        return s;
    };
    const Source empty = newSource("empty");
    struct Case {
        const char *what;
        Source source;
        const char *inMessage;
    };
    const Case cases[] = {
        {"no server", with([&](Source &s) { s.host = nowhere.path(); }), "Не удалось подключиться к серверу PostgreSQL"},
        {"no database", with([&](Source &s) { s.database = "zt_missing"; }), "нет базы данных «zt_missing»"},
        {"no tables", empty, "нет базы знаний"},
        {"login refused", with([&](Source &s) { s.user = role; }), "отказал во входе"},
        {"unknown user", with([&](Source &s) { s.user = "zt_nobody"; }), "отказал во входе"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Opened opened(c.source, "refused");
            ADD_FAILURE() << "opened";
        } catch (const kb::DbError &e) {
            const QString text = e.text();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.inMessage))) << text.toStdString();
            EXPECT_TRUE(text.contains("«" + c.source.server() + "»")) << text.toStdString();
            EXPECT_TRUE(text.contains("«" + c.source.database + "»")) << text.toStdString();
        }
        dbengine::dropConnection("refused");
    }
    // The command line says the same, on stderr, with a failing exit code.
    const CliRun r = testing_kb::runCli({"--db", cases[0].source.text(), "tasks"}, configDir());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Не удалось подключиться к серверу PostgreSQL «" + nowhere.path() + ":")) << r.err.toStdString();
    // So does the engine library, which opens the alias Kolbex itself.
    dbengine::RegisterAlias(dbengine::kAliasName, cases[1].source);
    try {
        dbengine::openAlias(dbengine::kAliasName, "refused");
        ADD_FAILURE() << "opened";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("нет базы данных «zt_missing»")) << e.text().toStdString();
    }
    dbengine::dropConnection("refused");
    kb::execSql(QString("DROP ROLE %1").arg(role));
}

// The window that points the alias at a directory, on an alias on a server: it shows no path
// but names the server and the database, and a directory chosen there makes the alias a
// standard one on that directory.
TEST_F(Sources, TheLocationOfAnAliasOnAServer)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "about an alias on a server";
    EXPECT_EQ(maintenance::aliasPath(), "");
    const QString note = maintenance::aliasServerNote();
    EXPECT_TRUE(note.contains("«" + kbSource().database + "»")) << note.toStdString();
    EXPECT_TRUE(note.contains("«" + kbSource().server() + "»")) << note.toStdString();

    const QString directory = dir_.filePath("here");
    dbengine::createKnowledgeBase(directory);
    maintenance::applyAliasPath(directory);
    EXPECT_EQ(dbengine::AliasConfig::driver(dbengine::kAliasName), dbengine::kDriverParadox);
    EXPECT_EQ(dbengine::AliasConfig::params(dbengine::kAliasName), QStringList{"PATH=" + directory});
    EXPECT_EQ(maintenance::aliasServerNote(), "");
    EXPECT_EQ(dbengine::Session::instance().directory(), directory);
    EXPECT_FALSE(kb::isPostgres(kb::defaultDb()));
}

// A script that writes rows with their own keys: the next record still gets a new number,
// and a number given once is not given again after its row was deleted.
TEST_F(Sources, KeysWrittenByAScriptAreNotGivenAgain)
{
    const int first = testing_kb::topic("Первая");
    kb::execSql(QString("DELETE FROM TTOPIC WHERE TOPIC_ID=%1").arg(first));
    const QString script = dir_.filePath("keys.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO TTOPIC (TOPIC_ID, TOPIC_NAME, TOPIC_KEY) VALUES (40, 'Сороковая', 1);\n");
    f.close();
    dbengine::Session::instance().close();
    const CliRun r = testing_kb::runCli({"import", script}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    dbengine::Session::instance().openAlias(dbengine::kAliasName);
    EXPECT_EQ(testing_kb::topic("Следующая"), 41);
    kb::execSql("DELETE FROM TTOPIC WHERE TOPIC_ID>=40");
    EXPECT_EQ(testing_kb::topic("После удаления"), 42);
}

// A copy that fails part way writes nothing: here a word in a number column, which SQLite
// keeps and the server refuses, in the table after the topics and tasks.
TEST_F(Sources, AFailedCopyLeavesTheTargetEmpty)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "SQLite keeps a word in a number column; the server refuses it";
    const Source from = Source::ofDirectory(dir_.filePath("long"));
    dbengine::createKnowledgeBase(from.directory);
    {
        Opened db(from, "long");
        kb::execSql(db.db(), "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1)");
        kb::execSql(db.db(), "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('Задача', 1)");
        kb::execSql(db.db(), "INSERT INTO TFACT (FACT_NAME, FACT_SHORT, TASK_ID, GOAL) VALUES ('Сущность', 'С', 1, 'да')");
    }
    const Source to = newSource("target");
    const CliRun r = testing_kb::runCli({"copy", "--from", from.directory, "--to", to.text()}, configDir());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Копирование таблицы TFact")) << r.err.toStdString();
    Opened target(to, "target");
    for (const QString &table : kb::tableNames())
        EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM " + table, target.db()), 0) << table.toStdString();
}

// A server that goes away mid-work: whatever was under way says in Russian that the connection
// was lost, naming the server and the database, instead of libpq's English or nothing at all;
// and a copy whose rows were committed stands even when the upkeep after it fails.
TEST_F(Sources, ALostServerIsNamedInTheMessage)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "a lost connection is a server's";
    useSample();
    const Source here = kbSource();
    const int task = int(kb::scalarInteger("SELECT MIN(TASK_ID) FROM TTASK"));
    const int goal = int(kb::scalarInteger(QString("SELECT MIN(FACT_ID) FROM TFACT WHERE TASK_ID=%1 AND GOAL=1").arg(task)));
    ASSERT_GT(goal, 0);
    const auto expectLost = [&](const QString &text, const QString &database) {
        EXPECT_TRUE(text.contains("Соединение с сервером баз данных")) << text.toStdString();
        EXPECT_TRUE(text.contains(here.host)) << text.toStdString();
        EXPECT_TRUE(text.contains(database)) << text.toStdString();
    };
    std::unique_ptr<engine::Engine> consultation;
    int sitting = 0;
    struct Case {
        const char *what;
        std::function<void()> before;  // runs while the server is there
        std::function<void()> work;    // runs after the sessions were ended; must throw
    };
    const Case cases[] = {
        {"a statement", [] {}, [] { kb::scalarInteger("SELECT COUNT(*) FROM TRULE"); }},
        {"a consultation step",
         [&] {
             consultation = std::make_unique<engine::Engine>(kb::defaultDb());
             sitting = consultation->initBase(task, goal);
             ASSERT_GT(sitting, 0);
         },
         [&] { consultation->dial(sitting); }},
        {"a rebuild of the network", [] {}, [&] { TDataModule1::instance().FreshGraph(task); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        testing_kb::endSessions(here.database);
        try {
            c.work();
            ADD_FAILURE() << "no error";
        } catch (const kb::DbError &e) {
            expectLost(e.text(), here.database);
        } catch (const engine::EngineError &e) {
            expectLost(e.text(), here.database);
        }
        // The program opens its knowledge base again, as a user does after the server is back.
        consultation.reset();
        dbengine::Session::instance().close();
        dbengine::Session::instance().openAlias(dbengine::kAliasName);
    }

    // A copy cut off before its commit writes nothing and says which connection went.
    const Source to = newSource("cut");
    bool ended = false;
    try {
        (void)dbengine::copyKnowledgeBase(here, to, [&](const QString &, qint64, qint64) {
            if (!ended) {
                ended = true;
                testing_kb::endSessions(to.database);
            }
        });
        ADD_FAILURE() << "the copy went through";
    } catch (const kb::DbError &e) {
        expectLost(e.text(), to.database);
    }
    {
        Opened target(to, "cut");
        EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TRULE", target.db()), 0);
    }

    // After its commit, the upkeep's failure is a warning: the copy stands.
    {
        const Source tidy = newSource("tidy");
        const QSqlDatabase db = dbengine::connectServer(tidy, "tidy");
        testing_kb::endSessions(tidy.database);
        const QString warning = dbengine::tidyAfterCopy(db);
        EXPECT_TRUE(warning.contains("копия записана полностью")) << warning.toStdString();
        expectLost(warning, tidy.database);
    }
    dbengine::dropConnection("tidy");
}

// A base whose tables lack a column the program reads is refused when it is opened, naming the
// table and the column, instead of failing later deep in a statement.
TEST_F(Sources, ABaseMissingAColumnIsNamedWhenOpened)
{
    const Source base = newSource("short");
    dbengine::createKnowledgeBase(base);
    {
        Opened db(base, "short");
        kb::execSql(db.db(), "ALTER TABLE TCondition DROP COLUMN ACTION");
    }
    try {
        Opened db(base, "short");
        ADD_FAILURE() << "opened";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("нет столбца ACTION таблицы TCONDITION")) << e.text().toStdString();
    }
    dbengine::dropConnection("short");
    const CliRun r = testing_kb::runCli({"--db", base.text(), "verify", "--task", "1", "--test", "analysis"}, configDir());
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("нет столбца ACTION таблицы TCONDITION")) << r.err.toStdString();
}

// A copy that cannot go on names the side at fault: here the source or the target held
// locked by another program.
TEST_F(Sources, ALockedBaseInACopyIsNamedAsSourceOrTarget)
{
    if (testing_kb::onPostgres())
        GTEST_SKIP() << "about the lock of a knowledge-base file";
    const Source from = Source::ofDirectory(dir_.filePath("from"));
    const Source to = Source::ofDirectory(dir_.filePath("to"));
    dbengine::createKnowledgeBase(from.directory);
    dbengine::createKnowledgeBase(to.directory);
    {
        Opened db(from, "from");
        kb::execSql(db.db(), "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1)");
    }
    dbengine::dropConnection("from");
    struct Case {
        const char *what;
        Source locked;
        const char *inMessage;
        Source other;
    } cases[] = {
        {"the source", from, "источник копирования", to},
        {"the target", to, "в которую копируется", from},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Held as packing holds it: not even read by anyone else.
            Opened holder(c.locked, "holder");
            kb::execSql(holder.db(), "PRAGMA locking_mode=EXCLUSIVE");
            kb::execSql(holder.db(), "BEGIN EXCLUSIVE");
            const CliRun r = testing_kb::runCli({"copy", "--from", from.directory, "--to", to.directory}, configDir());
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(c.inMessage)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.locked.directory)) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("«" + c.other.directory + "»")) << r.err.toStdString();
            kb::execSql(holder.db(), "ROLLBACK");
        }
        dbengine::dropConnection("holder");
    }
    Opened target(to, "target");
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TTOPIC", target.db()), 0);
}

// A text with a NUL character, which SQLite keeps and a server's text cannot hold: the copy
// names the table, the row and the column, and writes nothing.
TEST_F(Sources, ANulCopiedToAServerIsNamedAndNothingWritten)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "about a server's texts";
    const Source from = Source::ofDirectory(dir_.filePath("nul"));
    dbengine::createKnowledgeBase(from.directory);
    {
        Opened db(from, "nul");
        kb::execSql(db.db(), "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1)");
        kb::Query q("INSERT INTO TTASK (TASK_ID, TASK_NAME, TOPIC_ID) VALUES (7, :P0, 1)", db.db());
        q.setString("P0", QString("Зада") + QChar(0) + "ча");
        q.exec();
    }
    dbengine::dropConnection("nul");
    const Source to = newSource("target");
    const CliRun r = testing_kb::runCli({"copy", "--from", from.directory, "--to", to.text()}, configDir());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Копирование таблицы TTask: в строке с TASK_ID = 7 столбец TASK_NAME содержит нулевой символ"))
        << r.err.toStdString();
    Opened target(to, "target");
    for (const QString &table : kb::tableNames())
        EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM " + table, target.db()), 0) << table.toStdString();
}

// A login the owner gave no rights on the tables is told so when the base is opened.
TEST_F(Sources, ALoginWithoutRightsOnTheTablesIsToldSo)
{
    if (!testing_kb::onPostgres())
        GTEST_SKIP() << "about the rights of a server's login";
    const QString role = QString("zt_norights_%1").arg(getpid());
    kb::execSql(QString("CREATE ROLE %1 LOGIN").arg(role));
    Source s = kbSource();
    s.user = role;
    try {
        Opened db(s, "norights");
        ADD_FAILURE() << "opened";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("У пользователя «" + role + "» нет прав на таблицы базы знаний")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("«" + s.database + "»")) << e.text().toStdString();
    }
    dbengine::dropConnection("norights");
    // Reading alone given: the first write says the same in the program's words.
    kb::execSql(QString("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    try {
        Opened db(s, "norights");
        kb::execSql(db.db(), "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1)");
        ADD_FAILURE() << "written";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().startsWith("Нет прав на таблицы базы знаний: пользователю сервера не даны права на таблицу TTOPIC"))
            << e.text().toStdString();
    }
    dbengine::dropConnection("norights");
    kb::execSql(QString("DROP OWNED BY %1").arg(role));
    kb::execSql(QString("DROP ROLE %1").arg(role));
}
