// The database layer (alias configuration, session) and the INI file under the settings.

#include "TestKb.h"

#include "app/Startup.h"
#include "dbengine/Aliases.h"
#include "dbengine/IniFile.h"
#include "dbengine/Paths.h"
#include "dbengine/Session.h"
#include "dbengine/Settings.h"
#include "kb/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>

#include <functional>

using dbengine::IniFile;

namespace {

// Reads the whole file as UTF-8 text so a test can compare saved INI content literally; a file
// that cannot be opened yields empty text rather than an error.
QString readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Replaces the file's content with the given bytes. ASSERT_TRUE inside a void helper only returns
// from this helper on failure, so the calling test keeps running with a failure recorded.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A private configuration directory for tests that do not need a knowledge base.
class ConfigDir : public ::testing::Test {
protected:
    // Runs before each test so the alias configuration file resolves inside the temporary
    // directory; the registration test checks that aliasConfigFile() starts with dir.path().
    void SetUp() override { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    // Created with the fixture and removed when the fixture is destroyed, after the test body has
    // run.
    QTemporaryDir dir;
};

}  // namespace

TEST(IniFile, SectionsAndKeysIgnoreLetterCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zelmora.ini");
    // The header and key are stored in upper case while the reads below use other spellings, so
    // each lookup crosses letter case.
    writeAll(path, "[MAIN]\nTASK=7\n[RulesByObj]\nWidth=640\nHeight=480\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("Main", "Task"), 7);
    EXPECT_EQ(ini.readInteger("RulesbyObj", "width"), 640);
    // Writing under another spelling changes the existing key, not a second one.
    ini.writeInteger("rulesbyobj", "WIDTH", 800);
    ASSERT_TRUE(ini.save());
    const QString text = readAll(path);
    // One case-insensitive match shows the write replaced the existing key rather than adding a
    // WIDTH line. The contains check then shows the stored spelling "Width" and its place under
    // its header were kept.
    EXPECT_EQ(text.count("Width", Qt::CaseInsensitive), 1);
    EXPECT_TRUE(text.contains("[RulesByObj]\nWidth=800")) << text.toStdString();
}

TEST(IniFile, MissingDamagedOrUnreadableGivesDefaults)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray content;
    };
    // The binary case passes an explicit length of 16 because the literal holds zero bytes, where
    // a plain char pointer constructor would stop.
    const Case cases[] = {
        {"missing", {}},
        {"binary junk", QByteArray("\x00\xff\xfe[Ma\x00in\nTask\x01=\x02", 16)},
        {"header without bracket", "[Main\nTask=5\n"},
        {"key before any section", "Task=5\n"},
        {"not a number", "[Main]\nTask=пять\n"},
        {"empty key", "[Main]\n=5\n"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // Only the "missing" case has a null QByteArray from its {} initializer, so only that case
        // leaves the path without a file; the empty-key case still writes one.
        if (!c.content.isNull())
            writeAll(path, c.content);
        IniFile ini(path);
        // The default 0 is passed explicitly, so every damaged input must fall back to it rather
        // than to a partly parsed 5.
        EXPECT_EQ(ini.readInteger("Main", "Task", 0), 0) << c.name;
        EXPECT_EQ(ini.readString("Main", "WinAppName"), QString()) << c.name;
    }
    // A directory in place of the file cannot be read: defaults, no failure.
    QDir(dir.path()).mkdir("adir");
    // A default-constructed IniFile with load() called separately lets the test see load's false
    // result for a directory. The later read still returns the supplied default 3.
    IniFile ini;
    EXPECT_FALSE(ini.load(dir.filePath("adir")));
    EXPECT_EQ(ini.readInteger("Main", "Task", 3), 3);
}

TEST(IniFile, SaveReplacesTheWholeFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zelmora.ini");
    // URL is a key the code never touches, so the expected text below shows untouched keys survive
    // a save.
    writeAll(path, "[Main]\nTask=1\nURL=http://x\n");
    IniFile ini(path);
    ini.writeInteger("Main", "Task", 2);
    ini.writeString("Topic", "Width", "100");
    ASSERT_TRUE(ini.save());
    // The changed Task stays in place, URL is kept, and the new Topic section is appended after a
    // blank line.
    EXPECT_EQ(readAll(path), "[Main]\nTask=2\nURL=http://x\n\n[Topic]\nWidth=100\n");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"zelmora.ini"});
    // When the file cannot be written, the old one stays whole.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // With the directory now read and execute only, no new file can be created in it, so this save
    // of Task=3 is expected to fail.
    ini.writeInteger("Main", "Task", 3);
    const bool saved = ini.save();
    // Permissions are restored before any check, so QTemporaryDir can delete the directory even
    // when an expectation fails.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!saved) {  // root may write anyway; then there is nothing to check
        // A fresh IniFile reads from disk, so this shows the file still holds the previously saved
        // 2.
        EXPECT_EQ(IniFile(path).readInteger("Main", "Task"), 2);
    }
}

