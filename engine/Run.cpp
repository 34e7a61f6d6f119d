/*
 * Runs a consultation in memory over a task's knowledge with answers given beforehand, then picks
 * out the goal's values the run reached, ordered as the results window lists them.
 */
#include "engine/Run.h"

#include <algorithm>

namespace engine {

RunResult runAnswers(const Knowledge &knowledge, qint64 goal, const std::vector<Answer> &answers)
{
    Inference inference(knowledge, goal, answers);
    return inference.run();
}

std::vector<ResultRow> goalValues(const RunResult &run, qint64 goal, double threshold)
{
    std::vector<ResultRow> out;
    for (const ResultRow &row : run.facts)
        if (row.factId == goal && row.trust >= threshold)
            out.push_back(row);
    // Rows go by ascending VALUE_ID, and rows of one VALUE_ID by falling certainty; the stable
    // sort keeps the run's order among rows that tie on both.
    std::stable_sort(out.begin(), out.end(), [](const ResultRow &a, const ResultRow &b) {
        if (a.valueId != b.valueId)
            return a.valueId < b.valueId;
        return a.trust > b.trust;
    });
    return out;
}

}  // namespace engine
