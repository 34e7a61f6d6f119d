#pragma once
// The conditions of one rule: its conclusion read-only above, its conditions in a grid below,
// added, changed and deleted through the condition editor. Closing the form after a change
// rebuilds the task's network tables.

#include "ui/Workbench.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;
namespace ui {
class RecordGrid;
}
namespace editors {
class GridPanel;
}

class TfedCondPop : public QDialog {
    Q_OBJECT
public:
    TfedCondPop(QWidget *parent, ui::Workbench &workbench, qint64 ruleId);

    QLineEdit *ruleBox() const { return rule_; }
    QLineEdit *factBox() const { return fact_; }
    QLineEdit *valueBox() const { return value_; }
    QLineEdit *trustBox() const { return trust_; }
    ui::RecordGrid *grid() const;
    editors::GridPanel *panel() const { return panel_; }
    QPushButton *okButton() const { return ok_; }
    QAction *addAction() const { return add_; }
    QAction *deleteAction() const { return delete_; }
    QAction *changeAction() const { return change_; }

    void addClick();
    void changeClick();
    void deleteClick();
    void sortBy(int column);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void FreshCond();

    ui::Workbench &workbench_;
    qint64 ruleId_;
    bool headerFilled_ = false;
    QLineEdit *rule_;
    QLineEdit *fact_;
    QLineEdit *value_;
    QLineEdit *trust_;
    editors::GridPanel *panel_;
    QPushButton *ok_;
    QAction *add_;
    QAction *delete_;
    QAction *change_;
    bool sizeApplied_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

namespace editors {
// Opens the conditions of one rule modally; when it closes after a change
// (RuleConditionsChanged of the workbench), the task's network tables are rebuilt.
void EditRuleConditions(QWidget *parent, ui::Workbench &workbench, qint64 ruleId);
}  // namespace editors