// Every value reads back as it was written, on one line of its own: a line break in it starts
// no key or section, and what a plain line would lose is quoted. Plain values stay plain.
TEST(IniFile, ValuesReadBackAsWritten)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QString value;
        // True when the saved text contains exactly "Value=" followed by the value and a line
        // break.
        bool plain;  // written as it is
    } cases[] = {
        {"a plain path", "/home/ann/База знаний", true},
        {"a Windows path", "C:\\new\\table", true},
        {"inner blanks and quotes", "a \"b\" c", true},
        {"empty", "", true},
        {"a line break that would open a section", "a\nb=c\r\n[Evil]\nPATH=/x", false},
        {"a tab, VT and FF", "a\tb\x0B\x0C", false},
        {"Unicode line separators and NEL", QString("a") + QChar(0x2028) + QChar(0x2029) + QChar(0x85), false},
        {"blanks at both ends", "  /tmp/kb ", false},
        {"quoted", "\"x\"", false},
        {"a backslash in a quoted value", "C:\\n\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ini.writeString("Main", "Value", c.value);
        // Written after Value, so any part of a value that leaked onto extra lines would show up
        // as a wrong After value or as an extra key or section.
        ini.writeString("Main", "After", "1");
        // Every case saves to the same x.ini, overwriting the previous case's file.
        ASSERT_TRUE(ini.saveAs(dir.filePath("x.ini")));
        const QString text = readAll(dir.filePath("x.ini"));
        // Three line breaks, one each for the header, Value and After, mean any line break inside
        // a value was encoded instead of written raw.
        EXPECT_EQ(text.count(u'\n'), 3) << text.toStdString();
        // Plain values appear verbatim; for every non-plain case the verbatim form must be absent,
        // so those values were quoted or escaped.
        EXPECT_EQ(text.contains("Value=" + c.value + "\n"), c.plain) << text.toStdString();
        IniFile back(dir.filePath("x.ini"));
        // A single Main section shows that "[Evil]" inside a value did not open a section when
        // read back.
        EXPECT_EQ(back.sections(), QStringList{"Main"});
        EXPECT_EQ(back.readString("Main", "Value"), c.value);
        EXPECT_EQ(back.readString("Main", "After"), "1");
    }
}

