#pragma once
// The metarules of the current task: the metarules (from which subtask to which) above, the
// conditions of the current metarule below, the metarule written out as text on the right.
// Metarules are entered and changed in the metarule editor, their conditions in the condition
// editor. Closing the list always rebuilds the task's network tables.

#include "editors/TaskContext.h"
#include "ui/RecordForm.h"

class QAction;
namespace ui {
class DetailPane;
class RecordGrid;
class RecordPanel;
}

class TfrmMeta : public ui::RecordForm {
    Q_OBJECT
public:
    TfrmMeta(QWidget *parent, const editors::TaskContext &task);

    ui::RecordPanel *metaPanel() const { return metas_; }
    ui::RecordPanel *conditionPanel() const { return conditions_; }
    ui::RecordGrid *metaGrid() const;
    ui::RecordGrid *conditionGrid() const;
    ui::DetailPane *pane() const { return pane_; }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void FreshRichEdit();
    // The confirmation of the current metarule's deletion, naming it and its conditions.
    QString metaruleDeletionQuestion() const;

    editors::TaskContext task_;
    ui::RecordPanel *metas_;
    ui::RecordPanel *conditions_;
    ui::DetailPane *pane_;
};

namespace editors {

// Opens the metarules of the current task modally; closing the list rebuilds the task's
// network tables, whether anything changed or not.
void ShowMetarules(QWidget *parent, const TaskContext &task);

}  // namespace editors
