#include "kb/Schema.h"

#include "kb/CaseSchema.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kb {

namespace {

// Keys of the knowledge tables are assigned by the database on insert and never reused,
// so a deleted record's number does not come back for a new one.
const char *const kTables[] = {
    R"(CREATE TABLE IF NOT EXISTS TTopic (
  TOPIC_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TOPIC_NAME VARCHAR(255) NOT NULL,
  TOPIC_TEXT TEXT,
  TOPIC_KEY INTEGER,
  TOPIC_PICTURE BLOB))",
    R"(CREATE TABLE IF NOT EXISTS TTask (
  TASK_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TASK_NAME VARCHAR(255) NOT NULL,
  GOALFACT_ID INTEGER,
  TRUSTLIMIT INTEGER,
  DESCRIPTION TEXT,
  TOPIC_ID INTEGER,
  TASK_PICTURE BLOB))",
    R"(CREATE TABLE IF NOT EXISTS TSubtask (
  SUBTASK_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  SUBTASK_NAME VARCHAR(255) NOT NULL,
  COMMENTS TEXT,
  TURN INTEGER,
  TASK_ID INTEGER))",
    R"(CREATE TABLE IF NOT EXISTS TFact (
  FACT_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FACT_NAME VARCHAR(100) NOT NULL,
  FACT_SHORT VARCHAR(25) NOT NULL,
  FACT_QUESTION VARCHAR(100),
  TASK_ID INTEGER,
  GOAL INTEGER,
  COMPLEX INTEGER,
  NON_DET INTEGER,
  ALIAS VARCHAR(30),
  MULTY INTEGER,
  FACT_TEXT TEXT,
  NORMAL INTEGER,
  TYPE CHAR(1),
  FACT_PICTURE BLOB))",
    R"(CREATE TABLE IF NOT EXISTS TValue (
  VALUE_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FACT_ID INTEGER,
  VALUE_MEAN VARCHAR(255) NOT NULL,
  VALUE_TEXT TEXT,
  VALUE_PICTURE BLOB))",
    R"(CREATE TABLE IF NOT EXISTS TRule (
  RULE_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FACT_ID INTEGER,
  VALUE_ID INTEGER,
  TASK_ID INTEGER,
  TRUST INTEGER,
  SUBTASK_ID INTEGER,
  RULE_SOURCE VARCHAR(255),
  ACTION VARCHAR(255)))",
    R"(CREATE TABLE IF NOT EXISTS TCondition (
  COND_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FACT_ID INTEGER,
  VALUE_ID INTEGER,
  BOOL CHAR(1),
  RULE_ID INTEGER,
  META_ID INTEGER,
  META CHAR(1),
  NOTEQUAL INTEGER,
  ACTION VARCHAR(255)))",
    R"(CREATE TABLE IF NOT EXISTS TMeta (
  META_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  OLDSUBTASK_ID INTEGER,
  SUBTASK_ID INTEGER,
  TASK_ID INTEGER))",
    R"(CREATE TABLE IF NOT EXISTS TVer (
  NVER INTEGER,
  OBJ_ID INTEGER,
  VERT INTEGER,
  HOR INTEGER,
  TASK_ID INTEGER,
  RULE_ID INTEGER,
  TERMIN CHAR(1),
  GOAL_ID INTEGER))",
    R"(CREATE TABLE IF NOT EXISTS TReb (
  nReb INTEGER PRIMARY KEY AUTOINCREMENT,
  VERFROM INTEGER,
  VERTO INTEGER,
  TASK_ID INTEGER,
  RESUME INTEGER,
  GOAL_ID INTEGER))",
    R"(CREATE TABLE IF NOT EXISTS TSitting (
  SITTING_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TASK_ID INTEGER,
  GOAL_ID INTEGER,
  STARTED VARCHAR(30)))",
    R"(CREATE TABLE IF NOT EXISTS TDialog (
  SITTING_ID INTEGER,
  RULE_ID INTEGER,
  LRES INTEGER,
  LOUT CHAR(1)))",
    R"(CREATE TABLE IF NOT EXISTS TRFact (
  trfact_id INTEGER PRIMARY KEY AUTOINCREMENT,
  SITTING_ID INTEGER,
  FACT_ID INTEGER,
  VALUE_ID INTEGER,
  VALUE_NUMBER REAL,
  TRUST REAL,
  COMMENT VARCHAR(255)))",
    R"(CREATE TABLE IF NOT EXISTS TNextver (
  SITTING_ID INTEGER,
  NVER INTEGER,
  OBJ_ID INTEGER,
  PRIMARY KEY (SITTING_ID, NVER)))",
    R"(CREATE TABLE IF NOT EXISTS questions (
  SITTING_ID INTEGER,
  FACT_ID INTEGER,
  value_ans INTEGER,
  TRUST INTEGER,
  nnum REAL))",
};

