/*
 * Builds a list form: the record panel's tool bar on top, and under it a splitter with the panel's
 * grid on the left and the detail pane on the right. The panel runs the records. The form hands it
 * the kind's columns, statement, captions, repositioning and removal. It routes editing to
 * editRecord(), the delete confirmation to deleteQuestion() and each change of current record to
 * RText(). FormShow() opens the panel's list.
 */
#include "ui/ListForm.h"

#include "ui/DetailPane.h"
#include "ui/Guard.h"

#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace ui {

ListForm::ListForm(QWidget *parent, const QString &sizeSection) : RecordForm(parent, sizeSection)
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    panel_ = new RecordPanel(splitter_);
    panel_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    pane_ = new DetailPane(splitter_);
    splitter_->addWidget(panel_);
    splitter_->addWidget(pane_);
    // Stretch factors 1 and 0: when the form grows, the grid takes the extra width and the pane
    // keeps its size.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);
    contentLayout()->addWidget(panel_->takeToolBar());
    contentLayout()->addWidget(splitter_, 1);

    panel_->setEditor([this](records::EditMode mode, qint64 id) { editRecord(mode, id); });
    panel_->deletion().question = [this] { return deleteQuestion(); };
    connectGuarded(panel_, &RecordPanel::currentRecordChanged, this, [this] { RText(); });
}

void ListForm::setRemoval(const records::Removal &removal)
{
    // The question is passed as a call, not as a text, so a subclass's deleteQuestion() override
    // is asked at each deletion.
    panel_->setDeletion(Deletion::of([this] { return deleteQuestion(); }, removal));
}

void ListForm::setColumns(const QList<GridColumn> &columns, bool sortable)
{
    panel_->setColumns(columns, sortable);
    RecordGrid *g = grid();
    int width = 4;
    for (int c = 0; c < columns.size(); ++c)
        width += g->columnWidth(c);
    // The grid gets its columns' width, but the pane keeps at least a third of the form.
    width = std::min(width, this->width() * 2 / 3);
    // Example: a 900-pixel form with columns of 300 and 400 gives 704, cut to 600, and the pane
    // gets 300. The pane never gets less than 160, even on a narrow form.
    splitter_->setSizes({width, std::max(160, this->width() - width)});
}

void ListForm::setStatements(const QString &listSql, const QString &sortPrefix)
{
    // The whole statement is the default order; a title click appends its alias to the prefix.
    panel_->setStatement(QString(), listSql, sortPrefix);
}

void ListForm::setMenuCaptions(const QString &add, const QString &remove, const QString &change)
{
    panel_->setMenuCaptions(add, remove, change);
}

void ListForm::setRepositioning(Reposition afterAdd, Reposition afterChange, Reposition afterDelete)
{
    panel_->setRepositioning(afterAdd, afterChange, afterDelete);
}

QString ListForm::deleteQuestion() const
{
    return QStringLiteral("Вы уверены, что нужно удалить запись?");
}

void ListForm::FormShow() { panel_->open(); }

}  // namespace ui
