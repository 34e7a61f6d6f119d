// The tables, the SQL helpers and the constant tables.

#include "TestKb.h"

#include "kb/BatchInsert.h"
#include "kb/Codes.h"
#include "kb/Dialect.h"
#include "kb/Schema.h"
#include "kb/Sql.h"

#include "engine/Engine.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace testing_kb;

class Tables : public KbTest {};

// Columns of every table, as the engine library and every window name them.
TEST_F(Tables, EveryTableHasItsColumns)
{
    const QMap<QString, QStringList> expected = {
        {"TTopic", {"TOPIC_ID", "TOPIC_NAME", "TOPIC_TEXT", "TOPIC_KEY", "TOPIC_PICTURE"}},
        {"TTask", {"TASK_ID", "TASK_NAME", "GOALFACT_ID", "TRUSTLIMIT", "DESCRIPTION", "TOPIC_ID", "TASK_PICTURE"}},
        {"TSubtask", {"SUBTASK_ID", "SUBTASK_NAME", "COMMENTS", "TURN", "TASK_ID"}},
        {"TFact", {"FACT_ID", "FACT_NAME", "FACT_SHORT", "FACT_QUESTION", "TASK_ID", "GOAL", "COMPLEX", "NON_DET",
                   "ALIAS", "MULTY", "FACT_TEXT", "NORMAL", "TYPE", "FACT_PICTURE"}},
        {"TValue", {"VALUE_ID", "FACT_ID", "VALUE_MEAN", "VALUE_TEXT", "VALUE_PICTURE"}},
        {"TRule", {"RULE_ID", "FACT_ID", "VALUE_ID", "TASK_ID", "TRUST", "SUBTASK_ID", "RULE_SOURCE", "ACTION"}},
        {"TCondition", {"COND_ID", "FACT_ID", "VALUE_ID", "BOOL", "RULE_ID", "META_ID", "META", "NOTEQUAL", "ACTION"}},
        {"TMeta", {"META_ID", "OLDSUBTASK_ID", "SUBTASK_ID", "TASK_ID"}},
        {"TVer", {"NVER", "OBJ_ID", "VERT", "HOR", "TASK_ID", "RULE_ID", "TERMIN", "GOAL_ID"}},
        {"TReb", {"nReb", "VERFROM", "VERTO", "TASK_ID", "RESUME", "GOAL_ID"}},
        {"TSitting", {"SITTING_ID"}},
        {"TDialog", {"SITTING_ID", "RULE_ID", "LRES", "LOUT"}},
        {"TRFact", {"trfact_id", "SITTING_ID", "FACT_ID", "VALUE_ID", "VALUE_NUMBER", "TRUST", "COMMENT"}},
        {"TNextver", {"SITTING_ID", "NVER", "OBJ_ID"}},
        {"questions", {"SITTING_ID", "FACT_ID", "value_ans", "TRUST", "nnum"}},
    };
    ASSERT_EQ(kb::tableNames().size(), 15);
    for (const QString &table : kb::tableNames()) {
        ASSERT_TRUE(expected.contains(table)) << table.toStdString();
        const QSqlRecord record = kb::defaultDb().record(kb::catalogName(kb::defaultDb(), table));
        for (const QString &column : expected[table])
            EXPECT_GE(record.indexOf(column), 0) << table.toStdString() << "." << column.toStdString();
    }
}

// Table and column names are compared without regard to case, as the program spells them
// in every case.
TEST_F(Tables, NamesIgnoreLetterCase)
{
    topic("Медицина");
    EXPECT_EQ(rows("select topic_name from ttopic"), QStringList{"Медицина"});
    EXPECT_EQ(rows("SELECT Topic_Name FROM TTopic"), QStringList{"Медицина"});
}

