/*
 * Shows the rows of one query in a read-only table view. RecordModel reads the whole result into
 * memory on open() and maps each grid column to a field by its upper-cased alias. RecordGrid keeps
 * its own current row, current_, in step with the view's selection. It emits currentRecordChanged
 * once per move, whether the move came from code (setCurrentRow, locate, open) or from the user.
 * It also widens columns to their titles, shows tool tips only for cut-off cells, and dims the
 * highlight when focus showing is on and the grid lacks focus.
 */
#include "ui/RecordGrid.h"

#include "kb/Sql.h"
#include "ui/PlainText.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QHelpEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolTip>

namespace ui {

// --- RecordModel ---------------------------------------------------------------------------

RecordModel::RecordModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    mapColumns();
    endResetModel();
}

// Each grid column gets its field's index in the row, or -1 when the result has no such field, as
// before the first open; data() then shows an empty cell.
void RecordModel::mapColumns()
{
    columnFields_.clear();
    for (const GridColumn &c : columns_)
        columnFields_ << int(names_.indexOf(c.alias.toUpper()));
}

// The whole result is read into local lists before the reset begins, so the model keeps its old
// rows until the new ones are complete.
void RecordModel::open(const QString &sql)
{
    kb::Query q(sql);
    q.open();
    QStringList names;
    for (int i = 0; i < q.fieldCount(); ++i)
        names << q.fieldName(i).toUpper();
    QList<QVariantList> rows;
    for (; !q.eof(); q.next()) {
        QVariantList row;
        row.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            row << q.value(i);
        rows << row;
    }
    beginResetModel();
    sql_ = sql;
    names_ = names;
    rows_ = rows;
    open_ = true;
    mapColumns();
    endResetModel();
}

// Field names and columns stay. open_ turns false, so fieldIndex() then returns -1 for an unknown
// name instead of throwing.
void RecordModel::close()
{
    beginResetModel();
    rows_.clear();
    open_ = false;
    endResetModel();
}

// Names are compared upper-cased, so 'name' finds the field 'NAME'.
int RecordModel::fieldIndex(const QString &name) const
{
    const int i = names_.indexOf(name.toUpper());
    if (i < 0 && open_)
        throw kb::DbError(QStringLiteral("Поле '%1' не найдено").arg(name));
    return i;
}

QVariant RecordModel::field(int row, const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0 || row < 0 || row >= rows_.size())
        return {};
    return rows_[row][i];
}

// Values compare by their text, so an integer 5 finds a row whose field holds 5 as a number or as
// the string '5'; the first match wins.
int RecordModel::findRow(const QString &name, const QVariant &value) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        return -1;
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r][i].toString() == value.toString())
            return r;
    return -1;
}

int RecordModel::columnOf(const QString &alias) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].alias.compare(alias, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void RecordModel::setHighlightedColumn(int column)
{
    highlighted_ = column;
    // All titles are marked changed, so both the previously highlighted title and the new one
    // repaint.
    if (!columns_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

int RecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const GridColumn &col = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        const int i = columnFields_.value(index.column(), -1);
        return i < 0 ? QVariant() : QVariant(memoText(rows_[index.row()][i]));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.cellAlignment);
    default:
        return {};
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return columns_[section].title;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columns_[section].titleAlignment);
    case Qt::BackgroundRole:
        // After a title click the sort column's title is white and the others button face.
        if (highlighted_ < 0)
            return {};
        return section == highlighted_ ? QBrush(Qt::white)
                                       : QApplication::palette().brush(QPalette::Button);
    default:
        return {};
    }
}

// --- RecordGrid ----------------------------------------------------------------------------

RecordGrid::RecordGrid(QWidget *parent) : QTableView(parent), model_(new RecordModel(this))
{
    setModel(model_);
    // The selection model exists only after setModel(), so the connection is made after it.
    followSelection();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);
    // A title click reaches titleClicked only in a sortable grid, and it carries the column's
    // alias for the sort.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (sortable_ && section >= 0 && section < model_->columns().size())
            emit titleClicked(section, model_->columns()[section].alias);
    });
}

void RecordGrid::setColumns(const QList<GridColumn> &columns)
{
    model_->setColumns(columns);
    // The designed widths, but never narrower than the title in the font in use.
    const QFontMetrics fm(horizontalHeader()->font());
    for (int c = 0; c < columns.size(); ++c) {
        // Example: a title 80 pixels wide needs 92, so a column designed 60 wide grows to 92 and
        // one designed 150 keeps 150. A designed width of 0 or less takes the header's default
        // section size.
        const int title = fm.horizontalAdvance(columns[c].title) + 12;
        const int width = columns[c].width > 0 ? columns[c].width : horizontalHeader()->defaultSectionSize();
        setColumnWidth(c, std::max(width, title));
    }
}

void RecordGrid::followSelection()
{
    // Must be redone after every setModel(), since each new model brings a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { selectionMoved(current); });
}

void RecordGrid::setColumnDelegate(const QString &alias, QAbstractItemDelegate *delegate)
{
    const int column = model_->columnOf(alias);
    if (column < 0)
        return;
    delegate->setParent(this);
    setItemDelegateForColumn(column, delegate);
}

void RecordGrid::setPresentation(QAbstractProxyModel *proxy)
{
    proxy->setParent(this);
    proxy->setSourceModel(model_);
    QItemSelectionModel *old = selectionModel();
    setModel(proxy);
    // setModel() leaves the old selection model alive, so it is deleted here and the new one is
    // connected again.
    delete old;
    followSelection();
    if (current_ >= 0) {
        const int row = current_;
        // current_ is cleared first, or setCurrentRow() would see the same row and skip selecting
        // it in the new model.
        current_ = -1;
        setCurrentRow(row);
    }
}