// A program directory with a line break in it gives the alias no other keys and the file no
// other alias; it is read back as it was registered.
TEST_F(ConfigDir, AnAliasValueWithALineBreakInjectsNothing)
{
    // The directory text holds a section header and two keys, each after a line break.
    const QString directory = "/data/kb\n[Other]\nPATH=/elsewhere\nTYPE=POSTGRESQL";
    dbengine::RegisterAlias("Kolbex", directory, "PARADOX");
    EXPECT_EQ(dbengine::AliasConfig::names(), QStringList{"Kolbex"});
    EXPECT_EQ(dbengine::AliasConfig::directory("Kolbex"), directory);
    EXPECT_EQ(dbengine::AliasConfig::driver("Kolbex"), "PARADOX");
    // Only PATH is listed, so the embedded TYPE=POSTGRESQL became neither a key of this alias nor
    // a second alias.
    EXPECT_EQ(dbengine::AliasConfig::params("Kolbex"), QStringList{"PATH=" + directory});
    // A trailing blank is added, a case the INI tests also cover for values that a plain line
    // would lose.
    dbengine::AliasConfig::setParams("Kolbex", {"PATH=" + directory + " "});
    EXPECT_EQ(dbengine::AliasConfig::directory("Kolbex"), directory + " ");
}

TEST_F(ConfigDir, AliasRegisteredOnceAndKeptInItsOwnFile)
{
    // The fixture's empty configuration directory holds no aliases yet.
    EXPECT_TRUE(dbengine::AliasConfig::names().isEmpty());
    EXPECT_FALSE(dbengine::AliasExists("Kolbex"));
    dbengine::RegisterAlias("Kolbex", "/data/DB_SAMPLE", "PARADOX");
    EXPECT_TRUE(QFile::exists(dbengine::aliasConfigFile()));
    EXPECT_TRUE(dbengine::aliasConfigFile().startsWith(dir.path()));
    EXPECT_TRUE(dbengine::AliasExists("Kolbex"));
    EXPECT_TRUE(dbengine::AliasExists("kolbex")) << "alias names compare without regard to letter case";
    EXPECT_EQ(dbengine::AliasConfig::params("Kolbex"), QStringList{"PATH=/data/DB_SAMPLE"});
    EXPECT_EQ(dbengine::AliasConfig::driver("Kolbex"), "PARADOX");

    // setParams replaces PATH only: the driver and the single alias name stay as registered.
    dbengine::AliasConfig::setParams("Kolbex", {"PATH=/elsewhere"});
    EXPECT_EQ(dbengine::AliasConfig::directory("Kolbex"), "/elsewhere");
    EXPECT_EQ(dbengine::AliasConfig::driver("Kolbex"), "PARADOX");
    EXPECT_EQ(dbengine::AliasConfig::names(), QStringList{"Kolbex"});
}

TEST_F(ConfigDir, UnreadableConfigurationIsAnError)
{
    // mkpath at the file's path leaves a directory there. Unlike IniFile, which falls back to
    // defaults, names() then throws ConfigError instead of reporting no aliases.
    QDir().mkpath(dbengine::aliasConfigFile());  // a directory where the file should be
    EXPECT_THROW(dbengine::AliasConfig::names(), dbengine::ConfigError);
}

// Adds nothing to KbTest; kbDir() and dir_ used below come from it.
class SessionTest : public KbTest {};

TEST_F(SessionTest, PasswordComesBeforeTheFirstTable)
{
    auto &session = dbengine::Session::instance();
    // Closing first means the next openAlias must go through the password check again.
    session.close();
    EXPECT_FALSE(session.isOpen());
    // An empty password and then a wrong one each leave openAlias throwing DbError; only
    // kTablePassword lets it open.
    session.addPassword({});
    EXPECT_THROW(session.openAlias("Kolbex"), kb::DbError);
    session.addPassword("wrong");
    EXPECT_THROW(session.openAlias("Kolbex"), kb::DbError);
    session.addPassword(dbengine::kTablePassword);
    session.openAlias("Kolbex");
    EXPECT_TRUE(session.isOpen());
    testing_kb::topic("Тема");
    // The query after reopen shows the topic written before it is still there.
    session.reopen();
    EXPECT_EQ(testing_kb::rows("SELECT TOPIC_NAME FROM TTOPIC"), QStringList{"Тема"});
}

