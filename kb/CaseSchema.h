#pragma once
// The tables of the cases: consultations a knowledge engineer records once (a task, the
// answers, the expected values of the goal) and runs again after every change of the rules.
// They are not knowledge tables (the engine never reads them and their changes do not touch
// the knowledge stamp), and a knowledge base made before them gets them, empty, the first
// time it is opened for writing.

#include <QSqlDatabase>
#include <QStringList>

namespace kb {

// TCase, TCaseAnswer, TCaseResult, in the order a copy writes them.
QStringList caseTableNames();

// True when the database holds every case table.
bool hasCaseTables(QSqlDatabase db);

// Creates the case tables and their indexes where they are missing (idempotent, one
// transaction; no other table is touched). Throws DbError when a statement fails.
void createCaseTables(QSqlDatabase db);

}  // namespace kb
