#pragma once
// The admissible values: the entities of the current task above, the values of the chosen
// entity below, the detail pane on the right. Two record panels: every move in the entities
// re-reads the values.

#include "editors/TaskContext.h"
#include "ui/RecordForm.h"

class QAction;
namespace ui {
class DetailPane;
class RecordGrid;
class RecordPanel;
}

class TfrValue : public ui::RecordForm {
    Q_OBJECT
public:
    // factId 0: every entity of the task; otherwise that entity only.
    TfrValue(QWidget *parent, const editors::TaskContext &task, qint64 factId);

    ui::RecordPanel *entityPanel() const { return entities_; }
    ui::RecordPanel *valuePanel() const { return values_; }
    ui::RecordGrid *entityGrid() const;
    ui::RecordGrid *valueGrid() const;
    ui::DetailPane *pane() const { return pane_; }
    QAction *addAction() const;
    QAction *deleteAction() const;
    QAction *changeAction() const;

    void addRecord();
    void changeRecord();
    void deleteRecord();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void RText();

    editors::TaskContext task_;
    qint64 factId_;
    ui::RecordPanel *entities_;
    ui::RecordPanel *values_;
    ui::DetailPane *pane_;
};

namespace editors {
// Opens the values list modally for one entity, or for every entity of the task (factId 0).
void ShowValues(QWidget *parent, const TaskContext &task, qint64 factId);
}  // namespace editors