TEST_F(SessionTest, DirectoryWithoutKnowledgeBaseIsNamedAndLeftAlone)
{
    auto &session = dbengine::Session::instance();
    const QString empty = dir_.path() + "/empty";
    QDir().mkpath(empty);
    // Both an existing empty directory and a path that does not exist are tried; each refusal must
    // name the path.
    for (const QString &where : {empty, dir_.path() + "/missing"}) {
        try {
            session.openDirectory(where);
            FAIL() << "opened " << where.toStdString();
        } catch (const kb::DbError &e) {
            EXPECT_TRUE(e.text().contains(where)) << e.text().toStdString();
        }
    }
    // A refused open creates no file in the empty directory and does not create the missing one.
    EXPECT_TRUE(QDir(empty).entryList(QDir::Files).isEmpty()) << "nothing is created";
    EXPECT_FALSE(QDir(dir_.path() + "/missing").exists());

    // A file that is not a knowledge base is refused the same way.
    writeAll(dbengine::databaseFile(empty), "not a database at all, just text");
    // A text file at the database file's path is refused like an empty directory.
    EXPECT_THROW(session.openDirectory(empty), kb::DbError);
}

TEST_F(SessionTest, CreatingOverAnExistingBaseKeepsItsRows)
{
    testing_kb::topic("Тема");
    // createKnowledgeBase runs on a directory already holding a base with one topic; the count of
    // 1 shows it kept the existing tables and rows.
    dbengine::createKnowledgeBase(kbDir());
    EXPECT_EQ(testing_kb::rows("SELECT COUNT(*) FROM TTOPIC"), QStringList{"1"});
}

TEST_F(SessionTest, SecondConnectionSeesTheSameBase)
{
    testing_kb::topic("Тема");
    {
        // A second, separately named connection opened through the alias reads the topic written
        // by the main session.
        QSqlDatabase other = dbengine::openAlias("Kolbex", "second");
        kb::Query q("SELECT TOPIC_NAME FROM TTOPIC", other);
        q.open();
        EXPECT_EQ(q.asString("topic_name"), "Тема");
    }
    // Called after the block ends, so no QSqlDatabase handle for "second" is alive when the
    // connection is removed.
    QSqlDatabase::removeDatabase("second");
}

