// zelmora-cli as a user runs it: a separate process, its output and exit code.

#include "TestKb.h"

#include "kb/Sql.h"
#include "kb/Tsv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

using testing_kb::CliRun;

namespace {
// Runs zelmora-cli as its own process through the shared test helper. configDir is its
// configuration directory, so each test gets its own settings.
CliRun cli(const QStringList &args, const QString &configDir) { return testing_kb::runCli(args, configDir); }
}  // namespace

// Starts from a base that init has just made. It then imports a script and checks the rows that
// the tasks command prints back.
TEST(Cli, InitThenTasks)
{
    QTemporaryDir dir;
    const QString kb = dir.filePath("new kb");
    // The base path holds a space, so the process has to receive it as one argument.
    CliRun r = cli({"init", kb}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A fresh base has no tasks, so the output is empty rather than a header line.
    r = cli({"--db", kb, "tasks"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");

    const QString script = dir.filePath("rows.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Медицина', 1);\n"
            "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('Грипп', 1);\n"
            "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('Ангина', 1);\n");
    f.close();
    // The script inserts one topic and two tasks. Their ids come out as 1 and 2 in insert order,
    // which is what the expected tasks output below spells out.
    r = cli({"--db", kb, "import", script}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({"--db", kb, "tasks"}, dir.path());
    EXPECT_EQ(r.out, "1\tГрипп\tМедицина\n2\tАнгина\tМедицина\n");

    // A tab or a line break in a name would start another column or line: each is escaped.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // char(9) is a tab and char(13, 10) is CR LF in SQLite. Unescaped, they would split the task's
    // name across a column and a line of the tasks output.
    f.write("UPDATE TTASK SET TASK_NAME='Острый' || char(9) || 'бронхит' || char(13, 10) || 'у детей' WHERE TASK_ID=2;\n");
    f.close();
    r = cli({"--db", kb, "import", script}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({"--db", kb, "tasks"}, dir.path());
    // The tab comes out as the two characters backslash-t, and CR LF as backslash-r backslash-n.
    // So every record keeps exactly three tab-separated fields on one line.
    EXPECT_EQ(r.out, "1\tГрипп\tМедицина\n2\tОстрый\\tбронхит\\r\\nу детей\tМедицина\n");
}

// Each broken invocation must fail on stderr alone. The code must be non-zero but not -1, which
// marks a process that did not exit normally, and stdout must stay empty.
TEST(Cli, ErrorsGoToStderrWithNonZeroCode)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        const char *inErr;
    };
    const Case cases[] = {
        {{"--db", dir.filePath("none"), "tasks"}, "none"},
        {{"tasks"}, "Kolbex"},  // no alias registered in this configuration
        {{"no-such-command"}, "неизвестная команда «no-such-command»"},
        {{"init"}, "не указан каталог"},
        {{"--db"}, "у параметра --db нет значения"},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args, dir.path());
        // A zero exit code would let a script take the failure for success.
        EXPECT_NE(r.code, 0) << c.args.join(' ').toStdString();
        // The runner gives -1 when the process does not exit normally, so this separates a refusal
        // from a crash.
        EXPECT_NE(r.code, -1) << "crashed: " << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.inErr)) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
}

// The script's second statement names a table that does not exist. The test expects the first
// statement's row to be gone too, so the import behaves as one transaction.
TEST(Cli, FailedImportLeavesTheBaseAsItWas)
{
    QTemporaryDir dir;
    const QString kb = dir.filePath("kb");
    ASSERT_EQ(cli({"init", kb}, dir.path()).code, 0);
    const QString script = dir.filePath("bad.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Медицина', 1);\n"
            "INSERT INTO NO_TABLE VALUES (1);\n");
    f.close();
    const CliRun r = cli({"--db", kb, "import", script}, dir.path());
    EXPECT_NE(r.code, 0);
    // The message names the script and the line of the failing statement, here 2.
    EXPECT_TRUE(r.err.contains("bad.sql:2")) << r.err.toStdString();
    EXPECT_EQ(cli({"--db", kb, "tasks"}, dir.path()).out, "");
    // A second run of the same script is refused with the same code 1.
    EXPECT_EQ(cli({"--db", kb, "import", script}, dir.path()).code, 1);
}

namespace {

// Overwrites the file from scratch, so a shorter script never keeps the tail of a longer one.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Rows of a knowledge base read through the command line.
QString tasks(const QString &kb, const QString &config) { return cli({"--db", kb, "tasks"}, config).out; }

}  // namespace

// Each row of the table is a script with its expected exit code, a part of the error text, and the
// tasks left behind. Every row runs on a base emptied beforehand.
TEST(Cli, ImportIsOneTransactionAndSaysWhatItRefuses)
{
    QTemporaryDir dir;
    const QString kb = dir.filePath("kb");
    ASSERT_EQ(cli({"init", kb}, dir.path()).code, 0);
    const QByteArray topic = "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1);\n";
    const QByteArray task = "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('Задача', 1);\n";
    // The picture is copied next to import.sql. The @picture lines below name it only as p.xpm.
    QFile::copy(QString(ZELMORA_SOURCE_DIR) + "/samples/pictures/car.xpm", dir.filePath("p.xpm"));
    struct Case {
        const char *name;
        QByteArray script;
        int code;
        const char *inErr;  // for a refusal
        const char *tasks;  // what the base holds afterwards
    } cases[] = {
        // The script's own transaction statements, found before anything runs.
        {"COMMIT on a line of its own", topic + "COMMIT;\n" + task, 1, "import.sql:2: оператор COMMIT не допускается", ""},
        {"BEGIN first", "BEGIN TRANSACTION;\n" + topic + task + "COMMIT;\n", 1, ":1: оператор BEGIN не допускается", ""},
        {"lower case and a comment before it", topic + "/* done */ rollback;\n", 1, ":2: оператор ROLLBACK не допускается", ""},
        {"SAVEPOINT", topic + "SAVEPOINT s;\n" + task + "RELEASE s;\n", 1, "оператор SAVEPOINT не допускается", ""},
        {"END", topic + "END;\n", 1, "оператор END не допускается", ""},
        {"hidden behind another statement on the line",
         "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1); COMMIT;\n" + task, 1, ":1: оператор COMMIT не допускается",
         ""},
        // Two statements on one line: the real reason, and nothing kept.
        {"two statements on one line", topic + task.trimmed() + " " + task, 1,
         "import.sql:2: Unable to execute multiple statements at a time", ""},
        // Words in literals and trigger bodies are no statements.
        {"words in a literal", topic + "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('COMMIT; BEGIN', 1);\n", 0, "",
         "1\tCOMMIT; BEGIN\tТема\n"},
        {"a trigger on one line",
         "CREATE TEMP TRIGGER T_NAME AFTER INSERT ON TTASK BEGIN UPDATE TTASK SET TASK_NAME='из триггера' "
         "WHERE TASK_ID=NEW.TASK_ID; END;\n" +
             topic + task,
         0, "", "1\tиз триггера\tТема\n"},
        {"a trigger over several lines",
         "CREATE TEMP TRIGGER T_NAME AFTER INSERT ON TTASK\nBEGIN\n  UPDATE TTASK SET TASK_NAME='из триггера' "
         "WHERE TASK_ID=NEW.TASK_ID;\nEND;\n" +
             topic + task,
         0, "", "1\tиз триггера\tТема\n"},
        // Pictures go only into picture columns, found by their table's key.
        {"a picture", topic + task + "@picture TTASK TASK_PICTURE TASK_ID 1 p.xpm\n", 0, "", "1\tЗадача\tТема\n"},
        {"a picture, names in lower case", topic + task + "@picture ttask task_picture task_id 1 p.xpm\n", 0, "",
         "1\tЗадача\tТема\n"},
        {"not a picture column", topic + task + "@picture TTASK TASK_NAME TASK_ID 1 p.xpm\n", 1,
         "import.sql:3: @picture заполняет только", ""},
        {"not the table's key", topic + task + "@picture TTASK TASK_PICTURE TOPIC_ID 1 p.xpm\n", 1,
         "@picture заполняет только", ""},
        {"not a knowledge table", topic + "@picture sqlite_master sql name 1 p.xpm\n", 1, "@picture заполняет только", ""},
        {"SQL in place of a name", topic + "@picture TTASK TASK_PICTURE=NULL;-- TASK_ID 1 p.xpm\n", 1,
         "@picture заполняет только", ""},
        {"a picture for a row that is not there", topic + task + "@picture TTASK TASK_PICTURE TASK_ID 7 p.xpm\n", 1,
         "import.sql:3: @picture: в таблице TTASK нет строки с TASK_ID = 7", ""},
        {"a key that is no number", topic + task + "@picture TTASK TASK_PICTURE TASK_ID 1=1 p.xpm\n", 1,
         "должен быть целым числом", ""},
    };
    // Rows with code 1 expect an empty tasks output. A refused script, even one refused after its
    // first statements ran, leaves no row behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = dir.filePath("import.sql");
        write(script, c.script);
        const CliRun r = cli({"--db", kb, "import", script}, dir.path());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // Accepted rows have an empty inErr, and every string contains the empty string, so this
        // check passes trivially for them.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
        // No row's error output may contain the wording "not an error".
        EXPECT_FALSE(r.err.contains("not an error")) << r.err.toStdString();
        EXPECT_EQ(tasks(kb, dir.path()), QString::fromUtf8(c.tasks));
        // Each case on an empty base.
        write(script, "DELETE FROM TTASK;\nDELETE FROM TTOPIC;\nDELETE FROM sqlite_sequence;\n");
        // The cleanup goes through the same import path, so it also shows that a plain script is
        // accepted.
        ASSERT_EQ(cli({"--db", kb, "import", script}, dir.path()).code, 0);
    }
}