// Keys come from the database on insert, and a deleted record's key is not given again.
TEST_F(Tables, KeysAreAssignedAndNotReused)
{
    const int a = topic("А");
    const int b = topic("Б");
    EXPECT_EQ(b, a + 1);
    kb::execSql("DELETE FROM TTOPIC WHERE TOPIC_ID=" + QString::number(b));
    EXPECT_EQ(topic("В"), b + 1);
    const int t = task(a, "Задача");
    const int s = subtask(t, "Подзадача", 1);
    const int f = fact(t, "Сущность", "С");
    const int v = value(f, "да");
    const int r = rule(t, s, f, v, 90);
    EXPECT_GT(condition(r, f, v, 2), 0);
    EXPECT_GT(meta(t, s, s), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TREB"), QStringList{"0"});
    insert("INSERT INTO TREB (VERFROM, VERTO, TASK_ID, RESUME, GOAL_ID) VALUES (1, 2, 1, 1, 1)");
    EXPECT_EQ(rows("SELECT nReb FROM TREB"), QStringList{"1"});
}

TEST_F(Tables, IndexesOfTheLookUpsExist)
{
    const QStringList names = kb::presentIndexes(kb::defaultDb());
    for (const char *index : {"TTopic_Name", "Task_Name", "Fact_Name", "TValue_Fact_id", "TRule_Fact_id",
                              "TCondition_Fact_id1", "TNextver_Obj_id", "TRFact_Fact_id2"})
        EXPECT_TRUE(names.contains(index)) << index;
    // The entity name is unique within a task only.
    const int t1 = task(topic("Т"), "Задача 1");
    const int t2 = task(topic("Т2"), "Задача 2");
    fact(t1, "Возраст", "В");
    EXPECT_NO_THROW(fact(t2, "Возраст", "В"));
    EXPECT_THROW(fact(t1, "Возраст", "В2"), kb::DbError);
}

TEST_F(Tables, QueryBindsByNameInAnyOrderWithTypes)
{
    kb::Query q("INSERT INTO TTOPIC (TOPIC_KEY, TOPIC_NAME, TOPIC_TEXT, TOPIC_PICTURE) VALUES (:P2, :P0, :P1, :P3)");
    q.setString("P0", "Имя с 'кавычкой'");
    q.setMemo("P1", QString(5000, QChar(u'ж')));
    q.setFloat("P2", 1);
    q.setBlob("P3", QByteArray("\x00\x01\x02", 3));
    q.exec();
    kb::Query r("SELECT topic_id AS OID, TOPIC_NAME INAME, TOPIC_TEXT, TOPIC_KEY, TOPIC_PICTURE FROM TTOPIC");
    r.open();
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.asString("iname"), "Имя с 'кавычкой'");
    EXPECT_EQ(r.asInteger("Oid"), 1);
    EXPECT_EQ(r.asInteger("topic_key"), 1);
    EXPECT_EQ(r.asBlob("TOPIC_PICTURE"), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(kb::StreamToText(r, "TOPIC_TEXT").size(), 5000);
    EXPECT_THROW(r.value("NO_SUCH_FIELD"), kb::DbError);
    r.next();
    EXPECT_TRUE(r.eof());
}

// A name is resolved to its column once per statement: another statement of the same query
// object, with its columns in another order, must not read through the old positions.
TEST_F(Tables, NamedReadsFollowTheStatementsColumns)
{
    kb::Query q("SELECT 1 AS A, 2 AS B");
    q.open();
    EXPECT_EQ(q.asInteger("a"), 1);
    EXPECT_EQ(q.asInteger("B"), 2);
    EXPECT_EQ(q.asInteger("A"), 1) << "another spelling of the same name";
    q.setSql("SELECT 3 AS B, 4 AS A, 5 AS C");
    q.open();
    EXPECT_EQ(q.asInteger("a"), 4);
    EXPECT_EQ(q.asInteger("B"), 3);
    EXPECT_EQ(q.asInteger("c"), 5);
    q.setSql("SELECT 6 AS B");
    q.open();
    EXPECT_THROW(q.value("A"), kb::DbError) << "a name the new statement lacks";
    EXPECT_EQ(q.asInteger("b"), 6);
}

// The sized text columns have the lengths the edit forms stop typing at.
TEST_F(Tables, SizedColumnsHaveTheLengthsTheFormsUse)
{
    ZELMORA_SQLITE_ONLY("a server keeps every text unbounded, so that a copied longer text survives");
    const struct {
        const char *table, *column;
        int length;
    } cases[] = {
        {"TTopic", "TOPIC_NAME", kb::columnLength::TopicName},
        {"TTask", "TASK_NAME", kb::columnLength::TaskName},
        {"TSubtask", "SUBTASK_NAME", kb::columnLength::SubtaskName},
        {"TFact", "FACT_NAME", kb::columnLength::FactName},
        {"TFact", "FACT_SHORT", kb::columnLength::FactShort},
        {"TFact", "FACT_QUESTION", kb::columnLength::FactQuestion},
        {"TFact", "ALIAS", kb::columnLength::FactAlias},
        {"TValue", "VALUE_MEAN", kb::columnLength::ValueMean},
        {"TRule", "ACTION", kb::columnLength::Action},
        {"TCondition", "ACTION", kb::columnLength::Action},
    };
    for (const auto &c : cases) {
        const QStringList declared =
            rows(QString("SELECT type FROM pragma_table_info('%1') WHERE name='%2'").arg(c.table, c.column));
        EXPECT_EQ(declared, QStringList{QString("VARCHAR(%1)").arg(c.length)}) << c.table << "." << c.column;
    }
}

TEST_F(Tables, ErrorsCarryTheEngineText)
{
    try {
        kb::execSql("SELECT * FROM NO_SUCH_TABLE");
        FAIL() << "no error";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("NO_SUCH_TABLE", Qt::CaseInsensitive)) << e.text().toStdString();
    }
    kb::Query q("SELEC 1");
    EXPECT_THROW(q.open(), kb::DbError);
}

