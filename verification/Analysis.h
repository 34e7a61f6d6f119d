#pragma once
// The analysis of a task's knowledge base: the anomalies that the three tests cannot see,
// each a finding of one class, naming its rules by number and its entities by name.
//
//  CIRCULAR        a chain of rules of one subtask through which an entity depends on itself;
//  REDUNDANT       two rules of one subtask with the same conclusion and the same conditions;
//  SUBSUMED        the same conclusion, the conditions of one a proper part of the other's;
//  CONFLICT        different values of a single-valued entity, the conditions of one rule the
//                  same as or a part of the other's;
//  UNSATISFIABLE   a rule or metarule whose conditions can never hold together, or that names
//                  a value of another entity;
//  DEAD-CONDITION  a condition on a concluded entity (never asked) for a value no rule concludes;
//  DEAD-END        an entity concluded by rules that nothing uses and that is not the goal;
//  UNUSED-VALUE    an admissible value that no conclusion and no condition names;
//  METARULE        a metarule that never switches, or a subtask without rules;
//  GAP             the regions of the determining objects of an entity in a subtask that no
//                  rule covers, found by sweeping (verification/Gaps.h).
//
// Findings come in a fixed order: by class as listed, then by the objects they name.

#include "kb/Report.h"
#include "verification/Outcome.h"

#include <QString>
#include <QStringList>

namespace verification {

struct Finding {
    QString kind;     // "CIRCULAR", "REDUNDANT", ...
    // What the finding is about: a letter and an identifier each (R rule, M metarule,
    // F entity, V value, S subtask), separated by commas, kinds in that order, identifiers
    // ascending within a kind: "R3,R7", "F12,S2".
    QString objects;
    QString text;     // one sentence; for GAP, the region
    QString context;  // for GAP, the entity and the subtask the region belongs to
};

using FindingSink = std::function<void(const Finding &)>;

// The classes in their order.
QStringList analysisClasses();

// A space of determining objects whose coverage the gap sweep could not decide within its
// budget comes as a note of its own (kind "UNDECIDED", objects and context as for GAP), not as
// a finding: nothing is known to be uncovered there, and nothing is known to be covered.
// Outcome::undecided counts the notes.
inline const QString kUndecided = QStringLiteral("UNDECIDED");

// The findings of a task, in their order, and the notes of undecided spaces. Throws NoTask
// for a task that does not exist.
Outcome analyse(qint64 taskId, const FindingSink &sink, const ProgressFn &progress = {},
                const FindingSink &undecided = {});

// The findings as the window shows them: grouped by class under a heading, the undecided
// spaces after them under their own.
Outcome analysisTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress = {});
kb::Report analysisReport(qint64 taskId);

// A finding as one line of the command line's tab-separated output: kind, objects and text,
// each escaped by kb::tsvField.
QString tsvLine(const Finding &finding);

}  // namespace verification