const char *const kIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS TTopic_Name ON TTopic (TOPIC_NAME)",
    "CREATE UNIQUE INDEX IF NOT EXISTS Task_Name ON TTask (TASK_NAME)",
    "CREATE INDEX IF NOT EXISTS TTask_Topic_id ON TTask (TOPIC_ID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS Fact_Name ON TFact (FACT_NAME, TASK_ID)",
    "CREATE INDEX IF NOT EXISTS TFact_Task_id ON TFact (TASK_ID)",
    "CREATE INDEX IF NOT EXISTS TValue_Fact_id ON TValue (FACT_ID)",
    "CREATE INDEX IF NOT EXISTS TSubtask_Task_id ON TSubtask (TASK_ID)",
    "CREATE INDEX IF NOT EXISTS TRule_Subtask_id ON TRule (SUBTASK_ID)",
    "CREATE INDEX IF NOT EXISTS TRule_Fact_id ON TRule (FACT_ID)",
    "CREATE INDEX IF NOT EXISTS TRule_Value_id ON TRule (VALUE_ID)",
    "CREATE INDEX IF NOT EXISTS TRule_Task_id ON TRule (TASK_ID)",
    // The engine reads a task's rules, and each rule's conditions, from these two alone
    // instead of looking every row up in its table (an expression's text, rare and of any
    // length, is fetched by key for the rows that have one). Both keep the order of
    // TRule_Task_id and TCondition_Rule_id, so a statement either one serves reads the same
    // rows in the same order.
    "CREATE INDEX IF NOT EXISTS TRule_Task_Rows ON TRule (TASK_ID, RULE_ID, FACT_ID, VALUE_ID, TRUST, SUBTASK_ID)",
    "CREATE INDEX IF NOT EXISTS TMeta_OldSubtask_id ON TMeta (OLDSUBTASK_ID)",
    "CREATE INDEX IF NOT EXISTS TMeta_Task_id ON TMeta (TASK_ID)",
    "CREATE INDEX IF NOT EXISTS TMeta_Subtask_id ON TMeta (SUBTASK_ID)",
    "CREATE INDEX IF NOT EXISTS TCondition_Fact_id ON TCondition (FACT_ID)",
    "CREATE INDEX IF NOT EXISTS TCondition_Value_id ON TCondition (VALUE_ID)",
    "CREATE INDEX IF NOT EXISTS TCondition_Fact_id1 ON TCondition (FACT_ID, VALUE_ID)",
    // Conditions are read per rule and per metarule everywhere; without these every rule
    // listing and the network rebuild would scan the whole table.
    "CREATE INDEX IF NOT EXISTS TCondition_Rule_id ON TCondition (RULE_ID)",
    "CREATE INDEX IF NOT EXISTS TCondition_Rule_Rows ON TCondition (RULE_ID, COND_ID, FACT_ID, VALUE_ID, NOTEQUAL)",
    "CREATE INDEX IF NOT EXISTS TCondition_Meta_id ON TCondition (META_ID)",
    "CREATE INDEX IF NOT EXISTS TNextver_Sitting_id ON TNextver (SITTING_ID)",
    "CREATE INDEX IF NOT EXISTS TNextver_Obj_id ON TNextver (OBJ_ID)",
    "CREATE INDEX IF NOT EXISTS TVer_Task_id ON TVer (TASK_ID, GOAL_ID, NVER)",
    "CREATE INDEX IF NOT EXISTS TReb_Task_id ON TReb (TASK_ID)",
    "CREATE INDEX IF NOT EXISTS TReb_VerFrom ON TReb (VERFROM)",
    "CREATE INDEX IF NOT EXISTS TReb_VerTo ON TReb (VERTO)",
    "CREATE INDEX IF NOT EXISTS TRFact_Fact_id ON TRFact (FACT_ID)",
    "CREATE INDEX IF NOT EXISTS TRFact_Fact_id2 ON TRFact (FACT_ID, SITTING_ID)",
    "CREATE INDEX IF NOT EXISTS TRFact_Sitting_id ON TRFact (SITTING_ID)",
    "CREATE INDEX IF NOT EXISTS TDialog_Sitting_id ON TDialog (SITTING_ID)",
    "CREATE INDEX IF NOT EXISTS questions_Sitting_id ON questions (SITTING_ID)",
};