TEST_F(Tables, OneErrorTextForTheProgramAndTheEngine)
{
    // The same fault reads the same whichever room meets it.
    kb::execSql("DROP TABLE TSitting");
    QString helper, engineText;
    try {
        kb::execSql("INSERT INTO TSitting (TASK_ID, GOAL_ID, STARTED) VALUES (1, 1, '')");
    } catch (const kb::DbError &e) {
        helper = e.text();
    }
    try {
        engine::Engine(kb::defaultDb()).initBase(1, 1);
    } catch (const kb::DbError &e) {
        engineText = e.text();
    }
    if (kb::isPostgres(kb::defaultDb()))
        EXPECT_TRUE(helper.contains("\"tsitting\" does not exist")) << helper.toStdString();
    else
        EXPECT_EQ(helper, "no such table: TSitting");
    EXPECT_EQ(engineText, helper);

    // Where the database has nothing to say, the driver's words are given: SQLite's driver
    // refuses a text of two statements, which a server runs.
    if (kb::isPostgres(kb::defaultDb()))
        return;
    struct Case {
        const char *sql;
        const char *text;
    } cases[] = {
        {"SELECT 1; SELECT 2", "Unable to execute multiple statements at a time"},
        {"INSERT INTO TTOPIC (TOPIC_NAME) VALUES ('a'); INSERT INTO TTOPIC (TOPIC_NAME) VALUES ('b')",
         "Unable to execute multiple statements at a time"},
        {"SELEC 1", "near \"SELEC\": syntax error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        QSqlQuery raw(kb::defaultDb());
        EXPECT_FALSE(raw.exec(c.sql));
        EXPECT_EQ(kb::errorText(raw.lastError()), c.text);
        try {
            kb::execSql(c.sql);
            ADD_FAILURE() << "ran";
        } catch (const kb::DbError &e) {
            EXPECT_EQ(e.text(), c.text);
        }
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTOPIC"), QStringList{"0"});
}

TEST_F(Tables, AReadOnlyConnectionRefusesChangesInRussian)
{
    ZELMORA_SQLITE_ONLY("a file opened for reading only");
    topic("Тема");
    QSqlDatabase ro = QSqlDatabase::addDatabase("QSQLITE", "read only");
    ro.setConnectOptions("QSQLITE_OPEN_READONLY");
    ro.setDatabaseName(kb::defaultDb().databaseName());
    ASSERT_TRUE(ro.open());
    const std::function<void()> changes[] = {
        [&] { kb::execSql(ro, "DELETE FROM TTOPIC"); },
        [&] {
            kb::Query q("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_KEY) VALUES (:P0, 1)", ro);
            q.setString("P0", "Новая");
            q.exec();
        },
        [&] {
            kb::Transaction tx(ro);
            kb::Query q("UPDATE TTOPIC SET TOPIC_KEY=:P0", ro);
            q.setFloat("P0", 2);
            q.exec();
            tx.commit();
        },
    };
    for (const auto &change : changes) {
        try {
            change();
            ADD_FAILURE() << "changed";
        } catch (const kb::DbError &e) {
            EXPECT_EQ(e.text(), "База знаний открыта только для чтения: изменения невозможны");
        }
    }
    kb::Query q("SELECT TOPIC_NAME FROM TTOPIC", ro);
    q.open();
    EXPECT_EQ(q.asString("TOPIC_NAME"), "Тема") << "reading goes on";
    q.close();
    ro.close();
    ro = QSqlDatabase();
    QSqlDatabase::removeDatabase("read only");
}

TEST(WholeNumber, ClampedToTheRangeNeverWrapped)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        QVariant value;
        qint64 expected;
    } cases[] = {
        {QVariant(1e12), 1000000000000},
        {QVariant(qlonglong(1000000000000)), 1000000000000},
        {QVariant(qlonglong(-4294967196)), -4294967196},
        {QVariant(-4294967196.0), -4294967196},
        {QVariant(1e300), max},
        {QVariant(-1e300), min},
        {QVariant(9223372036854775808.0), max},  // 2^63
        {QVariant(std::numeric_limits<double>::infinity()), max},
        {QVariant(-std::numeric_limits<double>::infinity()), min},
        {QVariant(std::nan("")), 0},
        {QVariant(2.5), 3},
        {QVariant(-2.4), -2},
        {QVariant(QString("42")), 42},
        {QVariant(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(kb::wholeNumber(c.value), c.expected);
    }
}

TEST_F(Tables, TransactionRollsBackUnlessCommitted)
{
    {
        kb::Transaction tx;
        topic("Откатится");
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTOPIC"), QStringList{"0"});
    {
        kb::Transaction tx;
        topic("Останется");
        tx.commit();
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTOPIC"), QStringList{"1"});
}

TEST(StreamToText, EndsAtTheFirstZeroByte)
{
    // Long texts written by other tools may carry a terminating zero and garbage after it.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stream");
    db.setDatabaseName(":memory:");
    ASSERT_TRUE(db.open());
    {
        kb::Query q("SELECT CAST(X'd0b0d0b100ffff' AS BLOB) AS T", db);
        q.open();
        EXPECT_EQ(kb::StreamToText(q, "t"), QString("аб"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("stream");
}

TEST(Codes, NamesAndUnknownCodes)
{
    EXPECT_EQ(kb::relationName(0), "Не определено");
    EXPECT_EQ(kb::relationName(6), "Меньше или равно");
    EXPECT_EQ(kb::relationName(7), "?");
    EXPECT_EQ(kb::relationName(-1), "?");
    EXPECT_EQ(kb::ComplexityNames.size(), 5);
    EXPECT_EQ(kb::complexityName(2), "Средняя (2)");
    EXPECT_EQ(kb::complexityName(5), "?");
}

// What PostgreSQL is given instead of a statement written the way SQLite reads it.
TEST(PostgresText, NumbersGluedToWordsAreSeparatedAndNothingElseChanges)
{
    const struct {
        const char *sqlite;
        const char *postgres;
    } cases[] = {
        {"SELECT * FROM TRule WHERE VALUE_ID=-1AND TASK_ID=:P0", "SELECT * FROM TRule WHERE VALUE_ID=-1 AND TASK_ID=:P0"},
        {"WHERE A=1OR B=2.5AND C=1e3AND D=0", "WHERE A=1 OR B=2.5 AND C=1e3 AND D=0"},
        // Digits inside names and parameter names belong to them.
        {"SELECT TCondition_Fact_id1, P10 FROM T2 WHERE X=:P12", "SELECT TCondition_Fact_id1, P10 FROM T2 WHERE X=:P12"},
        // Quoted texts are data.
        {"SELECT '1AND' || \"col 2x\" FROM T", "SELECT '1AND' || \"col 2x\" FROM T"},
        {"SELECT last_insert_rowid()", "SELECT lastval()"},
        // The closing order of a UNION names the first SELECT's columns by their place; a
        // subquery's order and an order without a UNION stay as they are.
        {"SELECT R.A OA, F.B, C AS X FROM R, F UNION SELECT R.A, F.B, 1 FROM R, F ORDER BY F.B DESC, R.A, X, c",
         "SELECT R.A OA, F.B, C AS X FROM R, F UNION SELECT R.A, F.B, 1 FROM R, F ORDER BY 2 DESC, 1, 3, 3"},
        {"SELECT F.B FROM F WHERE F.B IN (SELECT X.B FROM X UNION SELECT Y.B FROM Y ORDER BY Y.B) ORDER BY F.B",
         "SELECT F.B FROM F WHERE F.B IN (SELECT X.B FROM X UNION SELECT Y.B FROM Y ORDER BY Y.B) ORDER BY F.B"},
        {"SELECT 'a UNION b' FROM F ORDER BY F.B", "SELECT 'a UNION b' FROM F ORDER BY F.B"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kb::postgresText(QString::fromUtf8(c.sqlite)).toStdString(), c.postgres);
}

// Statements written together take effect together: deletions and batches of rows of other
// tables, in a transaction as the engine writes a sitting. When one part fails, the
// transaction leaves every table as it was, including the parts that came before.
TEST_F(Tables, StatementsWrittenTogetherTakeEffectWholeOrNotAtAll)
{
    kb::execSql("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES (5, 1, 1, 'F'), (5, 2, 0, 'T'), (6, 3, 1, 'F')");
    kb::execSql("INSERT INTO TNextver (SITTING_ID, NVER, OBJ_ID) VALUES (5, 1, 10)");
    auto write = [](int trust) {
        kb::Transaction tx;
        kb::WriteTogether together(kb::defaultDb());
        together.add("DELETE FROM TDIALOG WHERE SITTING_ID=5");
        kb::BatchInsert batch(kb::defaultDb(), "INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, TRUST) VALUES ",
                              "5, :P0, -1, :P1", 2, &together);
        for (int fact : {11, 12}) {
            batch.bind(batch.row(), 0, fact);
            batch.bind(batch.row(), 1, trust);
            batch.endRow();
        }
        batch.flush();
        together.add("DELETE FROM TNextver WHERE SITTING_ID=5");
        together.run();
        tx.commit();
    };
    const QStringList dialog = rows("SELECT SITTING_ID, RULE_ID FROM TDIALOG ORDER BY RULE_ID");
    refuseRows("Refuse", "TRFACT", "INSERT", "NEW.TRUST = 13", "отказ");
    EXPECT_THROW(write(13), kb::DbError);
    EXPECT_EQ(rows("SELECT SITTING_ID, RULE_ID FROM TDIALOG ORDER BY RULE_ID"), dialog);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TNextver"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TRFACT"), QStringList{"0"});
    allowRowsAgain("Refuse", "TRFACT");

    write(90);
    EXPECT_EQ(rows("SELECT SITTING_ID, RULE_ID FROM TDIALOG"), QStringList{"6\t3"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TNextver"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT FACT_ID FROM TRFACT WHERE SITTING_ID=5 ORDER BY FACT_ID"), QStringList({"11", "12"}));
}

// Rows written in batches read back as they were given, in their order, whatever the values:
// quotes, braces, commas and backslashes in texts, bytes, fractions among whole numbers, a
// column of nothing but NULL, and more rows than one batch holds on either engine.
TEST_F(Tables, BatchesOfRowsReadBackAsGiven)
{
    const QByteArray bytes("\x00\x01\\\"{},\xff", 8);
    kb::BatchInsert batch(kb::defaultDb(),
                          "INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT) VALUES ",
                          "7, :P0, :P1, :P2, :P3, :P4", 5);
    const int count = kb::BatchInsert::kServerRows + 3;
    for (int i = 0; i < count; ++i) {
        batch.bind(batch.row(), 0, i);
        batch.bind(batch.row(), 1, QVariant());
        batch.bind(batch.row(), 2, i % 3 ? QVariant(i) : QVariant(i + 0.25));
        batch.bind(batch.row(), 3, -1.5e-7 * i);
        batch.bind(batch.row(), 4, i == 1 ? QString("\"кавычки\" {скобки}, запятая \\ и 'апостроф'") : QString("№%1").arg(i));
        batch.endRow();
    }
    batch.flush();
    kb::Query q("SELECT FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT FROM TRFACT WHERE SITTING_ID=7 ORDER BY trfact_id");
    q.open();
    int i = 0;
    for (; !q.eof(); q.next(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.asInteger("FACT_ID"), i);
        EXPECT_TRUE(q.isNull("VALUE_ID"));
        EXPECT_DOUBLE_EQ(q.asFloat("VALUE_NUMBER"), i % 3 ? i : i + 0.25);
        EXPECT_DOUBLE_EQ(q.asFloat("TRUST"), -1.5e-7 * i);
        EXPECT_EQ(q.asString("COMMENT"),
                  i == 1 ? QString("\"кавычки\" {скобки}, запятая \\ и 'апостроф'") : QString("№%1").arg(i));
        if (i == 40)
            break;
    }
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TRFACT WHERE SITTING_ID=7"), count);

    // Pictures: bytes of every kind, an empty picture and none.
    kb::BatchInsert pictures(kb::defaultDb(), "INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_PICTURE, TOPIC_TEXT) VALUES ",
                             ":P0, :P1, :P2", 3);
    const QList<QVariant> kinds{bytes, QByteArray(""), QVariant()};
    for (int k = 0; k < kinds.size(); ++k) {
        pictures.bind(pictures.row(), 0, QString("Тема %1").arg(k));
        pictures.bind(pictures.row(), 1, kinds[k]);
        pictures.bind(pictures.row(), 2, QVariant());
        pictures.endRow();
    }
    pictures.flush();
    kb::Query p("SELECT TOPIC_PICTURE, TOPIC_TEXT FROM TTOPIC ORDER BY TOPIC_ID");
    p.open();
    for (int k = 0; k < kinds.size(); ++k, p.next()) {
        ASSERT_FALSE(p.eof());
        EXPECT_EQ(p.isNull("TOPIC_PICTURE"), kinds[k].isNull()) << k;
        EXPECT_EQ(p.asBlob("TOPIC_PICTURE"), kinds[k].toByteArray()) << k;
        EXPECT_TRUE(p.isNull("TOPIC_TEXT"));
    }
}

// Names in the order a Russian reader expects, the same on both engines: letter case and the
// dots of Ё decide only between names otherwise the same, Cyrillic before Latin, and the
// program's own comparison agrees with the database's.
TEST_F(Tables, NamesInRussianOrderOnBothEngines)
{
    const QStringList expected = {"10", "9", "абв", "Абв", "Бвг", "Ёлка", "ель", "Ель", "яблоко", "Яма", "alpha", "Zeta"};
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[7]);
    for (const QString &name : shuffled)
        topic(name);
    EXPECT_EQ(rows("SELECT TOPIC_NAME FROM TTOPIC ORDER BY TOPIC_NAME COLLATE RUSSIAN"), expected);
    // The byte order the lists had before, for the record of what changed.
    EXPECT_NE(rows("SELECT TOPIC_NAME FROM TTOPIC ORDER BY TOPIC_NAME"), expected);
    QStringList sorted = shuffled;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return kb::compareRussian(a, b) < 0; });
    EXPECT_EQ(sorted, expected);
    // The stored schema names no collation: other tools open the knowledge base as it is.
    if (!onPostgres()) {
        EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%COLLATE%'"), 0);
    }
}
