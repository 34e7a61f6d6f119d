#pragma once
// What every test of a task's rules shares, the three tests (verification/Checks.h) and the
// analysis (verification/Analysis.h) alike: the sink its lines go to, the progress it reports
// and the stop it obeys, the outcome it ends with, and the task it is about.
//
// Each test writes its lines, with their styles, to a sink as soon as they are made, so that
// a window can show a long report as it grows and the command line can print it without
// keeping it. A progress function, when given, is called every so often and stops the test by
// returning false; the report then ends with kCutShort.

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

}  // namespace verification
