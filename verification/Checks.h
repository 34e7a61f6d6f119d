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
// Each writes its lines, with their styles, to a sink as soon as they are made, so that a
// window can show a long report as it grows and the command line can print it without keeping
// it. A progress function, when given, is called every so often and stops the test by
// returning false; the report then ends with kCutShort. Rows are read in ascending
// identifiers, so the same knowledge base always gives the same report.

#include "kb/Report.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace verification {

using LineSink = std::function<void(const kb::ReportLine &)>;

struct Progress {
    qint64 step = 0;     // the piece of work under way (an entity, or an entity and a subtask)
    qint64 steps = 0;    // the number of pieces
    double within = 0;   // how far the piece under way has come, from 0 to 1
    quint64 combinations = 0;  // combinations checked so far (completeness)
    quint64 combinationsTotal = 0;  // combinations the whole run will check (completeness)
    quint64 pairs = 0;         // rule pairs compared so far (consistency)
    quint64 findings = 0;      // findings so far (analysis)

    double share() const
    {
        // The completeness test knows its combinations in advance: they measure it best.
        if (combinationsTotal > 0)
            return std::min(1.0, double(combinations) / double(combinationsTotal));
        return steps > 0 ? (double(step) + within) / double(steps) : 1.0;
    }
};

// Returns false to stop the test.
using ProgressFn = std::function<bool(const Progress &)>;

struct Outcome {
    bool found = false;      // an uncovered combination, a conflicting pair, an entity left out
    bool cancelled = false;  // stopped by the progress function; the report ends with kCutShort
    quint64 combinations = 0;
    quint64 pairs = 0;
    quint64 findings = 0;  // findings of the analysis
    // Completeness checks (an entity in a subtask) not run because their combinations are
    // more than the limit.
    quint64 overLimit = 0;
    quint64 undecided = 0; // spaces whose coverage the analysis could not decide (no finding)
};

// Above this many combinations of one entity in one subtask the completeness test does not go
// through them: it says how many there would be. A million takes about a second; far more
// is no report anyone can read, and the analysis finds the uncovered regions without them.
inline constexpr quint64 kDefaultCombinationLimit = 1000000;

// The last line of a report that was stopped before its end.
extern const QString kCutShort;

// The task asked for does not exist.
class NoTask : public std::runtime_error {
public:
    explicit NoTask(qint64 taskId);
    QString text() const;

private:
    qint64 taskId_;
};

// The name of a task; NoTask when there is no such task.
QString taskName(qint64 taskId);

// The completeness test; brief is the answer Yes to "Краткий вывод?".
Outcome completenessTest(qint64 taskId, bool brief, const LineSink &sink, const ProgressFn &progress = {},
                         quint64 combinationLimit = kDefaultCombinationLimit);
Outcome consistencyTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress = {});
Outcome connectivityTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress = {});

// The same, collected into a report.
kb::Report completenessReport(qint64 taskId, bool brief, quint64 combinationLimit = kDefaultCombinationLimit);
kb::Report consistencyReport(qint64 taskId);
kb::Report connectivityReport(qint64 taskId);

// The three tests by kind, for callers that choose one at run time (the command line).
// The analysis (verification/Analysis.h) is the fourth.
enum class Kind { Completeness, Consistency, Connectivity, Analysis };
Outcome runTest(Kind kind, qint64 taskId, bool brief, const LineSink &sink, const ProgressFn &progress = {},
                quint64 combinationLimit = kDefaultCombinationLimit);

// A count with its thousands set apart by blanks: "1 000 000".
QString groupedNumber(quint64 n);

// The titles the windows print their reports under.
QString documentTitle(Kind kind);

}  // namespace verification
