#pragma once
// A whole consultation in memory: the engine's own inference over a task's knowledge with a
// set of answers given beforehand, without a sitting and without a row written. A stored
// consultation replays the answers recorded in `questions` the same way (Engine::dial), so
// the same knowledge and the same answers give the same questions, the same rules tried and
// the same values with the same certainties; the run only leaves out the writing.

#include "engine/Inference.h"
#include "engine/Knowledge.h"

#include <vector>

namespace engine {

// Runs the task's inference for its goal with the given answers, one per entity (a later
// answer for the same entity counts). The run stops at the first question none of the
// answers answers (RunResult::pending), or at the end of the consultation. An answer that is
// never asked for is never used.
RunResult runAnswers(const Knowledge &knowledge, qint64 goal, const std::vector<Answer> &answers);

// The values of the goal the run found at or above the threshold, as the results window lists
// them: symbolic values by VALUE_ID, numbers by falling certainty.
std::vector<ResultRow> goalValues(const RunResult &run, qint64 goal, double threshold);

}  // namespace engine
