#pragma once
// The metarule editor: the subtask a metarule applies in and the subtask it switches to. The
// conditions of a metarule are edited in the condition editor.

#include "editors/TaskContext.h"
#include "ui/EditForm.h"

class QComboBox;
class QLineEdit;

class TfedMeta : public ui::EditForm {
    Q_OBJECT
public:
    // target and source: the stored subtasks of the metarule (0 for a new one).
    TfedMeta(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 metaId, qint64 target,
             qint64 source);

    QLineEdit *numberBox() const { return number_; }
    QComboBox *sourceList() const { return source_; }
    QComboBox *targetList() const { return target_; }

protected:
    void FormShow() override;
    bool save() override;

private:
    editors::TaskContext task_;
    qint64 storedTarget_;
    qint64 storedSource_;
    QLineEdit *number_;
    QComboBox *source_;
    QComboBox *target_;
};

namespace editors {

// Opens the metarule editor modally: adding a new metarule of the task (the numbers 0), or
// changing the metarule whose stored target and source subtasks are given.
void EditMetarule(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 metaId, qint64 target,
                  qint64 source);

}  // namespace editors