// A script is read as UTF-8 (or UTF-16 with its byte-order mark); any other encoding is
// refused with the line where it shows, and nothing of the script is written.
TEST(Cli, ImportRefusesAScriptThatIsNotUnicode)
{
    // One script is fed in several encodings. Only the accepted ones may leave the task behind;
    // each refusal must name the line where the bad bytes are.
    QTemporaryDir dir;
    const QString kb = dir.filePath("kb");
    ASSERT_EQ(cli({"init", kb}, dir.path()).code, 0);
    // CR LF line ends are used, so the line counting in the error messages has to treat CR LF as
    // one break.
    const QString text = "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1);\r\n"
                         "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('Задача', 1);\r\n";
    const QByteArray utf8 = text.toUtf8();
    // Builds UTF-16 by hand, with its byte-order mark first. Each 16-bit unit is written low byte
    // first for little-endian and high byte first for big-endian.
    auto utf16 = [&](bool little) {
        QByteArray b = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar ch : text) {
            const char hi = char(ch.unicode() >> 8), lo = char(ch.unicode() & 0xff);
            b.append(little ? lo : hi).append(little ? hi : lo);
        }
        return b;
    };
    QByteArray cp1251 = utf8;
    cp1251.replace(QString("Тема").toUtf8(), "\xD2\xE5\xEC\xE0");
    cp1251.replace(QString("Задача").toUtf8(), "\xC7\xE0\xE4\xE0\xF7\xE0");
    QByteArray badSecondLine = utf8;
    badSecondLine.insert(utf8.indexOf("Задача"), '\xC0');
    QByteArray loneSurrogate = utf16(true);
    loneSurrogate.insert(loneSurrogate.size() - 4, QByteArray("\x00\xD8", 2));
    const char *written = "1\tЗадача\tТема\n";
    struct Case {
        const char *name;
        QByteArray script;
        const char *inErr;  // empty: accepted
    } cases[] = {
        {"UTF-8", utf8, ""},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, ""},
        {"UTF-16 LE with its mark", utf16(true), ""},
        {"UTF-16 BE with its mark", utf16(false), ""},
        {"CP1251", cp1251, "import.sql:1: строка не в кодировке UTF-8"},
        {"one bad byte on the second line", badSecondLine, "import.sql:2: строка не в кодировке UTF-8"},
        {"a lone surrogate in UTF-16", loneSurrogate, "import.sql:2: строка не в кодировке UTF-16"},
        {"UTF-16 without its mark", utf16(true).mid(2), "import.sql:1:"},
        {"a NUL on the second line", utf8.left(utf8.size() - 5) + QByteArray(1, '\0') + "\n", "import.sql:2: в строке нулевой символ"},
    };
    const QString script = dir.filePath("import.sql");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(script, c.script);
        const CliRun r = cli({"--db", kb, "import", script}, dir.path());
        // An empty inErr marks the encodings that must be accepted.
        const bool accepted = *c.inErr == 0;
        EXPECT_EQ(r.code, accepted ? 0 : 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
        // An accepted script leaves exactly one task, with its names read back correctly. A
        // refused one leaves nothing, so the statements before the bad line were not kept.
        EXPECT_EQ(tasks(kb, dir.path()), accepted ? QString::fromUtf8(written) : QString());
        write(script, "DELETE FROM TTASK;\nDELETE FROM TTOPIC;\nDELETE FROM sqlite_sequence;\n");
        ASSERT_EQ(cli({"--db", kb, "import", script}, dir.path()).code, 0);
    }
}

