#pragma once
// The three read-only tests of a task's rules, as report builders without widgets:
//
//  - completeness: for every entity that rules conclude and every subtask, the combinations
//    of values of the entities in the conditions (the determining objects) that no rule of the
//    subtask covers;
//  - consistency: for every entity, the pairs of its rules whose conditions are nested;
//  - connectivity: the entities of the task that no path of its network links to the goal,
//    whether they are placed apart from it or have no vertex at all.
//
// Each writes its lines, with their styles, to a sink as it goes and stops when its progress
// function asks (verification/Outcome.h). Rows are read in ascending identifiers, so the same
// knowledge base always gives the same report. The list of all tests, the analysis with them,
// is verification/Tests.h.

#include "verification/Outcome.h"

#include <QString>
#include <QtGlobal>

namespace verification {

// Above this many combinations of one entity in one subtask the completeness test does not go
// through them: it says how many there would be. A million takes about a second; far more
// is no report anyone can read, and the analysis finds the uncovered regions without them.
inline constexpr quint64 kDefaultCombinationLimit = 1000000;

// The completeness test; brief is the answer Yes to "Краткий вывод?".
Outcome completenessTest(qint64 taskId, bool brief, const LineSink &sink, const ProgressFn &progress = {},
                         quint64 combinationLimit = kDefaultCombinationLimit);
Outcome consistencyTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress = {});
Outcome connectivityTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress = {});

// The same, collected into a report.
kb::Report completenessReport(qint64 taskId, bool brief, quint64 combinationLimit = kDefaultCombinationLimit);
kb::Report consistencyReport(qint64 taskId);
kb::Report connectivityReport(qint64 taskId);

// A count with its thousands set apart by blanks: "1 000 000".
QString groupedNumber(quint64 n);

}  // namespace verification
