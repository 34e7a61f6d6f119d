#pragma once
// The three read-only tests of a task's rules, as report builders without widgets:
//
//  - completeness: for every entity that rules conclude and every subtask, the combinations
//    of values of the entities in the conditions (the determining objects) that no rule of the
//    subtask covers;
//  - consistency: for every entity, the pairs of its rules whose conditions are nested;
//  - connectivity: the entities of the task without a vertex in its network tables.
//
// Each writes its lines, with their styles, to a sink as soon as they are made, so that a
// window can show a long report as it grows and the command line can print it without keeping
// it. A progress function, when given, is called every so often and stops the test by
// returning false; the report then ends with kCutShort. Rows are read in ascending
// identifiers, so the same knowledge base always gives the same report.

#include "kb/Report.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

namespace verification {

using LineSink = std::function<void(const kb::ReportLine &)>;

struct Progress {
    qint64 step = 0;     // the piece of work under way (an entity, or an entity and a subtask)
    qint64 steps = 0;    // the number of pieces
    double within = 0;   // how far the piece under way has come, from 0 to 1
    quint64 combinations = 0;  // combinations checked so far (completeness)
    quint64 pairs = 0;         // rule pairs compared so far (consistency)
    quint64 findings = 0;      // findings so far (analysis)

    double share() const { return steps > 0 ? (double(step) + within) / double(steps) : 1.0; }
};

// Returns false to stop the test.
using ProgressFn = std::function<bool(const Progress &)>;

struct Outcome {
    bool found = false;      // an uncovered combination, a conflicting pair, an entity left out
    bool cancelled = false;  // stopped by the progress function; the report ends with kCutShort
    quint64 combinations = 0;
    quint64 pairs = 0;
    quint64 findings = 0;  // findings of the analysis
    quint64 undecided = 0; // spaces whose coverage the analysis could not decide (no finding)
};

// The last line of a report that was stopped before its end.
extern const QString kCutShort;

// The task asked for does not exist.
class NoTask : public std::runtime_error {
public:
    explicit NoTask(int taskId);
    QString text() const;

private:
    int taskId_;
};

// The name of a task; NoTask when there is no such task.
QString taskName(int taskId);

// The completeness test; brief is the answer Yes to "Краткий вывод?".
Outcome completenessTest(int taskId, bool brief, const LineSink &sink, const ProgressFn &progress = {});
Outcome consistencyTest(int taskId, const LineSink &sink, const ProgressFn &progress = {});
Outcome connectivityTest(int taskId, const LineSink &sink, const ProgressFn &progress = {});

// The same, collected into a report.
kb::Report completenessReport(int taskId, bool brief);
kb::Report consistencyReport(int taskId);
kb::Report connectivityReport(int taskId);

// The three tests by kind, for callers that choose one at run time (the command line).
// The analysis (verification/Analysis.h) is the fourth.
enum class Kind { Completeness, Consistency, Connectivity, Analysis };
Outcome runTest(Kind kind, int taskId, bool brief, const LineSink &sink, const ProgressFn &progress = {});

// The titles the windows print their reports under.
QString documentTitle(Kind kind);

}  // namespace verification
