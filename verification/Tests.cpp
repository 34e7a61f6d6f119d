/*
 * Maps a test kind to the function that runs it and to the title its report is printed under.
 * Connectivity is handled after each switch, so a value outside the four named kinds also runs the
 * connectivity test and gets its title.
 */
#include "verification/Tests.h"

#include "verification/Analysis.h"

namespace verification {

Outcome runTest(Kind kind, qint64 taskId, bool brief, const LineSink &sink, const ProgressFn &progress,
                quint64 combinationLimit)
{
    switch (kind) {
    case Kind::Completeness:
        // Only this branch passes brief and the limit on.
        return completenessTest(taskId, brief, sink, progress, combinationLimit);
    case Kind::Consistency:
        return consistencyTest(taskId, sink, progress);
    case Kind::Analysis:
        return analysisTest(taskId, sink, progress);
    case Kind::Connectivity:
        break;
    }
    return connectivityTest(taskId, sink, progress);
}

QString documentTitle(Kind kind)
{
    switch (kind) {
    case Kind::Completeness:
        return QStringLiteral("Проверка полноты правил");
    case Kind::Consistency:
        return QStringLiteral("Проверка непротиворечивости правил");
    case Kind::Analysis:
        return QStringLiteral("Анализ базы знаний");
    case Kind::Connectivity:
        break;
    }
    return QStringLiteral("Проверка связанности");
}

}  // namespace verification
