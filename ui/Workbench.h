#pragma once
// The workbench state: what the main window knows about the user's work at any moment and
// hands by reference to its pages and commands. It is plain data; whoever changes a field
// also refreshes what shows it (the main window does that for the task, the network page for
// the goal, zoom and orientation, the consultation page for the sitting).

#include <QString>
#include <QtGlobal>

namespace ui {

struct Workbench {
    qint64 taskId = 0;          // the current task, 0 for none
    QString taskName;           // its name as the "Текущая задача" strip shows it
    qint64 goal = 0;            // the goal entity of the drawn network, 0 for none
    qint64 highlightedSubtask = 0;  // the subtask whose rules are numbered in bold, 0 for none
    qint64 sitting = 0;         // the sitting of the last consultation of the run (0 before it)
    bool dialogue = false;      // a consultation is running
    qint64 selectedFact = 0;    // the entity the user last pointed at (network, lists)
    qint64 selectedRule = 0;    // the rule the user last pointed at
    double zoom = 1.0;          // the network's zoom factor
    bool vertical = true;       // the network's levels run top to bottom
    bool ordered = false;       // the network's vertices drawn in the order with fewer crossings
    // Set by every command that may have changed rules or the conditions of one rule, so
    // that closing the forms knows when the network must be rebuilt.
    bool RulesChanged = false;
    bool RuleConditionsChanged = false;
};

}  // namespace ui
