#pragma once
// A record panel: a tool bar with the record navigator and the add, delete and change
// commands (also in the grid's context menu, with their shortcuts), and the grid of one list
// statement. A click on a column title sorts by that column and paints its title white. Add and
// change open the kind's edit form; delete asks, runs the dependency checks, and runs the
// delete statements in one transaction. After every command the list is read again and the
// current record put where the kind wants it.
//
// A list form is one panel beside a detail pane (ui::ListForm). A master-detail form is two
// panels: the detail's statement is built from the master's current record, and every move
// of the master re-reads the detail in its own default order. The values form is put together
// so (editors/Value.cpp); the shape, in short:
//
//     auto *master = new ui::RecordPanel(this, ui::RecordPanel::Navigator);
//     master->setColumns({{"INAME", "Сущность", 406}});
//     master->setStatement(entitiesSql, " ORDER BY  FACT_NAME ");
//
//     auto *detail = new ui::RecordPanel(this, ui::RecordPanel::Commands);
//     detail->setColumns({{"OMEAN", "Значение", 408}});
//     detail->setStatement([master] { return valuesOfEntity + QString::number(master->oid()); },
//                          " ORDER BY VALUE_MEAN ");
//     detail->setMaster(master);   // the master's moves re-read the detail
//     detail->setMenuCaptions("Добавить значение", "Удалить значение", "Изменить значение");
//     detail->setEditor([=](records::EditMode mode, qint64 id) { EditValue(this, mode, id, master->oid(), ...); });
//     detail->setRepositioning(Reposition::First, Reposition::SameOid, Reposition::First);
//     detail->setDeletion(ui::Deletion::of(question, records::valueRemoval()));
//     connect(detail, &RecordPanel::currentRecordChanged, this, [this] { RText(); });
//
// After a command of the detail, the master is read again and its record located by its key
// (which re-reads the detail), then the detail's record is put in place; setMasterRefresh()
// says which commands re-read only the detail. commandRan() tells the form that a command
// ran (a rules form sets its change flag there).
//
// After an add the list goes to the record the edit form added, after a change to the record
// changed, both found by their key wherever the order puts them now: the pane and the next
// command then show and act on the record the user just worked on, never on whatever moved
// into its row. A cancelled add stays on the record that was current. Where that record is no
// longer listed, setRepositioning() says where to go.
//
// In a window with two grids (a master and its detail), each grid's shortcuts act only while
// the focus is in that grid: Del in a rule's conditions deletes a condition, Ctrl+D in the
// rules a rule, and neither reaches the other grid's record.
//
// A panel may carry a caption above its tool bar (setCaption: "Заключение" over the rules),
// and its records may be told apart by another field than OID (setKeyField: a conditions
// list, whose statement names its key COND_ID); the key field is what a change locates and
// what a deletion is given.

#include "records/Record.h"
#include "ui/RecordGrid.h"

#include <QWidget>

#include <QSet>

#include <functional>

class QAction;
class QLabel;
class QToolBar;

namespace ui {

// Where the current record goes after a command has read the list again when the record the
// command worked on is not listed (a deletion, a cancelled add on an empty list, a record
// another user deleted meanwhile).
enum class Reposition {
    Remembered,  // the row that was current before
    First,
    SameOid,     // the record with the OID that was current (the first when it is gone)
    Last,
};

// The checks and statements of a deletion live with the records (records/Record.h).
using records::DependencyCheck;
using records::ListFormat;
using records::listMessage;

// The confirmation of a deletion: "Вы уверены, что нужно удалить запись?" and, on the next
// line, what will go (such as: Тема "Медицина").
QString deletionQuestion(const QString &what);
// A text of the knowledge base in double quotes, for a question or a message.
QString quotedText(const QString &text);

// How a record is deleted: the question the panel asks, and what the record's kind checks and
// runs (records/: each kind's removal fills the rest through of()).
struct Deletion {
    // The confirmation; none: "Вы уверены, что нужно удалить запись?".
    std::function<QString()> question;
    // Run in order; the first that finds dependants refuses, and nothing is deleted.
    QList<DependencyCheck> checks;
    // Statement prefixes, each followed by the OID, run in this order in one transaction.
    QStringList statements;
    // The text shown when a statement fails; none or empty: the general error display.
    std::function<QString()> failedMessage;
    // A record operation of its own, run after the statements in the same transaction.
    std::function<void(qint64 id)> operation = {};

    // A kind's removal with the panel's question.
    static Deletion of(std::function<QString()> question, const records::Removal &removal);
    // What records::deletionRefusal and records::removeRecord are given.
    records::Removal removal() const;
};

// Deletes one record under its removal's checks, without asking: the first refusal is said
// and nothing is deleted; a failed statement is said with the removal's text (none: the
// general error display). True when the record was deleted. A panel's delete command and the
// record operations that other windows share (the network's menu) go through it alike.
bool runDeletion(QWidget *parent, const records::Removal &removal, qint64 id);

class RecordPanel : public QWidget {
    Q_OBJECT
public:
    enum Part { Navigator = 0x1, Commands = 0x2 };
    Q_DECLARE_FLAGS(Parts, Part)
    enum class Command { Add, Change, Delete };

