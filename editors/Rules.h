#pragma once
// The rule list of the current task: the rules with their conclusions above, the conditions of
// the current rule below, the rule written out as text on the right. Rules are entered and
// their conclusions changed in the conclusion editor, conditions in the condition editor.
// Closing the list after any change rebuilds the task's network tables.

#include "ui/Workbench.h"

#include <QDialog>

class QAction;
class QPushButton;
namespace ui {
class DetailPane;
class RecordGrid;
}
namespace editors {
class GridPanel;
}

class TfrmRules : public QDialog {
    Q_OBJECT
public:
    TfrmRules(QWidget *parent, ui::Workbench &workbench);

    ui::RecordGrid *ruleGrid() const;
    ui::RecordGrid *conditionGrid() const;
    ui::DetailPane *pane() const { return pane_; }
    QPushButton *okButton() const { return ok_; }
    editors::GridPanel *rulePanel() const { return rules_; }
    editors::GridPanel *conditionPanel() const { return conditions_; }
    QAction *addRuleAction() const { return addRule_; }
    QAction *deleteRuleAction() const { return deleteRule_; }
    QAction *changeRuleAction() const { return changeRule_; }
    QAction *addConditionAction() const { return addCondition_; }
    QAction *deleteConditionAction() const { return deleteCondition_; }
    QAction *changeConditionAction() const { return changeCondition_; }
    // The statement the upper grid runs now (the sorted one after a title click).
    QString listSql() const { return listSql_; }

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

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FreshCond();
    void FreshRichEdit();
    // Re-runs the rule list (the grids do not repaint meanwhile).
    void reopenRules();
    // After a condition command: the rules again, on the same rule, its conditions by name.
    void refreshOnRule(qint64 ruleId);

    ui::Workbench &workbench_;
    editors::GridPanel *rules_;
    editors::GridPanel *conditions_;
    ui::DetailPane *pane_;
    QPushButton *ok_;
    QAction *addRule_;
    QAction *deleteRule_;
    QAction *changeRule_;
    QAction *addCondition_;
    QAction *deleteCondition_;
    QAction *changeCondition_;
    QString listPrefix_;
    QString listSql_;
    bool sizeApplied_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

namespace editors {
// Opens the rule list of the current task modally; when it closes after a change (RulesChanged
// of the workbench), the task's network tables are rebuilt.
void ShowRuleList(QWidget *parent, ui::Workbench &workbench);
}  // namespace editors