TEST_F(ConfigDir, AliasNamesCompareWithoutLetterCase)
{
    // The user's own knowledge base under the alias, written in whatever letter case: start-up
    // finds the alias and never points it at the sample.
    struct Case {
        const char *section;
        bool exists;
    } cases[] = {
        {"Kolbex", true}, {"kolbex", true}, {"KOLBEX", true}, {"  kOlBeX  ", true}, {"Kolbex2", false}, {"Kolbe", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        // Recreated each round; writeAll then replaces the file, so each case starts with exactly
        // one section.
        QDir().mkpath(dbengine::configDir() + "/zelmora");
        writeAll(dbengine::aliasConfigFile(), QString("[%1]\nPATH=/home/user/my-kb\nTYPE=PARADOX\n").arg(c.section).toUtf8());
        EXPECT_EQ(dbengine::AliasExists(dbengine::kAliasName), c.exists);
        EXPECT_EQ(dbengine::AliasExists("KOLBEX"), c.exists);
        // checkAlias returns empty text when the alias already existed and registered nothing;
        // when it did not, it registers an alias and returns text, so names() then lists two
        // sections.
        EXPECT_EQ(app::checkAlias().isEmpty(), c.exists) << "registered only when missing";
        EXPECT_EQ(dbengine::AliasConfig::names().size(), c.exists ? 1 : 2);
        // The user's section keeps its directory in every case, whether or not its name matched.
        EXPECT_EQ(dbengine::AliasConfig::directory(c.section), "/home/user/my-kb") << "the user's alias is kept";
        // Only when a new alias was registered does it point at a directory ending in DB_SAMPLE;
        // for example "Kolbex2" and "Kolbe" leave the user's section alone and add the sample
        // alias.
        EXPECT_EQ(dbengine::AliasConfig::directory(dbengine::kAliasName).endsWith("DB_SAMPLE"), !c.exists);
    }
    // Blanks at either end and letter case are ignored, but a longer name such as "Kolbex2" is a
    // different alias.
    EXPECT_TRUE(dbengine::sameAliasName(" Kolbex", "kolbex "));
    EXPECT_FALSE(dbengine::sameAliasName("Kolbex", "Kolbex2"));
}

TEST(IniFile, AFileThatCannotBeReadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    // A settings file far larger than any settings file is not read, so not written either.
    QByteArray big = "[Main]\nTask=7\nURL=http://x\n[Topic]\nWidth=100\n";
    // Adds 5 * 1024 * 1024 semicolons, making the file over 5 MiB.
    big += QByteArray(5 * 1024 * 1024, ';');
    struct Case {
        const char *name;
        // Each case builds its own kind of unreadable path.
        std::function<void(const QString &)> make;  // leaves something unreadable at the path
    } cases[] = {
        {"too large", [&](const QString &p) { writeAll(p, big); }},
        {"a directory", [](const QString &p) { QDir().mkpath(p + "/inside"); }},
        {"no permission to read",
         [](const QString &p) {
             writeAll(p, "[Main]\nTask=7\n");
             QFile::setPermissions(p, QFile::WriteOwner);
         }},
    };
    // Called once first so the checks below see only warnings raised inside this loop.
    IniFile::takeWarning();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("%1.ini").arg(c.name));
        c.make(path);
        // The permission case is unreadable only where permissions are enforced. If the small file
        // still opens, permissions are restored and the case is skipped. The size limit and
        // isFile() keep the large and directory cases out of this branch.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() < 1024 && QFile(path).open(QIODevice::ReadOnly)) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            continue;  // root reads it anyway: nothing to check
        }
        // Timestamp and size are taken before the IniFile exists, so the later checks prove
        // neither save touched the file.
        const QDateTime before = QFileInfo(path).lastModified();
        const qint64 size = QFileInfo(path).size();
        IniFile ini(path);
        // readFailed() separates an unreadable file from a missing one, which the end of the test
        // shows is not flagged.
        EXPECT_TRUE(ini.readFailed());
        EXPECT_EQ(ini.readInteger("Main", "Task", 3), 3) << "defaults, as for a missing file";
        ini.writeInteger("Main", "Task", 9);
        EXPECT_FALSE(ini.save());
        // A second save is refused too, not only the first.
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(QFileInfo(path).lastModified(), before);
        // One warning per file, naming it.
        const QString warning = IniFile::takeWarning();
        EXPECT_TRUE(warning.contains(path)) << warning.toStdString();
        // A new IniFile on the same path again refuses to save but raises no second warning, so
        // the one-warning rule holds across objects for the same path.
        IniFile again(path);
        again.writeInteger("Main", "Task", 9);
        EXPECT_FALSE(again.save());
        EXPECT_EQ(IniFile::takeWarning(), QString()) << "said once";
        // Written elsewhere, the same content is saved.
        EXPECT_TRUE(ini.saveAs(dir.filePath(QString("%1.copy").arg(c.name))));
        // Restores read access so the temporary directory can be removed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The program's settings, through the one function every form uses.
    dbengine::setProgramDir(dir.path());
    writeAll(dbengine::settingsFile(), big);
    EXPECT_FALSE(dbengine::WriteFormSize("Topic", 640, 480));
    EXPECT_EQ(QFileInfo(dbengine::settingsFile()).size(), big.size());
    // Resets the program directory so later tests do not inherit it.
    dbengine::setProgramDir({});
    // A missing file is no unreadable file: it is written.
    IniFile fresh(dir.filePath("new.ini"));
    EXPECT_FALSE(fresh.readFailed());
    fresh.writeInteger("Main", "Task", 1);
    EXPECT_TRUE(fresh.save());
}

