#pragma once
// The one place where the two database engines a knowledge base can live on differ in the
// text of a statement. The program and the engine library write their SQL once, in the
// form SQLite reads; on a PostgreSQL connection the text is adapted here before it is
// prepared, so no caller needs to know which engine it talks to.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQuery;

namespace kb {

// True when the connection is to a PostgreSQL server.
bool isPostgres(const QSqlDatabase &db);

// The statement text as the connection's engine reads it. On SQLite the text itself; on
// PostgreSQL:
//   - a number glued to the word after it ("=1AND") gets a blank, which PostgreSQL needs;
//   - last_insert_rowid() becomes lastval();
//   - COLLATE RUSSIAN (names in the order a Russian reader expects) becomes the server's
//     ICU collation "ru-x-icu", the order the program gives SQLite under that name;
//   - a term of the closing ORDER BY of a UNION that names a column of the first SELECT as
//     it is written there becomes that column's number.
// Quoted strings and identifiers are left as they are. Adapted texts are remembered, so a
// statement run many times is adapted once.
QString adaptSql(const QSqlDatabase &db, const QString &sql);

// Names are ordered as a Russian reader expects them with "ORDER BY FACT_NAME COLLATE RUSSIAN":
// letter case and the dots of Ё decide only between names that are otherwise the same, and
// Cyrillic comes before Latin. The collation is the program's on each connection, never part of
// the stored schema, so that other tools open the knowledge base as it is.
// Two texts in that order (negative, zero, positive), as SQLite's collation RUSSIAN compares
// them: the Russian collation of ICU, then, between texts it finds equal, their bytes, as a
// server compares with its deterministic ICU collation.
int compareRussian(const QString &a, const QString &b);

// Gives an SQLite connection the collation RUSSIAN (compareRussian); every connection the
// program opens to a knowledge base in a directory gets it. Nothing to do on a server.
void addRussianOrder(const QSqlDatabase &db);

// The PostgreSQL form of a statement text (what adaptSql gives on a PostgreSQL connection).
QString postgresText(const QString &sql);

// The name of a table as the connection's catalogue spells it (for QSqlDatabase::record and
// the like): a server folds unquoted names to lower case.
QString catalogName(const QSqlDatabase &db, const QString &table);

// Makes a query read its result once through, the way the connection reads that best: on
// SQLite row by row as the rows are asked for; on a server in one piece when the statement
// runs. A server's row-by-row reading costs more by the row, and the connection's next
// statement throws away the rows not yet read, so a result read while other statements run
// (the rules of a task while their conditions are looked up) would lose rows.
void readOnce(QSqlQuery &query, const QSqlDatabase &db);

// Runs a statement text without parameters (its numbers written into it), adapted, on a new
// query that reads its result once through (see readOnce). On a server that is one round
// trip, where preparing, running and releasing a statement are three. Throws DbError.
QSqlQuery selectOnce(const QSqlDatabase &db, const QString &sql);

// Prepares a statement on a query of the connection with the adapted text.
bool prepareSql(QSqlQuery &query, const QSqlDatabase &db, const QString &sql);
// Runs a statement text without parameters on a query of the connection, adapted.
bool execSqlText(QSqlQuery &query, const QSqlDatabase &db, const QString &sql);

// Takes tables for the writes of the connection's open transaction: another connection that
// wants to write them waits until this transaction ends; readers go on reading what was
// committed. Called first in the transaction, before it reads what it will write. On
// PostgreSQL the tables are locked; SQLite has one write lock for the whole file, which is
// taken here at once instead of at the first change, so that a second writer waits for it
// instead of failing on a snapshot that went stale.
void lockForWriting(const QSqlDatabase &db, const QStringList &tables);

// The key the connection's last INSERT into a table with a generated key received.
// Throws DbError when there is none.
qint64 insertedKey(QSqlQuery &query, const QSqlDatabase &db);

}  // namespace kb