// Answer files that look like the format but are not, and files too large to read, must each end
// with an exit code and a message, never with a partial result.
TEST(Cli, HostileInputFilesAreRefusedCalmly)
{
    QTemporaryDir dir;
    const QString kb = dir.filePath("kb");
    ASSERT_EQ(cli({"init", kb}, dir.path()).code, 0);
    // A task whose goal follows from the answer "a;b" (a value with ';' in it).
    const QString script = dir.filePath("task.sql");
    // The task has a non-deterministic entity Л whose value 'a;b' contains the same semicolon that
    // separates a certainty in an answer line. The rule sets the goal to да when Л is 'a;b'.
    // TRUSTLIMIT 0 lets any certainty through.
    write(script,
          "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1);\n"
          "INSERT INTO TTASK (TASK_NAME, TOPIC_ID, TRUSTLIMIT) VALUES ('Задача', 1, 0);\n"
          "INSERT INTO TSUBTASK (SUBTASK_NAME, TURN, TASK_ID) VALUES ('S', 1, 1);\n"
          "INSERT INTO TFACT (FACT_NAME, FACT_SHORT, TASK_ID, GOAL, MULTY, NORMAL, NON_DET, TYPE) "
          "VALUES ('Цель', 'Г', 1, 1, 0, 0, 0, 'C');\n"
          "INSERT INTO TFACT (FACT_NAME, FACT_SHORT, TASK_ID, GOAL, MULTY, NORMAL, NON_DET, TYPE) "
          "VALUES ('Ответ', 'Л', 1, 0, 0, 0, 1, 'C');\n"
          "INSERT INTO TVALUE (FACT_ID, VALUE_MEAN) VALUES (1, 'да');\n"
          "INSERT INTO TVALUE (FACT_ID, VALUE_MEAN) VALUES (2, 'a;b');\n"
          "INSERT INTO TVALUE (FACT_ID, VALUE_MEAN) VALUES (2, 'a');\n"
          "INSERT INTO TRULE (FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, ACTION) VALUES (1, 1, 1, 100, 1, ' ');\n"
          "INSERT INTO TCONDITION (FACT_ID, VALUE_ID, RULE_ID, META_ID, NOTEQUAL) VALUES (2, 2, 1, -1, 2);\n");
    ASSERT_EQ(cli({"--db", kb, "import", script}, dir.path()).code, 0);

    const QString answers = dir.filePath("case.answers");
    struct Case {
        const char *answers;
        int code;
        const char *out;
        const char *inErr;
    } cases[] = {
        {"Л = a;b\n", 0, "? Ответ\n= да\t100\n", ""},
        {"Л = a;b ; 75\n", 0, "? Ответ\n= да\t75\n", ""},
        {"Л = a;b;50\n", 0, "? Ответ\n= да\t50\n", ""},
        {"Л = a ; 75\n", 0, "? Ответ\n", ""},  // the value "a": the rule does not fire
        {"Л = a;c\n", 2, "", "нет значения «a;c»"},
        {"Л = a;b ; 120\n", 2, "", "достоверность"},
        {"Л = a;b ; -5\n", 2, "", "достоверность"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers);
        write(answers, c.answers);
        const CliRun r = cli({"--db", kb, "consult", "--task", "1", "--answers", answers}, dir.path());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
    }

    // Files beyond 16 MiB, and a device that never ends, are refused unread.
    const QString huge = dir.filePath("huge");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray line = "Л = a;b\n";
        QByteArray block;
        // Lines are repeated until the block reaches 1 MiB. Seventeen blocks make the file bigger
        // than 16 MiB, the limit named in the expected messages.
        while (block.size() < 1024 * 1024)
            block += line;
        for (int i = 0; i < 17; ++i)
            f.write(block);
    }
    const struct {
        QStringList args;
        QString inErr;
    } files[] = {
        {{"consult", "--task", "1", "--answers", huge}, "Файл ответов «" + huge + "» больше 16 МиБ"},
        {{"consult", "--task", "1", "--answers", "/dev/zero"}, "Файл ответов «/dev/zero» больше 16 МиБ и не читается"},
        {{"import", huge}, "Файл сценария «" + huge + "» больше 16 МиБ"},
        {{"import", "/dev/zero"}, "Файл сценария «/dev/zero» больше 16 МиБ и не читается"},
        {{"consult", "--task", "1", "--answers", dir.filePath("missing")}, "Не удалось прочитать файл ответов «" + dir.filePath("missing") + "»"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.args.join(' ').toStdString());
        const CliRun r = cli(QStringList{"--db", kb} + f.args, dir.path());
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(f.inErr)) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
    // The task imported at the start is still the only one, so the refused import of the huge
    // script wrote nothing.
    EXPECT_EQ(tasks(kb, dir.path()), "1\tЗадача\tТема\n");
}

