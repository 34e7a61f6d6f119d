#pragma once
// Test fixtures: a private program directory and configuration directory, an empty knowledge
// base opened as the program's connection, and small builders for its rows.

#include "dbengine/Source.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testing_kb {

// Runs SQL text (throws kb::DbError on failure) and returns the last inserted key.
qint64 insert(const QString &sql);

// The builders write rows the way the editors do; they return the new key.
int topic(const QString &name, int key = 1);
int task(int topicId, const QString &name, int trustLimit = 50);
int subtask(int taskId, const QString &name, int turn);
// type "C" symbolic or "N" numeric.
int fact(int taskId, const QString &name, const QString &shortName, const QString &type = "C",
         int goal = 0, int multy = 0, int normal = 0, int nonDet = 0,
         const QString &question = {});
int value(int factId, const QString &mean);
// valueId -1 for a numeric conclusion, whose expression is action.
int rule(int taskId, int subtaskId, int factId, int valueId, int trust,
         const QString &action = {});
// A condition of a rule (metaId -1) or of a metarule (ruleId -1).
int condition(int ruleId, int factId, int valueId, int relation, const QString &action = {},
              int metaId = -1);
int meta(int taskId, int fromSubtask, int toSubtask);

// Makes the knowledge base refuse statements, on either engine, to show what a failure
// leaves behind: before each row of `event` ("INSERT" or "DELETE") on `table` for which
// `condition` holds (SQL over NEW or OLD and other tables; "1=1" for every row), the
// statement fails with `message`. allowRowsAgain undoes it.
void refuseRows(const QString &name, const QString &table, const QString &event, const QString &condition,
                const QString &message);
void allowRowsAgain(const QString &name, const QString &table);

// Rows of a SELECT as lines of tab-separated fields (for exact comparisons).
QStringList rows(const QString &sql);

// zelmora-cli run as a user runs it: a separate process with its own configuration directory.
struct CliRun {
    int code;  // -1 when it crashed
    QString out;
    QString err;
};
CliRun runCli(const QStringList &args, const QString &configDir);

}  // namespace testing_kb

// The engine the knowledge-base tests run on: SQLite unless ZELMORA_TEST_ENGINE=postgresql
// (or the test program's argument --zelmora-engine=postgresql), which takes the server of ZELMORA_TEST_PG (an administrator's connection URI, as
// tools/pg-test-server.sh exports it).
namespace testing_kb {

bool onPostgres();
// Why the tests on PostgreSQL cannot run (no server given, or it cannot be reached); empty
// when they can. Asked once per test program.
QString postgresUnavailable();
// The administrator's source of the test server (its database "postgres").
dbengine::Source testServer();
// Ends every session on a database of the test server, as a server that stops or a network
// that breaks ends them: the next statement of each of those connections fails.
void endSessions(const QString &database);

}  // namespace testing_kb

// Skips a test that is by its nature about the SQLite file (packing it, its write-ahead log,
// a read-only directory, a damaged file) when the tests run on PostgreSQL.
#define ZELMORA_SQLITE_ONLY(why) \
    if (::testing_kb::onPostgres()) GTEST_SKIP() << "SQLite only: " << (why)

// A fresh program directory (with its zelmora.ini), configuration directory (alias file) and
// knowledge base, opened as the program's connection. The alias Kolbex points at the base:
// on SQLite the directory kbDir(), on PostgreSQL a database of its own on the test server,
// made for the test and dropped after it.
class KbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString programDir() const { return dir_.path() + "/bin/"; }
    QString kbDir() const { return dir_.path() + "/kb"; }
    QString configDir() const { return dir_.path() + "/config"; }
    // Where the knowledge base lies: kbDir(), or the test's database on the server.
    dbengine::Source kbSource() const;

    // A second place for a knowledge base on the test's engine, with nothing in it: a
    // directory under the test's own (not made), or a new empty database on the server
    // (dropped after the test).
    dbengine::Source newSource(const QString &name);

    // Copies the built sample knowledge base into the test's knowledge base and opens it
    // instead (on the server through the copy of zelmora-cli copy).
    void useSample();

    QTemporaryDir dir_;
    QString database_;  // the test's database on the server; empty on SQLite
    QStringList moreDatabases_;  // made by newSource()
};
