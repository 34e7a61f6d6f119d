#pragma once
// Copying a whole knowledge base from one source to another: a directory to a server, a
// server to a directory, or between two of either kind.

#include "dbengine/Source.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace dbengine {

// How far a copy has come: the table being copied, the rows of it copied so far and its row
// count. Called at the start and end of every table and every few thousand rows between.
using CopyProgress = std::function<void(const QString &table, qint64 copied, qint64 total)>;

// Copies every table of the knowledge base of `from` into `to`, keys kept, in one transaction
// on the target. The target must hold no rows in any of the knowledge-base tables: a new
// directory gets its database file, a database on a server without the tables gets them.
// Columns are matched by name; a column only one side has (such as a key the server adds
// for its own use) is left out. On a server each key sequence is then moved past the copied
// keys, so that the next record gets a new number. Throws kb::DbError (naming the table)
// when anything fails; no row is then written to the target (a knowledge base made for the
// copy stays, empty).
// The copy has succeeded once its transaction is committed. The upkeep that follows on a
// server (statistics and visibility, VACUUM ANALYZE) cannot undo it: when that fails, the
// copy stands and the returned text says what was left undone; it is empty otherwise.
[[nodiscard]] QString copyKnowledgeBase(const Source &from, const Source &to, const CopyProgress &progress = {});

// The upkeep after a copy onto a server; a failure comes back as a warning, never thrown.
// Nothing to do on SQLite.
[[nodiscard]] QString tidyAfterCopy(QSqlDatabase to);

// The same between two open connections; `to` must already hold the tables.
void copyKnowledgeBase(QSqlDatabase from, QSqlDatabase to, const QString &targetName,
                       const CopyProgress &progress = {});

// On a server each key the database numbers itself is drawn from a sequence, which does not
// know about keys written with their rows (a copy, a script of INSERTs with their keys): moves
// every such sequence of the database past the largest key now in its table, never back.
// SQLite's own counter follows the largest key by itself; nothing to do there.
void advanceKeySequences(QSqlDatabase db);

}  // namespace dbengine
