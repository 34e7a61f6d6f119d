#include "kb/CaseSchema.h"

#include "kb/Dialect.h"
#include "kb/Schema.h"
#include "kb/Sql.h"


namespace kb {

namespace {

// A case keeps the names of the entities and values it was written with beside their keys:
// when one of them is deleted from the knowledge base the case can still say which.
const char *const kCaseTables[] = {
    R"(CREATE TABLE IF NOT EXISTS TCase (
  CASE_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TASK_ID INTEGER,
  CASE_NAME VARCHAR(255) NOT NULL,
  CREATED VARCHAR(30)))",
    // One answer per entity; VALUE_ID -1 for a number (VALUE_NUMBER).
    R"(CREATE TABLE IF NOT EXISTS TCaseAnswer (
  CASEANSWER_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CASE_ID INTEGER,
  FACT_ID INTEGER,
  VALUE_ID INTEGER,
  VALUE_NUMBER REAL,
  TRUST INTEGER,
  FACT_NAME VARCHAR(100),
  VALUE_MEAN VARCHAR(255)))",
    // The expected values of the goal at or above the task's threshold; none: "no result".
    R"(CREATE TABLE IF NOT EXISTS TCaseResult (
  CASERESULT_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CASE_ID INTEGER,
  VALUE_ID INTEGER,
  VALUE_NUMBER REAL,
  TRUST REAL,
  VALUE_MEAN VARCHAR(255)))",
};

const char *const kCaseIndexes[] = {
    "CREATE INDEX IF NOT EXISTS TCase_Task_id ON TCase (TASK_ID)",
    "CREATE INDEX IF NOT EXISTS TCaseAnswer_Case_id ON TCaseAnswer (CASE_ID)",
    "CREATE INDEX IF NOT EXISTS TCaseResult_Case_id ON TCaseResult (CASE_ID)",
};

}  // namespace

QStringList caseTableNames() { return {"TCase", "TCaseAnswer", "TCaseResult"}; }

bool hasCaseTables(QSqlDatabase db) { return hasTables(db, caseTableNames()); }

void createCaseTables(QSqlDatabase db)
{
    Transaction tx(db);
    const bool server = isPostgres(db);
    for (const char *sql : kCaseTables)
        execSql(db, server ? postgresTable(QString::fromUtf8(sql)) : QString::fromUtf8(sql));
    for (const char *sql : kCaseIndexes)
        execSql(db, QString::fromUtf8(sql));
    tx.commit();
}

}  // namespace kb