namespace {

// zelmora-cli with its standard output sent to a file (a device) instead of a pipe.
CliRun cliWritingTo(const QStringList &args, const QString &configDir, const QString &outFile)
{
    // Unlike the shared helper, this sends stdout to a file, so nothing of it is read back. The
    // out field of the result is always empty, and only the exit code and stderr are checked.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configDir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(outFile);
    p.start(QString(ZELMORA_BIN_DIR) + "/zelmora-cli", args);
    // The process gets up to two minutes, since some commands below write large outputs before
    // they fail.
    p.waitForFinished(120000);
    // -1 marks a process that crashed or was killed, as in the shared helper.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString(),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// An output that cannot be written (here a full device) ends every command that writes one
// with exit code 2 and a message on stderr: nothing may pass for a whole output. A command
// that writes nothing to its output is not troubled by it.
TEST_F(KbTest, OutputThatCannotBeWrittenIsAFailure)
{
    // /dev/full accepts opening but fails every write. This makes it a lost output without filling
    // a real disk.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    useSample();
    // Beside the sample: a task whose detailed completeness report would run to a thousand
    // million lines under the largest limit, so that it has to end at the first lost line.
    const int t = testing_kb::task(testing_kb::topic("Большая"), "Большая");
    const int s = testing_kb::subtask(t, "Одна", 1);
    const int goal = testing_kb::fact(t, "Итог", "И", "C", 1);
    const int yes = testing_kb::value(goal, "да");
    // Fifteen entities with four values each give 4^15 = 1 073 741 824 combinations of values. A
    // completeness report that runs to the end would never finish, so the command has to stop at
    // its first failed write.
    for (int k = 0; k < 15; ++k) {
        const int f = testing_kb::fact(t, QString("Признак %1").arg(k), QString("П%1").arg(k));
        int first = 0;
        for (int v = 0; v < 4; ++v) {
            const int id = testing_kb::value(f, QString("в%1").arg(v));
            // Keeps the id of the first value made for the entity. Each entity's rule tests only
            // that value.
            first = first ? first : id;
        }
        // One rule per entity concludes да for the goal with certainty 50. Its single condition is
        // on the entity's first value.
        testing_kb::condition(testing_kb::rule(t, s, goal, yes, 50), f, first, 2);
    }
    const QString db = kbSource().text();
    const QString big = QString::number(t);
    const QString answers = QString(ZELMORA_SOURCE_DIR) + "/samples/sample-bmi.answers";

    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {{"--db", db, "tasks"}, 2},
        {{"--db", db, "listing", "--task", "1"}, 2},
        {{"--db", db, "listing", "--task", "1", "--rules"}, 2},
        {{"--db", db, "network", "--task", "1"}, 2},
        {{"--db", db, "network", "--task", "1", "--crossings"}, 2},
        {{"--db", db, "verify", "--task", "1", "--test", "completeness"}, 2},
        {{"--db", db, "verify", "--task", "1", "--test", "completeness", "--brief"}, 2},
        {{"--db", db, "verify", "--task", "1", "--test", "consistency"}, 2},
        {{"--db", db, "verify", "--task", "1", "--test", "connectivity"}, 2},
        {{"--db", db, "verify", "--task", "1", "--test", "analysis"}, 2},
        {{"--db", db, "verify", "--task", "1", "--test", "analysis", "--format", "tsv"}, 2},
        {{"--db", db, "verify", "--task", big, "--test", "completeness", "--limit", "2000000000"}, 2},
        {{"--db", db, "consult", "--task", "2", "--answers", answers, "--explain"}, 2},
        {{"--db", db, "bench", "listings", "--task", "1", "--runs", "1"}, 2},
        {{"generate", "--out", dir_.filePath("generated"), "--rules", "20", "--entities", "20", "--conditions", "40"}, 2},
        // Nothing written to the output: nothing lost.
        {{"init", dir_.filePath("new")}, 0},
    };
    // Every command that writes output must exit with 2 and the shared message. init writes
    // nothing to stdout, so it must succeed with an empty stderr.
    for (const Case &c : cases) {
        const QString what = c.args.mid(2).join(' ');
        const CliRun r = cliWritingTo(c.args, configDir(), "/dev/full");
        EXPECT_EQ(r.code, c.code) << what.toStdString() << "\n" << r.err.toStdString();
        if (c.code == 2)
            EXPECT_TRUE(r.err.contains("zelmora-cli: не удалось записать вывод")) << what.toStdString() << "\n"
                                                                                    << r.err.toStdString();
        else
            EXPECT_EQ(r.err, "") << what.toStdString();
    }
}

// A command line with an option the command does not know (a mistyped one among them), an
// option without its value, an option given twice or an argument too many is refused before
// the command does anything: exit code 2, the reason and the command's usage line on stderr,
// nothing on stdout, nothing written.
TEST(Cli, UnknownAndIncompleteOptionsAreRefusedBeforeAnythingIsDone)
{
    // Every row is a malformed command line on a base that already holds one task. All rows must
    // be refused the same way before the command reads or writes anything.
    QTemporaryDir dir;
    const QString kb = dir.filePath("kb");
    ASSERT_EQ(cli({"init", kb}, dir.path()).code, 0);
    const QString script = dir.filePath("task.sql");
    write(script, "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES ('Тема', 1);\n"
                  "INSERT INTO TTASK (TASK_NAME, TOPIC_ID) VALUES ('Задача', 1);\n");
    ASSERT_EQ(cli({"--db", kb, "import", script}, dir.path()).code, 0);
    const QString answers = dir.filePath("case.answers");
    write(answers, "");
    const QString fresh = dir.filePath("fresh"), target = dir.filePath("target"), generated = dir.filePath("gen"),
                  picture = dir.filePath("view.png");

    struct Case {
        QString name;  // as the usage line names the command
        QStringList args;
        QString reason;
    };
    const Case cases[] = {
        {"consult", {"consult", "--task", "1", "--answers", answers, "--bogus"}, "неизвестный параметр «--bogus»"},
        {"consult", {"consult", "--task", "1", "--answers", answers, "--explian"}, "неизвестный параметр «--explian»"},
        {"consult", {"consult", "--task", "1", "--answers", answers, "-explain"}, "неизвестный параметр «-explain»"},
        {"consult", {"consult", "--task", "1", "--answers"}, "у параметра --answers нет значения"},
        {"consult", {"consult", "--task", "--answers", answers}, "у параметра --task нет значения"},
        {"consult", {"consult", "--task", "1", "--task", "2", "--answers", answers}, "параметр --task задан дважды"},
        {"consult", {"consult", "--task=1", "--answers", answers}, "неизвестный параметр «--task=1»"},
        {"tasks", {"tasks", "--all"}, "неизвестный параметр «--all»"},
        {"tasks", {"tasks", "everything"}, "лишний аргумент «everything»"},
        {"import", {"import", script, "--dry-run"}, "неизвестный параметр «--dry-run»"},
        {"import", {"import", script, script}, "лишний аргумент"},
        {"init", {"init", fresh, "--force"}, "неизвестный параметр «--force»"},
        {"copy", {"copy", "--from", kb, "--to"}, "у параметра --to нет значения"},
        {"copy", {"copy", "--from", kb, "--to", target, "--overwrite"}, "неизвестный параметр «--overwrite»"},
        {"generate",
         {"generate", "--out", generated, "--rules", "5", "--entities", "5", "--conditions", "5", "--sed", "3"},
         "неизвестный параметр «--sed»"},
        {"generate", {"generate", "--out", generated, "--rules", "5", "--entities", "5", "--conditions"},
         "у параметра --conditions нет значения"},
        {"listing", {"listing", "--task", "1", "--rule"}, "неизвестный параметр «--rule»"},
        {"listing", {"listing", "--task", "1", "--order"}, "у параметра --order нет значения"},
        {"network", {"network", "--task", "1", "--crossing"}, "неизвестный параметр «--crossing»"},
        {"network", {"network", "--al"}, "неизвестный параметр «--al»"},
        {"verify", {"verify", "--task", "1", "--test", "consistency", "--limits", "5"}, "неизвестный параметр «--limits»"},
        {"verify", {"verify", "--task", "1", "--test", "consistency", "--format"}, "у параметра --format нет значения"},
        {"pack", {"pack", "--everything"}, "неизвестный параметр «--everything»"},
        {"bench listings", {"bench", "listings", "--task", "1", "--run", "1"}, "неизвестный параметр «--run»"},
        {"bench consult", {"bench", "consult", "--task", "1", "--at"}, "у параметра --at нет значения"},
        {"bench consult", {"bench", "consult", "--task", "1", "--runs", "1", "extra"}, "лишний аргумент «extra»"},
        {"bench network", {"bench", "network", "--task", "1", "--runs"}, "у параметра --runs нет значения"},
        {"bench order", {"bench", "order", "--task", "1", "--rnus", "1"}, "неизвестный параметр «--rnus»"},
        {"bench view", {"bench", "view", "--task", "1", "--save"}, "у параметра --save нет значения"},
        {"bench view", {"bench", "view", "--task", "1", "--sav", picture}, "неизвестный параметр «--sav»"},
        {"bench startup", {"bench", "startup", "--task", "1", "--kepp"}, "неизвестный параметр «--kepp»"},
        {"bench step-refresh", {"bench", "step-refresh", "--task", "1", "--chek"}, "неизвестный параметр «--chek»"},
        {"bench test-window", {"bench", "test-window", "--task", "1", "--test", "consistency", "--brif"},
         "неизвестный параметр «--brif»"},
        {"bench verify", {"bench", "verify", "--task", "1", "--test", "consistency", "--second", "1"},
         "неизвестный параметр «--second»"},
    };
    // Each row is run with --db first, so parsing of the global option is not what fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(QStringList{"--db", kb} + c.args, dir.path());
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        // The message starts with the program, the command name as the usage line writes it, and
        // the reason, in that order.
        EXPECT_TRUE(r.err.startsWith("zelmora-cli: " + c.name + ": " + c.reason)) << r.err.toStdString();
        // The usage line is either the command name alone at the end of a line, or the name
        // followed by its arguments.
        EXPECT_TRUE(r.err.contains("\nиспользование: zelmora-cli " + c.name + "\n") ||
                    r.err.contains("\nиспользование: zelmora-cli " + c.name + " "))
            << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
    // Nothing was done: no rows, no new knowledge base, no picture.
    EXPECT_EQ(tasks(kb, dir.path()), "1\tЗадача\tТема\n");
    // None of the paths that a command in the table would create exists afterwards. So init, copy,
    // generate and bench view were all stopped before they ran.
    for (const QString &path : {fresh, target, generated, picture})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

namespace {

// The options of each command (and bench kind) as the list of commands shows them: "consult"
// -> {"--task", "--answers", "--explain"}.
std::map<QString, QStringList> documentedOptions(const QString &list, const QString &prefix)
{
    // Reads lines that start with exactly two spaces and the prefix. Lines with deeper indents are
    // description lines, and lines starting with "  --" are global options.
    std::map<QString, QStringList> options;
    for (const QString &line : list.split('\n')) {
        if (!line.startsWith("  " + prefix) || line.startsWith("   ") || line.startsWith("  --"))
            continue;
        QStringList words = line.trimmed().split(' ', Qt::SkipEmptyParts);
        // For the plain list the command is the first word. For bench kinds the second word is
        // added, giving "bench view".
        QString name = words.takeFirst();
        if (!prefix.isEmpty())
            name += ' ' + words.takeFirst();
        QStringList &own = options[name];
        for (QString word : words) {
            // Brackets around optional options are removed, so "[--explain]" counts as
            // "--explain". Placeholder words such as N are dropped because they do not start with
            // "--".
            word.remove('[').remove(']');
            if (word.startsWith("--"))
                own << word;
        }
    }
    return options;
}

}  // namespace

// Every option a command documents is accepted, and does what it did: a table running each
// command and each bench kind with its options, and a check that the table leaves none out.
TEST_F(KbTest, EveryDocumentedOptionIsAccepted)
{
    // Every documented option of every command and bench kind appears at least once in this table.
    // The last loop checks that against the help text.
    useSample();
    const QString db = kbSource().text();
    const QString answers = QString(ZELMORA_SOURCE_DIR) + "/samples/sample-bmi.answers";
    const QString fresh = dir_.filePath("fresh");
    const QString script = dir_.filePath("nothing.sql");
    write(script, "-- nothing to do\n");
    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {{"--db", db, "tasks"}, 0},
        {{"--db", db, "listing", "--task", "2", "--rules", "--order", "1"}, 0},
        {{"--db", db, "listing", "--task", "2", "--order", "0"}, 0},
        {{"--db", db, "network", "--task", "2", "--crossings"}, 0},
        {{"--db", db, "network", "--all"}, 0},
        {{"--db", db, "consult", "--task", "2", "--answers", answers, "--explain"}, 0},
        {{"--db", db, "consult", "--task", "2", "--answers", answers, "--why", "--why-not", "Вес=80", "--why-not",
          "Категория=ожирение"},
         0},
        {{"--db", db, "verify", "--task", "1", "--test", "completeness", "--brief", "--limit", "1000000"}, 1},
        {{"--db", db, "verify", "--task", "1", "--test", "analysis", "--format", "tsv"}, 1},
        {{"--db", db, "verify", "--task", "2", "--test", "connectivity", "--format", "text"}, 0},
        {{"init", fresh}, 0},
        {{"--db", fresh, "import", script}, 0},
        {{"--db", fresh, "pack", "--all"}, 0},
        {{"copy", "--from", db, "--to", dir_.filePath("copy")}, 0},
        {{"generate", "--out", dir_.filePath("gen"), "--rules", "5", "--entities", "5", "--conditions", "5", "--seed",
          "2"},
         0},
        {{"--db", db, "bench", "consult", "--task", "2", "--runs", "1", "--at", "1"}, 0},
        {{"--db", db, "bench", "step-refresh", "--task", "2", "--runs", "1", "--at", "1", "--width", "200", "--height",
          "100", "--check"},
         0},
        {{"--db", db, "bench", "listings", "--task", "2", "--rules", "--order", "1", "--runs", "1"}, 0},
        {{"--db", db, "bench", "network", "--task", "2", "--runs", "1"}, 0},
        {{"--db", db, "bench", "order", "--task", "2", "--runs", "1"}, 0},
        {{"--db", db, "bench", "view", "--task", "2", "--runs", "1", "--width", "200", "--height", "100", "--sitting",
          "0", "--ordered", "--focus", "0", "--save", dir_.filePath("view.png")},
         0},
        // Past the options to the task, which is not there: the window is never started, and
        // the workbench's remembered task is left alone.
        {{"--db", db, "bench", "startup", "--task", "99999", "--runs", "1", "--keep"}, 1},
        {{"--db", db, "bench", "test-window", "--task", "2", "--test", "consistency", "--brief", "--runs", "1"}, 0},
        {{"--db", db, "bench", "verify", "--task", "2", "--test", "consistency", "--brief", "--limit", "1000", "--format",
          "text", "--runs", "1", "--seconds", "1"},
         0},
        {{"--db", db, "cases", "list"}, 0},
        {{"--db", db, "bench", "case-status", "--task", "2", "--runs", "1"}, 0},
        {{"--db", db, "bench", "cases", "--task", "2", "--make", "2", "--save", "--runs", "1"}, 0},
    };
    std::map<QString, QStringList> used;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args, configDir());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // No row may print a usage line. That would mean an option in it was refused as unknown.
        EXPECT_FALSE(r.err.contains("использование")) << r.err.toStdString();
        QStringList args = c.args;
        if (args.first() == "--db")
            args = args.mid(2);
        const QString name = args[0] == "bench" ? "bench " + args[1] : args[0];
        // All args of the row are collected under the command or bench kind, values included. Only
        // words that appear as documented options are looked up later.
        used[name] += args;
    }
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath("view.png")));
    // The fresh base was imported from an empty script, then packed, and it still holds no tasks.
    EXPECT_EQ(cli({"--db", fresh, "tasks"}, configDir()).out, "");

    const CliRun help = cli({"--help"}, configDir());
    // bench without a kind prints its list of kinds on stderr, so the kinds are read from err and
    // not from out.
    const CliRun kinds = cli({"bench"}, configDir());
    std::map<QString, QStringList> documented = documentedOptions(help.out, {});
    // std::map::merge moves only keys the destination does not have yet. The "bench X" keys are
    // distinct from the plain command names, so all of them arrive.
    documented.merge(documentedOptions(kinds.err, "bench "));
    // The help list carries bench as "bench ВИД [ПАРАМЕТРЫ]". Its options are checked under each
    // kind instead.
    documented.erase("bench");  // its options are those of its kinds
    EXPECT_EQ(documented.size(), 22u);  // eleven commands and eleven kinds of bench
    for (const auto &[name, options] : documented) {
        EXPECT_TRUE(used.count(name)) << name.toStdString() << " is not run";
        for (const QString &option : options)
            EXPECT_TRUE(used[name].contains(option)) << name.toStdString() << " " << option.toStdString();
    }
}

