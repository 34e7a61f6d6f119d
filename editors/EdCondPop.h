#pragma once
// The conditions of one rule: its conclusion read-only above, its conditions in a record panel
// below, added, changed and deleted through the condition editor. Closing the form after a
// change rebuilds the task's network tables.

#include "ui/RecordForm.h"
#include "ui/Workbench.h"

class QAction;
class QLineEdit;
namespace ui {
class RecordGrid;
class RecordPanel;
}

class TfedCondPop : public ui::RecordForm {
    Q_OBJECT
public:
    TfedCondPop(QWidget *parent, ui::Workbench &workbench, qint64 ruleId);

    QLineEdit *ruleBox() const { return rule_; }
    QLineEdit *factBox() const { return fact_; }
    QLineEdit *valueBox() const { return value_; }
    QLineEdit *trustBox() const { return trust_; }
    ui::RecordGrid *grid() const;
    ui::RecordPanel *panel() const { return panel_; }
    QAction *addAction() const;
    QAction *deleteAction() const;
    QAction *changeAction() const;

    void addClick();
    void changeClick();
    void deleteClick();
    void sortBy(int column);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    ui::Workbench &workbench_;
    qint64 ruleId_;
    bool headerFilled_ = false;
    QLineEdit *rule_;
    QLineEdit *fact_;
    QLineEdit *value_;
    QLineEdit *trust_;
    ui::RecordPanel *panel_;
};

namespace editors {
// Opens the conditions of one rule modally; when it closes after a change
// (RuleConditionsChanged of the workbench), the task's network tables are rebuilt.
void EditRuleConditions(QWidget *parent, ui::Workbench &workbench, qint64 ruleId);
}  // namespace editors