QString RecordGrid::cellText(int row, int column) const
{
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return {};
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    const auto *styled = qobject_cast<const QStyledItemDelegate *>(delegate);
    const QVariant value = index.data(Qt::DisplayRole);
    // Gives the text as the column's delegate shows it, so a formatting delegate's text is
    // measured rather than the raw value.
    return styled ? styled->displayText(value, locale()) : value.toString();
}

QString RecordGrid::cutOffText(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const QString text = cellText(index.row(), index.column());
    if (text.isEmpty())
        return {};
    QFont font = this->font();
    const QVariant cellFont = index.data(Qt::FontRole);
    if (cellFont.isValid())
        font = cellFont.value<QFont>().resolve(font);
    // The delegate leaves a margin on both sides of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Example: a cell 100 pixels wide with a margin of 3 leaves 94, so a text 120 pixels wide
    // counts as cut off. So does any text with a line break.
    const int room = visualRect(index).width() - 2 * margin;
    const bool cut = text.contains(QLatin1Char('\n')) || QFontMetrics(font).horizontalAdvance(text) > room;
    return cut ? text : QString();
}

bool RecordGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Only a cell whose text does not fit tells its whole text.
        auto *help = static_cast<QHelpEvent *>(event);
        const QString whole = cutOffText(indexAt(help->pos()));
        if (whole.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(whole), viewport(), visualRect(indexAt(help->pos())));
        // The event is always taken, so the view's own tool tip handling never runs. A cell whose
        // text fits hides any tip still showing.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void RecordGrid::open(const QString &sql)
{
    model_->open(sql);
    // Cleared so that setCurrentRow(0) always selects the first row and emits, even when row 0 was
    // current before.
    current_ = -1;
    setCurrentRow(0);
    // An empty result leaves setCurrentRow() without a signal, so listeners are told here that
    // there is no current record.
    if (isEmpty())
        emit currentRecordChanged();
}

void RecordGrid::close()
{
    model_->close();
    current_ = -1;
}

void RecordGrid::setCurrentRow(int row)
{
    if (isEmpty()) {
        current_ = -1;
        return;
    }
    // Example: with 5 rows, 10 becomes 4 and -3 becomes 0.
    row = std::clamp(row, 0, rowCount() - 1);
    if (row == current_)
        return;
    current_ = row;
    // moving_ keeps selectionMoved() from emitting for this same move, so each move emits exactly
    // once.
    moving_ = true;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
    moving_ = false;
    emit currentRecordChanged();
}

void RecordGrid::selectionMoved(const QModelIndex &current)
{
    // Handles moves the user makes through the view; moves made by setCurrentRow() have already
    // been counted.
    if (moving_ || !current.isValid() || current.row() == current_)
        return;
    current_ = current.row();
    emit currentRecordChanged();
}

bool RecordGrid::locate(const QString &field, const QVariant &value)
{
    const int row = model_->findRow(field, value);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void RecordGrid::setFocusShown(bool shown)
{
    focusShown_ = shown;
    paintSelection();
}

void RecordGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    paintSelection();
}

void RecordGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    paintSelection();
}

void RecordGrid::paintSelection()
{
    // Only the highlight changes: a grid may have a background of its own.
    const QPalette app = QApplication::palette(this);
    QPalette pal = palette();
    // The full highlight shows unless focus showing is on and the grid lacks focus.
    const bool full = !focusShown_ || hasFocus();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // The colours come from the application palette on every call, so repeated calls never
        // blend an already blended colour.
        QColor highlight = app.color(group, QPalette::Highlight);
        QColor text = app.color(group, QPalette::HighlightedText);
        if (!full) {
            // The highlight laid thinly over the cell's own background, the text as in the
            // other rows.
            const QColor base = pal.color(group, QPalette::Base);
            // A quarter highlight, three quarters base: a highlight of (0,120,215) over white
            // gives (191,221,245).
            highlight = QColor((highlight.red() + 3 * base.red()) / 4, (highlight.green() + 3 * base.green()) / 4,
                               (highlight.blue() + 3 * base.blue()) / 4);
            text = pal.color(group, QPalette::Text);
        }
        pal.setColor(group, QPalette::Highlight, highlight);
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(pal);
}

void RecordGrid::addNavigator(QToolBar *bar)
{
    struct Button {
        QStyle::StandardPixmap icon;
        const char *hint;
        void (RecordGrid::*move)();
    };
    const Button buttons[] = {
        {QStyle::SP_MediaSkipBackward, "Первая запись", &RecordGrid::first},
        {QStyle::SP_MediaSeekBackward, "Предыдущая запись", &RecordGrid::prior},
        {QStyle::SP_MediaSeekForward, "Следующая запись", &RecordGrid::next},
        {QStyle::SP_MediaSkipForward, "Последняя запись", &RecordGrid::last},
    };
    for (const Button &b : buttons) {
        QAction *a = bar->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.hint));
        a->setToolTip(QString::fromUtf8(b.hint));
        // Each button's object name is 'nav_' plus its hint, so a button can be found by name.
        a->setObjectName(QStringLiteral("nav_") + QString::fromUtf8(b.hint));
        auto move = b.move;
        // The member pointer is copied into the lambda, since the buttons array ends with this
        // function.
        connect(a, &QAction::triggered, this, [this, move] { (this->*move)(); });
    }
}

}  // namespace ui