// zelmora-cli --help lists every command with its arguments and what it does, in Russian, on
// stdout; a command's own --help shows its usage line. Without a command, or with an unknown
// one, the list goes to stderr with exit code 2.
TEST(Cli, HelpListsEveryCommandInRussian)
{
    // The help text is checked in three parts: the top usage line, each command's line followed by
    // a Russian description, and the absence of English words.
    QTemporaryDir dir;
    const CliRun help = cli({"--help"}, dir.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.startsWith("использование: zelmora-cli [--db КАТАЛОГ|URI] КОМАНДА [ПАРАМЕТРЫ]\n"))
        << help.out.toStdString();
    const QStringList lines = help.out.split('\n');
    const QRegularExpression cyrillic("[А-Яа-яЁё]");
    for (const char *command :
         {"bench", "consult", "copy", "generate", "import", "init", "listing", "network", "pack", "tasks", "verify"}) {
        SCOPED_TRACE(command);
        qsizetype at = -1;
        // The loop keeps the last line that names the command. That line must be followed by a
        // line indented six spaces that holds Cyrillic.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i] == QString("  ") + command || lines[i].startsWith(QString("  ") + command + ' '))
                at = i;
        ASSERT_GE(at, 0) << help.out.toStdString();
        ASSERT_LT(at + 1, lines.size());
        EXPECT_TRUE(lines[at + 1].startsWith("      ") && lines[at + 1].contains(cyrillic)) << lines[at + 1].toStdString();
    }
    for (const char *english : {"usage", "commands:", "list the", "time "})
        EXPECT_FALSE(help.out.contains(english)) << english;

    const CliRun kinds = cli({"bench"}, dir.path());
    EXPECT_EQ(kinds.code, 2);
    // bench with no kind is an error with exit code 2, but it still lists the kinds, in Russian.
    EXPECT_TRUE(kinds.err.startsWith("zelmora-cli: bench: не указан вид замера; виды замеров:\n")) << kinds.err.toStdString();
    EXPECT_FALSE(kinds.err.contains("time ")) << kinds.err.toStdString();

    const CliRun own = cli({"consult", "--help"}, dir.path());
    EXPECT_EQ(own.code, 0);
    EXPECT_TRUE(own.out.startsWith("использование: zelmora-cli consult --task N --answers ФАЙЛ [--explain] [--why] "
                                   "[--why-not СУЩНОСТЬ=ЗНАЧЕНИЕ]...\n"))
        << own.out.toStdString();
    const CliRun kind = cli({"bench", "view", "--help"}, dir.path());
    EXPECT_EQ(kind.code, 0);
    EXPECT_TRUE(kind.out.startsWith("использование: zelmora-cli bench view --task N")) << kind.out.toStdString();

    // With no command or with an unknown one, the list of commands goes to stderr with exit code
    // 2, and stdout stays empty.
    for (const QStringList &args : {QStringList{}, QStringList{"no-such-command"}}) {
        const CliRun r = cli(args, dir.path());
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains("\nкоманды:\n  bench ВИД [ПАРАМЕТРЫ]\n")) << r.err.toStdString();
    }
}