namespace {

// Makes a directory impossible to write to, also for root where the file system allows
// it (the immutable attribute); false when neither works. Undone on destruction.
struct ReadOnlyDirectory {
    QString path;
    // True only when chattr +i succeeded, so the destructor knows to clear the attribute.
    bool immutable = false;
    // True when the directory ended up not writable by either method; callers skip the test
    // otherwise.
    bool ok = false;
    explicit ReadOnlyDirectory(const QString &p) : path(p)
    {
        // Owner and group keep read and execute, so files inside can still be listed and opened,
        // but nothing can be created.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // Still writable after the permission change, as for root, so the immutable attribute is
        // tried; QProcess::execute returns the exit code, and only 0 counts as success.
        if (QFileInfo(path).isWritable())
            immutable = QProcess::execute("chattr", {"+i", path}) == 0;
        ok = !QFileInfo(path).isWritable();
    }
    // The immutable attribute is cleared first because permissions cannot be changed on an
    // immutable directory; then owner write access is restored for cleanup.
    ~ReadOnlyDirectory()
    {
        if (immutable)
            QProcess::execute("chattr", {"-i", path});
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Raw bytes rather than text, so the comparison below catches any change, even to a binary
// database.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST_F(SessionTest, AFileIsKnownForAKnowledgeBaseBeforeAnythingIsWritten)
{
    // Skips the test unless the SQLite backend is in use, since it checks the database file and
    // its write-ahead log.
    ZELMORA_SQLITE_ONLY("about the database file and its write-ahead log");
    auto &session = dbengine::Session::instance();
    const QString foreign = dir_.path() + "/foreign";
    QDir().mkpath(foreign);
    const QString file = dbengine::databaseFile(foreign);
    struct Case {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"an empty file", [&] { writeAll(file, ""); }},
        {"text", [&] { writeAll(file, "not a database at all, just text"); }},
        {"another program's database (rollback journal)",
         [&] {
             {
                 // A connection outside the session creates an ordinary SQLite file with its own
                 // table, standing for another program's database.
                 QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other program");
                 db.setDatabaseName(file);
                 ASSERT_TRUE(db.open());
                 kb::execSql(db, "CREATE TABLE ACCOUNTS (ID INTEGER, NAME TEXT)");
                 kb::execSql(db, "INSERT INTO ACCOUNTS VALUES (1, 'x')");
                 db.close();
             }
             // Removed after the inner block so the connection's last handle is gone first.
             QSqlDatabase::removeDatabase("other program");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no file at the database path.
        QFile::remove(file);
        c.make();
        const QByteArray before = fileBytes(file);
        try {
            session.openDirectory(foreign);
            ADD_FAILURE() << "opened";
        } catch (const kb::DbError &e) {
            EXPECT_TRUE(e.text().contains(foreign)) << e.text().toStdString();
        }
        // The refused open must not change a single byte of the file it examined.
        EXPECT_EQ(fileBytes(file), before) << "the file is left exactly as it was";
        // Only the database file is listed, so the refusal left no journal or log beside it.
        EXPECT_EQ(QDir(foreign).entryList(QDir::Files), QStringList{"kolbex.db"}) << "no journal beside it";
    }
    // A knowledge base is opened for writing, waiting for a lock from its first statement on.
    session.openAlias(dbengine::kAliasName);
    EXPECT_FALSE(session.isReadOnly());
    EXPECT_TRUE(kb::defaultDb().connectOptions().contains("QSQLITE_BUSY_TIMEOUT=10000"));
    EXPECT_EQ(testing_kb::rows("PRAGMA busy_timeout"), QStringList{"10000"});
    EXPECT_EQ(testing_kb::rows("PRAGMA journal_mode"), QStringList{"wal"});
    EXPECT_EQ(session.takeReadOnlyNotice(), QString());
}

TEST_F(SessionTest, AReadOnlyKnowledgeBaseIsListedAndRefusesEdits)
{
    ZELMORA_SQLITE_ONLY("a read-only directory");
    testing_kb::topic("Тема");
    auto &session = dbengine::Session::instance();
    session.close();
    // The first round has a lone database file; the second leaves empty -wal and -shm files beside
    // it.
    for (bool walLeftBehind : {false, true}) {
        SCOPED_TRACE(walLeftBehind ? "with the log files of a session left beside it" : "alone in its directory");
        if (!walLeftBehind) {
            // A base copied as one file (onto a disc, a share): no log files beside it.
            QSqlDatabase db = dbengine::openKnowledgeBase(kbDir(), "checkpoint");
            // TRUNCATE moves the log's content into the main file and empties the log, so removing
            // -wal and -shm below loses no rows.
            kb::execSql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            db.close();
            // Dropping the last handle before removeDatabase lets the connection be removed
            // cleanly.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("checkpoint");
            QFile::remove(dbengine::databaseFile(kbDir()) + "-wal");
            QFile::remove(dbengine::databaseFile(kbDir()) + "-shm");
        } else {
            // As a session still running elsewhere leaves them.
            writeAll(dbengine::databaseFile(kbDir()) + "-wal", QByteArray());
            writeAll(dbengine::databaseFile(kbDir()) + "-shm", QByteArray());
        }
        const QStringList before = QDir(kbDir()).entryList(QDir::Files);
        // Lives until the end of this loop round, so its destructor makes the directory writable
        // again before the next round and after a skip.
        ReadOnlyDirectory readOnly(kbDir());
        if (!readOnly.ok)
            GTEST_SKIP() << "this system lets the test write to any directory";
        session.openAlias(dbengine::kAliasName);
        EXPECT_TRUE(session.isReadOnly());
        EXPECT_TRUE(dbengine::isReadOnly(kb::defaultDb()));
        // Listed as ever.
        EXPECT_EQ(testing_kb::rows("SELECT TOPIC_NAME FROM TTOPIC"), QStringList{"Тема"});
        // Every change refused with one clear message, whichever helper runs it.
        const std::function<void()> edits[] = {
            [] { kb::execSql("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Новая', 1)"); },
            [] {
                kb::Query q("UPDATE TTOPIC SET TOPIC_NAME=:P0");
                q.setString("P0", "Другая");
                q.exec();
            },
            [] {
                kb::Transaction tx;
                kb::execSql("DELETE FROM TTOPIC");
                tx.commit();
            },
        };
        for (const auto &edit : edits) {
            try {
                edit();
                ADD_FAILURE() << "an edit went through";
            } catch (const kb::DbError &e) {
                // Every route must give this exact message, not a raw SQLite error.
                EXPECT_EQ(e.text(), "База знаний открыта только для чтения: изменения невозможны");
            }
        }
        EXPECT_EQ(testing_kb::rows("SELECT TOPIC_NAME FROM TTOPIC"), QStringList{"Тема"});
        // Neither listing nor refused edits created a file, in either round.
        EXPECT_EQ(QDir(kbDir()).entryList(QDir::Files), before);
        // Said once: the first opening tells it, a reopening does not.
        if (!walLeftBehind) {
            // Checked only in the first round; the notice must mention read-only access and name
            // the directory.
            const QString notice = session.takeReadOnlyNotice();
            EXPECT_TRUE(notice.contains("только для чтения")) << notice.toStdString();
            EXPECT_TRUE(notice.contains(kbDir())) << notice.toStdString();
        }
        session.reopen();
        // After reopen nothing is pending in either round, including the second, where the
        // opening's notice was never taken.
        EXPECT_EQ(session.takeReadOnlyNotice(), QString());
        session.close();
    }
    // Writable again: opened for writing.
    session.openAlias(dbengine::kAliasName);
    EXPECT_FALSE(session.isReadOnly());
    testing_kb::topic("Ещё одна");
}

TEST_F(SessionTest, ABaseHeldByAnotherConnectionIsReportedBusy)
{
    ZELMORA_SQLITE_ONLY("about the lock on the database file");
    testing_kb::topic("Тема");
    auto &session = dbengine::Session::instance();
    session.close();
    // Another connection holds the file for itself, as packing does.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName(dbengine::databaseFile(kbDir()));
        ASSERT_TRUE(other.open());
        // Exclusive locking mode, an exclusive transaction and an uncommitted insert keep the file
        // locked by this connection while the session tries to open it.
        kb::execSql(other, "PRAGMA locking_mode=EXCLUSIVE");
        kb::execSql(other, "BEGIN EXCLUSIVE");
        kb::execSql(other, "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Пишется', 2)");
        try {
            session.openDirectory(kbDir());
            ADD_FAILURE() << "opened a base held by another connection";
        } catch (const dbengine::KnowledgeBaseBusy &e) {
            EXPECT_TRUE(e.text().contains("занята")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(kbDir()))) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("нет базы знаний")) << e.text().toStdString();
        }
        // The rollback discards the uncommitted row, so only the first topic is listed afterwards.
        kb::execSql(other, "ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("holder");
    // Once it lets go the base opens as ever, unchanged.
    session.openDirectory(kbDir());
    EXPECT_EQ(testing_kb::rows("SELECT TOPIC_NAME FROM TTOPIC"), QStringList{"Тема"});
}

// An alias that cannot lead anywhere says why, naming the alias and the value at fault,
// instead of "not found" or a quiet default.
TEST_F(ConfigDir, AnAliasThatCannotBeUsedSaysWhy)
{
    struct Case {
        const char *what;
        QByteArray section;
        // An empty message marks a case that source() must accept.
        const char *inMessage;  // empty: usable
    } cases[] = {
        {"an unknown type", "[Kolbex]\nHOST=dbhost\nDATABASE=kolbex\nTYPE=ORACLE\n", "Псевдоним базы данных Kolbex имеет неизвестный тип «TYPE=ORACLE»"},
        {"an unknown type with a directory", "[Kolbex]\nPATH=/data\nTYPE=DBASE\n", "неизвестный тип «TYPE=DBASE»"},
        {"a port that is no number", "[Kolbex]\nHOST=dbhost\nPORT=abc\nDATABASE=kolbex\nTYPE=POSTGRESQL\n",
         "В псевдониме базы данных Kolbex номер порта сервера PostgreSQL «PORT=abc» не число от 1 до 65535"},
        {"a port out of range", "[Kolbex]\nPORT=70000\nDATABASE=kolbex\nTYPE=POSTGRESQL\n", "«PORT=70000»"},
        {"no directory", "[Kolbex]\nTYPE=PARADOX\nX=1\n", "не указан каталог базы знаний (параметр PATH=)"},
        {"a port", "[Kolbex]\nPORT=5433\nDATABASE=kolbex\nTYPE=postgresql\n", ""},
        {"a directory without a type", "[Kolbex]\nPATH=/data\n", ""},
    };
    // ConfigDir only sets the environment variable, so the alias file's parent directory is
    // created here.
    QDir().mkpath(QFileInfo(dbengine::aliasConfigFile()).absolutePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(dbengine::aliasConfigFile(), c.section);
        // A case with no expected message must pass source() without an exception.
        if (!*c.inMessage) {
            EXPECT_NO_THROW(dbengine::AliasConfig::source("Kolbex"));
            continue;
        }
        try {
            dbengine::AliasConfig::source("Kolbex");
            ADD_FAILURE() << "accepted";
        } catch (const dbengine::ConfigError &e) {
            // A substring match, so short fragments such as the PORT=70000 value, which is above
            // 65535, are enough to show the value at fault is named.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.inMessage))) << e.text().toStdString();
        }
    }
}