// The knowledge tables: what the engine's knowledge of a task is read from, and what the
// change stamp watches.
const char *const kKnowledgeTables[] = {"TTask", "TSubtask", "TFact", "TValue", "TRule", "TCondition", "TMeta"};

}  // namespace

// A table's definition as PostgreSQL reads it. The tables are written once, in SQLite's
// terms; on a server:
//   - a key SQLite assigns (AUTOINCREMENT) is an identity column that still takes a given
//     key, so a copied knowledge base keeps its numbers;
//   - texts are unbounded, as SQLite keeps them (the forms limit what is typed, but a longer
//     stored text must survive a copy), and compare and sort byte by byte, as SQLite's do,
//     whatever the server's locale;
//   - REAL is double precision, as in SQLite; BLOB is bytea.
//   - whole numbers are 64 bits wide, as in SQLite;
//   - questions and TDialog get SQLite's implicit row number as a column of their own under
//     the same name, so that their rows can still be looked at in the order they were
//     written. No statement of the program orders by it (the engine reads a sitting's
//     answers by entity), and a base on a server without it works alike.
//   - TVer and TReb are unlogged: they hold the inference networks, which are computed from
//     the knowledge tables and written anew by every rebuild. The server then spares the
//     write-ahead log for them, which is most of a rebuild's cost; what it gives up is the
//     networks' rows after a crash of the server, which empties the two tables, and a
//     missing network is built again when its task is shown.
QString postgresTable(const QString &sqlite)
{
    QString text = sqlite;
    text.replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                 QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    static const QRegularExpression integer(QStringLiteral("\\bINTEGER\\b"));
    text.replace(integer, QStringLiteral("BIGINT"));
    static const QRegularExpression sizedText(QStringLiteral("\\b(VARCHAR|CHAR)\\(\\d+\\)|\\bTEXT\\b"));
    text.replace(sizedText, QStringLiteral("TEXT COLLATE \"C\""));
    static const QRegularExpression real(QStringLiteral("\\bREAL\\b"));
    text.replace(real, QStringLiteral("DOUBLE PRECISION"));
    static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"));
    text.replace(blob, QStringLiteral("BYTEA"));
    if (text.contains(QLatin1String("TABLE IF NOT EXISTS TVer (")) || text.contains(QLatin1String("TABLE IF NOT EXISTS TReb (")))
        text.replace(QStringLiteral("CREATE TABLE"), QStringLiteral("CREATE UNLOGGED TABLE"));
    if (text.contains(QLatin1String("TABLE IF NOT EXISTS questions (")) ||
        text.contains(QLatin1String("TABLE IF NOT EXISTS TDialog ("))) {
        text.insert(text.lastIndexOf(u')'),
                    QStringLiteral(",\n  rowid BIGINT GENERATED ALWAYS AS IDENTITY"));
    }
    return text;
}

QStringList tableNames()
{
    return {"TTopic",    "TTask",  "TSubtask", "TFact",    "TValue",
            "TRule",     "TCondition", "TMeta", "TVer",    "TReb",
            "TSitting",  "TDialog", "TRFact",  "TNextver", "questions"};
}

void createSchema(QSqlDatabase db)
{
    Transaction tx(db);
    const bool server = isPostgres(db);
    for (const char *sql : kTables)
        execSql(db, server ? postgresTable(QString::fromUtf8(sql)) : QString::fromUtf8(sql));
    for (const char *sql : kIndexes)
        execSql(db, QString::fromUtf8(sql));
    createCaseTables(db);
    // On a server several people change the knowledge at once, so the stamp the engine
    // watches exists from the start instead of being made by the first engine.
    if (server)
        createKnowledgeStamp(db);
    tx.commit();
}

