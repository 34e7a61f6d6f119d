#pragma once
// The list of the tests of a task's rules, for the callers that choose one at run time (the
// command line and the test windows): the three tests (verification/Checks.h) and the analysis
// (verification/Analysis.h). Only this unit knows them all; neither of them knows the other.

#include "verification/Checks.h"
#include "verification/Outcome.h"

#include <QString>

namespace verification {

enum class Kind { Completeness, Consistency, Connectivity, Analysis };

// The test of a kind; brief and combinationLimit are the completeness test's.
Outcome runTest(Kind kind, qint64 taskId, bool brief, const LineSink &sink, const ProgressFn &progress = {},
                quint64 combinationLimit = kDefaultCombinationLimit);

// The titles the windows print their reports under.
QString documentTitle(Kind kind);

}  // namespace verification