namespace {

// The records and fields of a tab-separated output as any reader may split them: records at
// every line or record separator a text tool knows, fields at tabs.
QList<int> fieldsPerRecord(const QString &out)
{
    // Matches CR LF as one break, and each of LF, CR, VT, FF, U+001C to U+001E, NEL, LS and PS
    // alone. These are every place a text tool might start a new record.
    static const QRegularExpression separator(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{1C}-\\x{1E}\\x{85}\\x{2028}\\x{2029}]"));
    QList<int> counts;
    QStringList records = out.split(separator);
    // A final line break leaves an empty last piece, which is not counted as a record.
    if (!records.isEmpty() && records.last().isEmpty())
        records.removeLast();
    for (const QString &r : records)
        counts << int(r.count(u'\t')) + 1;
    return counts;
}

}  // namespace

// Names holding a separator of fields or of records: every tab-separated output keeps its
// records and fields, and the name is read back from its escaped field exactly.
TEST_F(KbTest, SeparatorsInNamesBreakNoTabSeparatedOutput)
{
    useSample();
    const QString db = kbSource().text();
    const QString answers = QString(ZELMORA_SOURCE_DIR) + "/samples/sample-bmi.answers";
    const QList<QStringList> outputs = {
        {"--db", db, "tasks"},
        {"--db", db, "network", "--task", "1"},
        {"--db", db, "verify", "--task", "1", "--test", "analysis", "--format", "tsv"},
        {"--db", db, "consult", "--task", "2", "--answers", answers},
    };
    QList<QList<int>> before;
    for (const QStringList &args : outputs) {
        const CliRun r = cli(args, configDir());
        // Every output must be non-empty at the start, or the comparisons that follow would hold
        // trivially.
        ASSERT_NE(r.out, "") << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        before << fieldsPerRecord(r.out);
    }
    const QString firstTask = cli({"--db", db, "tasks"}, configDir()).out.section(u'\n', 0, 0).section(u'\t', 1, 1);
    const char16_t separators[] = {u'\t', u'\n', u'\r', 0x0B, 0x0C, 0x1E, 0x85, 0x2028, 0x2029, u'\\'};
    QString added;
    for (const char16_t sep : separators) {
        // Each piece is a backslash, a separator and an x. The backslash checks that an existing
        // backslash is itself escaped, so the unescaping cannot mistake it for the start of an
        // escape.
        const QString piece = QStringLiteral("\\") + QChar(sep) + u'x';
        added += piece;
        SCOPED_TRACE(QString::number(sep, 16).toStdString());
        // Task, topic, entity and value names all get the piece. The names grow on every turn,
        // since the updates add up across separators.
        for (const char *sql : {"UPDATE TTASK SET TASK_NAME=TASK_NAME || :P0", "UPDATE TTOPIC SET TOPIC_NAME=TOPIC_NAME || :P0",
                                "UPDATE TFACT SET FACT_NAME=FACT_NAME || :P0", "UPDATE TVALUE SET VALUE_MEAN=VALUE_MEAN || :P0"}) {
            kb::Query q(QString::fromLatin1(sql));
            q.setString("P0", piece);
            q.exec();
        }
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            const CliRun r = cli(outputs[i], configDir());
            // The records and fields of each output must match the counts taken before any name
            // was changed.
            EXPECT_EQ(fieldsPerRecord(r.out), before[i]) << outputs[i].join(' ').toStdString() << "\n" << r.out.toStdString();
        }
        const QString name = cli({"--db", db, "tasks"}, configDir()).out.section(u'\n', 0, 0).section(u'\t', 1, 1);
        // added holds all the pieces so far, in order. Unescaping the first task's field has to
        // give back its original name followed by exactly those pieces.
        EXPECT_EQ(kb::tsvUnescape(name), kb::tsvUnescape(firstTask) + added);
    }
}

