#pragma once
// Packing the program's knowledge base with the database to itself: the engine library lets
// go of its connection and the program's session is closed for the run, then opened again,
// also when packing failed. What each step does is the database layer's (dbengine/Pack.h).

#include "dbengine/Pack.h"

namespace maintenance {

// Packs the tables of the knowledge base the session works on (the alias's, when the session
// has not been opened), from the first knowledge-base table or from the first work table,
// reporting each table as it is packed. Throws kb::DbError with the database's own text when
// a table cannot be packed; the later tables are then left as they are.
void packKnowledgeBase(bool withKnowledgeBase, const dbengine::PackProgress &packed,
                       int busyTimeoutMs = dbengine::kPackBusyTimeoutMs);

}  // namespace maintenance
