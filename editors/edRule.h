#pragma once
// The conclusion editor: enters a new rule or changes the conclusion of one (its subtask,
// source, certainty, and the entity with a value from its list or with a numeric action).
// The conditions of a rule are edited in the condition editor.

#include "editors/TaskContext.h"
#include "ui/EditForm.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace editors {
class ActionField;
}

class TfedRule : public ui::EditForm {
    Q_OBJECT
public:
    TfedRule(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 ruleId);

    QLineEdit *numberBox() const { return number_; }
    QLineEdit *trustBox() const { return trust_; }
    QComboBox *subtaskList() const { return subtask_; }
    QLineEdit *sourceBox() const { return source_; }
    QComboBox *factList() const { return fact_; }
    QComboBox *valueList() const { return value_; }
    editors::ActionField *actionField() const { return action_; }
    // The type letter of the conclusion entity ("C", "N"; empty until known).
    QString type() const { return type_; }

    // A different entity was chosen in the list.
    void factChanged();
    // The certainty check made when the field gains or loses the focus.
    void checkTrust();

protected:
    void FormShow() override;
    bool save() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads the entity's type and shows the value list or the action field.
    void applyType(qint64 factId);
    bool GetValue(qint64 factId);

    editors::TaskContext task_;
    QLineEdit *number_;
    QLineEdit *trust_;
    QComboBox *subtask_;
    QLineEdit *source_;
    QComboBox *fact_;
    QComboBox *value_;
    editors::ActionField *action_;
    QString type_;
    qint64 storedFact_ = 0;
    qint64 storedValue_ = 0;
    qint64 storedSubtask_ = 0;
};

namespace editors {
// Opens the conclusion editor modally: adding a new rule of the task (ruleId 0), or changing
// the conclusion of the rule.
void EditRule(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 ruleId);
// The message of an entity whose type the editors do not know (neither "C" nor "N").
QString unknownTypeMessage(const QString &factName, const QString &type);
}  // namespace editors
