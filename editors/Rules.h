#pragma once
// The rule list of the current task: the rules with their conclusions above, the conditions of
// the current rule below, the rule written out as text on the right. Rules are entered and
// their conclusions changed in the conclusion editor, conditions in the condition editor.
// Two record panels: every move in the rules re-reads the conditions. Closing the list after
// any change rebuilds the task's network tables.

#include "ui/RecordForm.h"
#include "ui/Workbench.h"

class QAction;
namespace ui {
class DetailPane;
class RecordGrid;
class RecordPanel;
}

class TfrmRules : public ui::RecordForm {
    Q_OBJECT
public:
    TfrmRules(QWidget *parent, ui::Workbench &workbench);

    ui::RecordGrid *ruleGrid() const;
    ui::RecordGrid *conditionGrid() const;
    ui::DetailPane *pane() const { return pane_; }
    ui::RecordPanel *rulePanel() const { return rules_; }
    ui::RecordPanel *conditionPanel() const { return conditions_; }
    QAction *addRuleAction() const;
    QAction *deleteRuleAction() const;
    QAction *changeRuleAction() const;
    QAction *addConditionAction() const;
    QAction *deleteConditionAction() const;
    QAction *changeConditionAction() const;
    // The statement the upper grid runs now (the sorted one after a title click).
    QString listSql() const;

    // The six commands.
    void addRuleClick();
    void changeRuleClick();
    void deleteRuleClick();
    void addConditionClick();
    void changeConditionClick();
    void deleteConditionClick();
    // A click on a title of the upper or the lower grid.
    void sortRules(int column);
    void sortConditions(int column);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void FreshRichEdit();

    ui::Workbench &workbench_;
    ui::RecordPanel *rules_;
    ui::RecordPanel *conditions_;
    ui::DetailPane *pane_;
};

namespace editors {
// Rebuilds the network tables of a task after its rules changed: the task's rows are thrown
// away and the network of its goal is built. Returns false when the task has no goal entity;
// its network tables are then left empty.
bool RebuildRuleNetwork(qint64 taskId);

// Opens the rule list of the current task modally; when it closes after a change (RulesChanged
// of the workbench), the task's network tables are rebuilt.
void ShowRuleList(QWidget *parent, ui::Workbench &workbench);
}  // namespace editors
