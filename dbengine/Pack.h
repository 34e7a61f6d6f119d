#pragma once
// Packing the knowledge base: giving back the space that deleted rows left in the database
// file. The tables are worked through in a fixed order, each with the database to itself,
// and the run ends by rewriting the file without its free pages.
//
// What packing means for the one SQLite file that holds every table:
//   - each table's step, in one exclusive transaction: a quick check of the table and its
//     indexes (a damaged table stops the run at that table, before anything is rewritten),
//     then REINDEX, which rebuilds every index of the table from its rows into densely
//     filled pages; the pages the old indexes held become free pages of the file;
//   - the closing step: VACUUM, which rewrites the whole file without free pages (every
//     table and index packed densely), then a TRUNCATE checkpoint, which moves the rewritten
//     file out of the write-ahead log into the database file and cuts the log to nothing.
//     Only here does the file itself shrink; SQLite can compact no single table into a
//     smaller file, so the closing step runs after the work tables as after all tables.
// No row changes: keys, row identifiers and the order of rows stay as they were.
//
// Packing needs the database to itself, as an exclusive open does: the connection that packs
// holds the file in exclusive locking mode, so any other connection that has the database
// open (another program, the engine library, the program's own session) makes it fail with
// the database's own "database is locked" before anything changed, and nobody can open the
// file while a step runs.

#include <QString>
#include <QStringList>

#include <functional>

namespace dbengine {

// The tables packed, in their order: the knowledge-base tables (positions 0 to 7), then the
// work tables that the network construction and the consultations fill (8 to 13). The
// table of the answers, questions, is never packed.
const QStringList &PackTables();
inline constexpr int kFirstWorkTable = 8;

// The position packing starts at: 0 with the knowledge base, the first work table without.
int packStart(bool withKnowledgeBase);

// How long a step waits for another connection to let go of the file before it gives up
// with "database is locked".
inline constexpr int kPackBusyTimeoutMs = 2000;

// Packs one table of the knowledge base in a directory. Throws kb::DbError with the
// database's own text when the database cannot be had exclusively, the table is missing or
// damaged; nothing is changed then.
void PackParadoxTable(const QString &directory, const QString &table,
                      int busyTimeoutMs = kPackBusyTimeoutMs);

// Rewrites the database file without its free pages and empties the write-ahead log.
void reclaimFreeSpace(const QString &directory, int busyTimeoutMs = kPackBusyTimeoutMs);

// The whole run: every table from packStart() to the last, in order, reporting each one as
// it is packed (its position and name), then reclaimFreeSpace(). A failure stops at its
// table and leaves the later tables as they are.
using PackProgress = std::function<void(int position, const QString &table)>;
void packDatabase(const QString &directory, bool withKnowledgeBase, const PackProgress &packed,
                  int busyTimeoutMs = kPackBusyTimeoutMs);

}  // namespace dbengine
