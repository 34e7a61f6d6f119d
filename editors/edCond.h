#pragma once
// The condition editor: enters or changes one condition of a rule or of a metarule: an
// entity, a relation and either a value from the entity's list (symbolic entity) or a numeric
// action (numeric entity).

#include "editors/TaskContext.h"
#include "ui/EditForm.h"

class QComboBox;

namespace editors {
class ActionField;
}

class TfedCond : public ui::EditForm {
    Q_OBJECT
public:
    // owner: the rule (metarule false) or the metarule (metarule true) the condition belongs to.
    TfedCond(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 owner, qint64 condId,
             bool metarule);

    QComboBox *factList() const { return fact_; }
    QComboBox *relationList() const { return relation_; }
    QComboBox *valueList() const { return value_; }
    editors::ActionField *actionField() const { return action_; }
    // The type text of the chosen entity.
    QString type() const { return type_; }

    // Fills the value list or the action field and the relations for the entity.
    void GetValue(qint64 factId);

protected:
    void FormShow() override;
    bool save() override;

private:
    editors::TaskContext task_;
    qint64 owner_;
    bool metarule_;
    QComboBox *fact_;
    QComboBox *relation_;
    QComboBox *value_;
    editors::ActionField *action_;
    QString type_;
    qint64 storedValue_ = 0;
    qint64 storedRelation_ = 0;
};

namespace editors {
// Opens the condition editor modally: adding a new condition of the owner (condId 0), or
// changing the condition. The owner is a rule, or a metarule when metarule is true.
void EditCondition(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 owner, qint64 condId,
                   bool metarule);
}  // namespace editors
