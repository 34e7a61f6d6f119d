#pragma once
// The list form of one record kind: one record panel (tool bar with the navigator and the add,
// delete and change buttons, the grid, title sorting, delete with checks, re-positioning)
// beside the detail pane, "OK" at the bottom right. The tool bar runs across the whole top.
//
// A kind of record needs only its statements, columns, messages, pane lines and edit form:
// the constructor of a subclass sets them, and it overrides RText() and editRecord().

#include "ui/RecordForm.h"
#include "ui/RecordPanel.h"

class QAction;
class QSplitter;
class QToolBar;

namespace ui {

class DetailPane;

class ListForm : public RecordForm {
    Q_OBJECT
public:
    RecordPanel *panel() const { return panel_; }
    RecordGrid *grid() const { return panel_->grid(); }
    DetailPane *pane() const { return pane_; }
    QToolBar *toolBar() const { return panel_->toolBar(); }
    QAction *addAction() const { return panel_->addAction(); }
    QAction *deleteAction() const { return panel_->deleteAction(); }
    QAction *changeAction() const { return panel_->changeAction(); }

    // The commands (each runs inside the general error display when triggered by the user).
    void addRecord() { panel_->addRecord(); }
    void changeRecord() { panel_->changeRecord(); }
    void deleteRecord() { panel_->deleteRecord(); }
    // A click on the title of a column.
    void sortBy(int column) { panel_->sortBy(column); }

    // The statement the list query runs now (the sorted one after a title click).
    QString listSql() const { return panel_->listSql(); }

protected:
    ListForm(QWidget *parent, const QString &sizeSection);

    // Set up by the subclass's constructor.
    void setColumns(const QList<GridColumn> &columns, bool sortable);
    void setStatements(const QString &listSql, const QString &sortPrefix);
    void setMenuCaptions(const QString &add, const QString &remove, const QString &change);
    void setRepositioning(Reposition afterAdd, Reposition afterChange, Reposition afterDelete);
    // The kind's removal (records/): its checks, statements and failure text.
    void setRemoval(const records::Removal &removal);

    // The confirmation of a deletion.
    virtual QString deleteQuestion() const;
    // Opens the kind's edit form (adding with id 0, or changing).
    virtual void editRecord(records::EditMode mode, qint64 id) = 0;
    // Rebuilds the detail pane from the current record.
    virtual void RText() = 0;

    void FormShow() override;

    QSplitter *splitter() const { return splitter_; }

private:
    RecordPanel *panel_ = nullptr;
    QSplitter *splitter_ = nullptr;
    DetailPane *pane_ = nullptr;
};

}  // namespace ui
