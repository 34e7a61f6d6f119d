#pragma once
// The entity list of the current task. Closing it rebuilds the task's network tables.

#include "editors/TaskContext.h"
#include "ui/ListForm.h"

class TfObj : public ui::ListForm {
    Q_OBJECT
public:
    TfObj(QWidget *parent, const editors::TaskContext &task);

protected:
    QString deleteQuestion() const override;
    void editRecord(records::EditMode mode, qint64 id) override;
    void RText() override;
    void FormClose() override;

private:
    editors::TaskContext task_;
};

namespace editors {
// Opens the entity list of the task modally; when it closes, the task's network tables are
// rebuilt.
void ShowFacts(QWidget *parent, const TaskContext &task);

// The question asked before an entity is deleted, naming it as the knowledge base holds it.
QString FactDeletionQuestion(qint64 factId);
}  // namespace editors
