#pragma once
// The knowledge-base tables: their definitions and the creation of an empty knowledge base.

#include <QSqlDatabase>
#include <QStringList>

namespace kb {

// Lengths of the sized text columns, as the tables declare them; the edit forms stop typing
// there.
namespace columnLength {
constexpr int TopicName = 255;
constexpr int TaskName = 255;
constexpr int SubtaskName = 255;
constexpr int FactName = 100;
constexpr int FactShort = 25;
constexpr int FactQuestion = 100;
constexpr int FactAlias = 30;
constexpr int ValueMean = 255;
constexpr int Action = 255;  // of rules and conditions
}  // namespace columnLength

// The fifteen table names, as the table files are named.
QStringList tableNames();

// Creates every table and index that is missing in the open database (idempotent).
// Throws DbError when a statement fails.
void createSchema(QSqlDatabase db);

// Makes the change stamp of the knowledge tables where it is missing: one row whose number
// every insert, update and delete of a knowledge table advances, whichever connection or
// program makes it. The engine reads it to know whether a task's knowledge changed.
void createKnowledgeStamp(QSqlDatabase db);

// The secondary indexes of one table (its name as the table file is named): the statements
// that create them where they are missing, and their names.
struct IndexDefinition {
    QString name;
    QString create;
};
QList<IndexDefinition> indexesOf(const QString &table);

// The secondary indexes the database holds (of our own definitions), named as they are
// defined, in order of name: SQLite keeps a name as written, a server in lower case.
QStringList presentIndexes(QSqlDatabase db);

// True when the database holds every table of a knowledge base.
bool hasSchema(QSqlDatabase db);
// True when the database holds every one of the tables (names compared without case).
bool hasTables(QSqlDatabase db, const QStringList &names);

// A table definition written in SQLite's terms, in the form a PostgreSQL server takes it:
// the one translation every table of the program goes through (see Schema.cpp).
QString postgresTable(const QString &sqlite);

// The first column the table definitions declare that the database lacks, as {table,
// column} (names as the definitions write them); both empty when every column is there.
// A base made by another program or cut down by hand would otherwise fail later, deep in a
// statement, with the database's own "no such column".
QPair<QString, QString> missingColumn(QSqlDatabase db);

}  // namespace kb