void createKnowledgeStamp(QSqlDatabase db)
{
    Transaction tx(db);
    execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS TKnowledgeStamp (ID INTEGER PRIMARY KEY, STAMP INTEGER NOT NULL)"));
    execSql(db, QStringLiteral("INSERT INTO TKnowledgeStamp (ID, STAMP) SELECT 1, 0 "
                               "WHERE NOT EXISTS (SELECT 1 FROM TKnowledgeStamp WHERE ID=1)"));
    if (isPostgres(db)) {
        // One advance per statement: a statement that changes a thousand rows is one change.
        execSql(db, QStringLiteral("CREATE OR REPLACE FUNCTION TKnowledgeStamp_Advance() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$ BEGIN "
                                   "UPDATE TKnowledgeStamp SET STAMP=STAMP+1 WHERE ID=1; RETURN NULL; END $$"));
        for (const char *table : kKnowledgeTables)
            execSql(db, QStringLiteral("CREATE OR REPLACE TRIGGER %1_Stamp AFTER INSERT OR UPDATE OR DELETE ON %1 "
                                       "FOR EACH STATEMENT EXECUTE FUNCTION TKnowledgeStamp_Advance()")
                            .arg(QLatin1String(table)));
    } else {
        for (const char *table : kKnowledgeTables)
            for (const char *event : {"INSERT", "UPDATE", "DELETE"})
                execSql(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2_Stamp AFTER %2 ON %1 "
                                           "BEGIN UPDATE TKnowledgeStamp SET STAMP=STAMP+1 WHERE ID=1; END")
                                .arg(QLatin1String(table), QLatin1String(event)));
    }
    tx.commit();
}

QList<IndexDefinition> indexesOf(const QString &table)
{
    // "CREATE [UNIQUE] INDEX IF NOT EXISTS name ON table (columns)"
    QList<IndexDefinition> out;
    for (const char *sql : kIndexes) {
        const QString text = QString::fromUtf8(sql);
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        const qsizetype on = words.indexOf(QStringLiteral("ON"));
        if (on > 0 && on + 1 < words.size() && words[on + 1].compare(table, Qt::CaseInsensitive) == 0)
            out.append({words[on - 1], text});
    }
    return out;
}

QStringList presentIndexes(QSqlDatabase db)
{
    Query q(isPostgres(db) ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                           : QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"),
            db);
    q.open();
    QSet<QString> present;
    for (; !q.eof(); q.next())
        present.insert(q.value(0).toString().toLower());
    QStringList out;
    for (const char *sql : kIndexes) {
        const QStringList words = QString::fromUtf8(sql).split(u' ', Qt::SkipEmptyParts);
        const qsizetype on = words.indexOf(QStringLiteral("ON"));
        if (on > 0 && present.contains(words[on - 1].toLower()))
            out << words[on - 1];
    }
    out.sort();
    return out;
}

QPair<QString, QString> missingColumn(QSqlDatabase db)
{
    static const QRegularExpression tableName(QStringLiteral("EXISTS\\s+(\\w+)\\s*\\("));
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s+\\w+"));
    for (const char *sql : kTables) {
        const QStringList lines = QString::fromUtf8(sql).split(u'\n');
        const QString table = tableName.match(lines.first()).captured(1);
        const QSqlRecord present = db.record(catalogName(db, table));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString name = column.match(lines[i]).captured(1);
            static const QStringList constraints{"PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "CONSTRAINT"};
            if (name.isEmpty() || constraints.contains(name, Qt::CaseInsensitive))
                continue;
            bool found = false;
            for (int f = 0; f < present.count() && !found; ++f)
                found = present.fieldName(f).compare(name, Qt::CaseInsensitive) == 0;
            if (!found)
                return {table.toUpper(), name.toUpper()};
        }
    }
    return {};
}

bool hasTables(QSqlDatabase db, const QStringList &names)
{
    const QStringList present = db.tables(QSql::Tables);
    for (const QString &name : names)
        if (!present.contains(name, Qt::CaseInsensitive))
            return false;
    return true;
}

bool hasSchema(QSqlDatabase db) { return hasTables(db, tableNames()); }

}  // namespace kb
