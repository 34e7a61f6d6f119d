// The main window's editor and test commands: each editor opens its list form for the current
// task and, when the form returns, refreshes what the form may have changed; the tests only
// read the knowledge base.

#include "app/MainMenu.h"

#include "editors/Fraction.h"
#include "editors/Meta.h"
#include "editors/Obj.h"
#include "editors/Rules.h"
#include "editors/Task.h"
#include "editors/Topic.h"
#include "editors/Value.h"
#include "verification/TestAnalysis.h"
#include "verification/TestConf.h"
#include "verification/TestLink.h"
#include "verification/TestRule.h"

using app::Command;

void TForm1::connectEditors()
{
    auto current = [this] { return editors::TaskContext{state_.taskId, state_.taskName}; };
    handle(Command::Topics, [this] {
        editors::ShowTopics(this);
        SelectTask();
    });
    handle(Command::Tasks, [this] {
        editors::ShowTasks(this);
        // The current task may have been renamed or deleted.
        refreshCurrentTask();
        SelectTask();
        Fact_Value();
        GoalObj();
    });
    handle(Command::Subtasks, [this, current] {
        editors::ShowSubtasks(this, current());
        SelectSubTask();
    });
    handle(Command::Facts, [this, current] {
        // Closing the entity list has rebuilt the task's network tables.
        editors::ShowFacts(this, current());
        Fact_Value();
        FreshGraph();
    });
    handle(Command::Values, [this, current] {
        editors::ShowValues(this, current(), 0);
        Fact_Value();
        FreshGraph();
    });
    handle(Command::Rules, [this] {
        // The list has rebuilt the network tables when anything changed (RulesChanged).
        editors::ShowRuleList(this, state_);
        FreshGraph();
        Rule_Cond();
    });
    handle(Command::Meta, [this, current] {
        // Closing the list has rebuilt the task's network tables; the picture is read again
        // from them.
        editors::ShowMetarules(this, current());
        FreshGraph();
    });
    handle(Command::TestFull, [this] { verification::ShowTestRule(this, state_.taskId); });
    handle(Command::TestConf, [this] { verification::ShowTestConf(this, state_.taskId); });
    handle(Command::TestLink, [this] { verification::ShowTestLink(this, state_.taskId); });
    handle(Command::TestAnalysis, [this] { verification::ShowTestAnalysis(this, state_.taskId); });
}