    explicit RecordPanel(QWidget *parent, Parts parts = Parts(Navigator) | Commands);

    RecordGrid *grid() const { return grid_; }
    QToolBar *toolBar() const { return toolBar_; }
    // Takes the tool bar out of the panel, for a form that lays it out across its top.
    QToolBar *takeToolBar();
    // The grid's menu items (null without the commands).
    QAction *addAction() const { return menuAdd_; }
    QAction *deleteAction() const { return menuDelete_; }
    QAction *changeAction() const { return menuChange_; }
    // The caption above the tool bar (null until one is set).
    QLabel *caption() const { return caption_; }
    // The current record's key, its OID unless set otherwise (0 when the list is empty).
    qint64 oid() const;

    // --- Set up by the form -----------------------------------------------------------------

    void setColumns(const QList<GridColumn> &columns, bool sortable = false);
    // A caption across the top of the panel, above its tool bar.
    void setCaption(const QString &text);
    // The field that tells the records apart (OID unless set).
    void setKeyField(const QString &field) { keyField_ = field; }
    QString keyField() const { return keyField_; }
    // The list statement: `head` and `order` until a title is clicked, then `head`, `sortBy`
    // and the clicked column's alias. A detail panel's head is built from its master's record.
    void setStatement(const QString &head, const QString &order, const QString &sortBy = {});
    void setStatement(std::function<QString()> head, const QString &order, const QString &sortBy = {});
    void setMenuCaptions(const QString &add, const QString &remove, const QString &change);
    // Ctrl+I, Ctrl+D and Ctrl+U unless set.
    void setShortcuts(const QKeySequence &add, const QKeySequence &remove, const QKeySequence &change);
    // Whether the tool buttons tell their hints ("Первая запись", "Добавить запись" ...).
    void setToolHints(bool shown);
    // Opens the kind's edit form: adding (id 0) or changing the record.
    void setEditor(std::function<void(records::EditMode mode, qint64 id)> edit) { editor_ = std::move(edit); }
    // What add and change need besides a master record (a rule's conditions: its header read).
    void setPrecondition(std::function<bool()> ready) { ready_ = std::move(ready); }
    void setRepositioning(Reposition afterAdd, Reposition afterChange, Reposition afterDelete);
    void setDeletion(const Deletion &deletion) { deletion_ = deletion; }
    Deletion &deletion() { return deletion_; }
    // Makes this panel the detail of another.
    void setMaster(RecordPanel *master);
    RecordPanel *master() const { return master_; }
    // Which commands read the master again (all unless set); the others re-read this list only.
    void setMasterRefresh(bool afterAdd, bool afterChange, bool afterDelete);
    // Whether the shortcuts act only while the focus is in this grid (set for a master and its
    // detail by setMaster) or anywhere in the window (a window with one grid).
    void setShortcutsFollowFocus(bool follow);

    // --- Used by the form and the user ------------------------------------------------------

    // Runs the statement in its default order (a detail without a master record is emptied).
    void open();
    // Runs the current statement (sorted, if it was) again; the first record becomes current.
    void reopen();
    // Runs it again and makes the record with the OID current (true when it was found).
    bool reopenOn(qint64 oid);
    void close();
    // The statement the list runs now.
    QString listSql() const;

    void addRecord();
    void changeRecord();
    void deleteRecord();
    // A click on the title of a column (nothing while the list has not been read).
    void sortBy(int column);

signals:
    // The current record changed (also after every reading of the list).
    void currentRecordChanged();
    // A command ran: add and change whether or not the edit form saved, delete when the
    // record was deleted.
    void commandRan(ui::RecordPanel::Command command);

private:
    QAction *tool(int standardIcon, const QString &hint, void (RecordPanel::*cmd)());
    bool masterHasRecord() const;
    // The keys of the records listed now.
    QSet<qint64> listedKeys() const;
    // Reads the lists again after a command (the master too when asked, on its record).
    void reread(bool viaMaster, qint64 masterOid);
    // Makes the record with the key current; when it is not listed (or the key is 0), goes
    // where `fallback` says (`row` was current before the command).
    void place(qint64 key, Reposition fallback, int row);
    void followMaster();

    RecordGrid *grid_;
    QLabel *caption_ = nullptr;
    QToolBar *toolBar_;
    QList<QAction *> tools_;
    QAction *menuAdd_ = nullptr;
    QAction *menuDelete_ = nullptr;
    QAction *menuChange_ = nullptr;

    QString keyField_ = QStringLiteral("OID");
    std::function<QString()> head_;
    QString order_;
    QString sortBy_;
    QString sortAlias_;  // empty: the default order
    std::function<void(records::EditMode, qint64)> editor_;
    std::function<bool()> ready_;
    Deletion deletion_;
    Reposition afterAdd_ = Reposition::First;
    Reposition afterChange_ = Reposition::SameOid;
    Reposition afterDelete_ = Reposition::First;
    RecordPanel *master_ = nullptr;
    bool masterAfterAdd_ = true;
    bool masterAfterChange_ = true;
    bool masterAfterDelete_ = true;
};

}  // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::RecordPanel::Parts)