// zelmora-cli links no window library: the benchmarks of the windows live in zelmora-bench-ui
// beside it, which zelmora-cli hands them over to (EveryDocumentedOptionIsAccepted runs both
// through zelmora-cli). A program without a display must not load the widgets at all.
TEST(Cli, LinksNoWindowLibrary)
{
    auto libraries = [](const QString &program) {
        QProcess ldd;
        // ldd lists the shared libraries the dynamic loader would load for the program.
        ldd.start("ldd", {QString(ZELMORA_BIN_DIR) + "/" + program});
        EXPECT_TRUE(ldd.waitForFinished(30000));
        return QString::fromUtf8(ldd.readAllStandardOutput());
    };
    const QString cliLibraries = libraries("zelmora-cli");
    // libQt6Core must be present. This shows the ldd output was read and the absence checks below
    // are not against an empty text.
    ASSERT_TRUE(cliLibraries.contains("libQt6Core")) << cliLibraries.toStdString();
    for (const char *widgets : {"libQt6Widgets", "libQt6PrintSupport", "libQt6Svg"})
        EXPECT_FALSE(cliLibraries.contains(widgets)) << widgets;
    EXPECT_TRUE(libraries("zelmora-bench-ui").contains("libQt6Widgets"));

    // Run alone, it says which program it is.
    QTemporaryDir dir;
    QProcess bench;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.path());
    bench.setProcessEnvironment(env);
    // The option --tsak is misspelt, so the program refuses it. That shows it parses options
    // itself and names itself in its messages.
    bench.start(QString(ZELMORA_BIN_DIR) + "/zelmora-bench-ui", {"bench", "startup", "--tsak", "1"});
    ASSERT_TRUE(bench.waitForFinished(60000));
    EXPECT_EQ(bench.exitCode(), 2);
    // Both the error line and the usage line carry zelmora-bench-ui, not zelmora-cli.
    EXPECT_TRUE(QString::fromUtf8(bench.readAllStandardError())
                    .startsWith("zelmora-bench-ui: bench startup: неизвестный параметр «--tsak»\n"
                                "использование: zelmora-bench-ui bench startup --task N"));
}
