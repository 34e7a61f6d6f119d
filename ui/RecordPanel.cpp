#include "ui/RecordPanel.h"

#include "kb/Sql.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace ui {

namespace {

// Keeps a window from repainting while the lists in it are read again, so that the grids do
// not flicker through the re-reading.
class FrozenPaint {
public:
    explicit FrozenPaint(QWidget *w) : w_(w), was_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
    ~FrozenPaint() { w_->setUpdatesEnabled(was_); }
    FrozenPaint(const FrozenPaint &) = delete;
    FrozenPaint &operator=(const FrozenPaint &) = delete;

private:
    QWidget *w_;
    bool was_;
};

}  // namespace

QString deletionQuestion(const QString &what)
{
    return QStringLiteral("Вы уверены, что нужно удалить запись?\n") + what;
}

QString quotedText(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

RecordPanel::RecordPanel(QWidget *parent, Parts parts) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setIconSize(QSize(20, 20));
    grid_ = new RecordGrid(this);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    connect(grid_, &RecordGrid::currentRecordChanged, this, &RecordPanel::currentRecordChanged);
    connect(grid_, &RecordGrid::titleClicked, this, [this](int column, const QString &) {
        guarded(window(), [this, column] { sortBy(column); });
    });

    if (parts & Navigator) {
        grid_->addNavigator(toolBar_);
        tools_ << toolBar_->actions();
    }
    if (!(parts & Commands))
        return;
    if (parts & Navigator)
        toolBar_->addSeparator();
    tool(QStyle::SP_FileDialogNewFolder, QStringLiteral("Добавить запись"), &RecordPanel::addRecord)
        ->setObjectName(QStringLiteral("toolAdd"));
    tool(QStyle::SP_TrashIcon, QStringLiteral("Удалить запись"), &RecordPanel::deleteRecord)
        ->setObjectName(QStringLiteral("toolDelete"));
    tool(QStyle::SP_FileDialogDetailedView, QStringLiteral("Исправить запись"), &RecordPanel::changeRecord)
        ->setObjectName(QStringLiteral("toolChange"));

    auto menuItem = [this](void (RecordPanel::*cmd)()) {
        auto *a = new QAction(this);
        connectGuarded(a, &QAction::triggered, this, [this, cmd] { (this->*cmd)(); });
        grid_->addAction(a);
        return a;
    };
    menuAdd_ = menuItem(&RecordPanel::addRecord);
    menuDelete_ = menuItem(&RecordPanel::deleteRecord);
    menuChange_ = menuItem(&RecordPanel::changeRecord);
    setShortcuts(QKeySequence(Qt::CTRL | Qt::Key_I), QKeySequence(Qt::CTRL | Qt::Key_D),
                 QKeySequence(Qt::CTRL | Qt::Key_U));
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Enter or a double-click on a row changes the record.
    connectGuarded(grid_, &QAbstractItemView::activated, this, [this] { changeRecord(); });
}

QAction *RecordPanel::tool(int standardIcon, const QString &hint, void (RecordPanel::*cmd)())
{
    QAction *a = toolBar_->addAction(style()->standardIcon(QStyle::StandardPixmap(standardIcon)), hint);
    a->setToolTip(hint);
    connectGuarded(a, &QAction::triggered, this, [this, cmd] { (this->*cmd)(); });
    tools_ << a;
    return a;
}

QToolBar *RecordPanel::takeToolBar()
{
    layout()->removeWidget(toolBar_);
    return toolBar_;
}

void RecordPanel::setCaption(const QString &text)
{
    if (!caption_) {
        caption_ = new QLabel(this);
        caption_->setTextFormat(Qt::PlainText);
        caption_->setAlignment(Qt::AlignCenter);
        caption_->setFrameStyle(QFrame::Panel | QFrame::Raised);
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, caption_);
    }
    caption_->setText(text);
}

qint64 RecordPanel::oid() const
{
    return grid_->isEmpty() ? 0 : grid_->value(keyField_).toLongLong();
}

void RecordPanel::setColumns(const QList<GridColumn> &columns, bool sortable)
{
    grid_->setColumns(columns);
    grid_->setSortable(sortable);
}

void RecordPanel::setStatement(const QString &head, const QString &order, const QString &sortBy)
{
    setStatement([head] { return head; }, order, sortBy);
}

void RecordPanel::setStatement(std::function<QString()> head, const QString &order, const QString &sortBy)
{
    head_ = std::move(head);
    order_ = order;
    sortBy_ = sortBy;
}

void RecordPanel::setMenuCaptions(const QString &add, const QString &remove, const QString &change)
{
    if (!menuAdd_)
        return;
    menuAdd_->setText(add);
    menuDelete_->setText(remove);
    menuChange_->setText(change);
}

void RecordPanel::setShortcuts(const QKeySequence &add, const QKeySequence &remove, const QKeySequence &change)
{
    if (!menuAdd_)
        return;
    menuAdd_->setShortcut(add);
    menuDelete_->setShortcut(remove);
    menuChange_->setShortcut(change);
}

void RecordPanel::setToolHints(bool shown)
{
    // The hints are the buttons' texts as well; a button without a hint has no text.
    for (QAction *a : std::as_const(tools_)) {
        if (!a->property("hint").isValid())
            a->setProperty("hint", a->toolTip());
        const QString hint = shown ? a->property("hint").toString() : QString();
        a->setText(hint);
        a->setToolTip(hint);
    }
}

void RecordPanel::setRepositioning(Reposition afterAdd, Reposition afterChange, Reposition afterDelete)
{
    afterAdd_ = afterAdd;
    afterChange_ = afterChange;
    afterDelete_ = afterDelete;
}

void RecordPanel::setMaster(RecordPanel *master)
{
    master_ = master;
    // Two grids in one window: a key acts on the grid the user is in, never on the other one.
    setShortcutsFollowFocus(true);
    master->setShortcutsFollowFocus(true);
    connectGuarded(master->grid(), &RecordGrid::currentRecordChanged, this, [this] { followMaster(); });
}

void RecordPanel::setMasterRefresh(bool afterAdd, bool afterChange, bool afterDelete)
{
    masterAfterAdd_ = afterAdd;
    masterAfterChange_ = afterChange;
    masterAfterDelete_ = afterDelete;
}

void RecordPanel::setShortcutsFollowFocus(bool follow)
{
    // The menu items belong to the grid: with the narrower context their keys work while the
    // grid or one of its parts (the cells, the titles) has the focus.
    const Qt::ShortcutContext context = follow ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut;
    for (QAction *a : {menuAdd_, menuDelete_, menuChange_})
        if (a)
            a->setShortcutContext(context);
    grid_->setFocusShown(follow);
}

bool RecordPanel::masterHasRecord() const { return !master_ || !master_->grid()->isEmpty(); }

void RecordPanel::followMaster()
{
    // Another master record: its details in their default order, under plain titles.
    sortAlias_.clear();
    grid_->records()->setHighlightedColumn(-1);
    open();
}

QString RecordPanel::listSql() const
{
    if (!head_)
        return {};
    if (sortAlias_.isEmpty())
        return head_() + order_;
    // Names and values are ordered as a Russian reader expects (kb/Dialect). A server takes a
    // collation only on a column, never on a name the select list gives, so the list is read
    // as one table whose columns those names are.
    if (sortAlias_.endsWith(QLatin1String("NAME"), Qt::CaseInsensitive) ||
        sortAlias_.endsWith(QLatin1String("MEAN"), Qt::CaseInsensitive)) {
        // The sort prefix ends with ORDER BY (a list form keeps its whole statement there).
        static const QRegularExpression orderBy(QStringLiteral("\\s*ORDER\\s+BY\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        QString select = head_() + sortBy_;
        select.remove(orderBy);
        return QStringLiteral("SELECT * FROM (") + select + QStringLiteral(") Q ORDER BY ") + sortAlias_ +
               QStringLiteral(" COLLATE RUSSIAN");
    }
    return head_() + sortBy_ + sortAlias_;
}

void RecordPanel::open()
{
    sortAlias_.clear();
    reopen();
}

void RecordPanel::reopen()
{
    if (!masterHasRecord()) {
        close();
        emit currentRecordChanged();
        return;
    }
    grid_->open(listSql());
}

bool RecordPanel::reopenOn(qint64 oid)
{
    reopen();
    return !grid_->isEmpty() && grid_->locate(keyField_, oid);
}

void RecordPanel::close() { grid_->close(); }

void RecordPanel::sortBy(int column)
{
    const QList<GridColumn> &columns = grid_->records()->columns();
    if (column < 0 || column >= columns.size() || !masterHasRecord() || !grid_->records()->isOpen())
        return;
    grid_->records()->setHighlightedColumn(column);
    sortAlias_ = columns[column].alias;
    grid_->open(listSql());
}

QSet<qint64> RecordPanel::listedKeys() const
{
    QSet<qint64> keys;
    const RecordModel *records = grid_->records();
    if (!records->isOpen())
        return keys;
    for (int row = 0; row < records->rowCount(); ++row)
        keys.insert(records->field(row, keyField_).toLongLong());
    return keys;
}

void RecordPanel::reread(bool viaMaster, qint64 masterOid)
{
    if (master_ && viaMaster)
        master_->reopenOn(masterOid);  // which reads this list again in its default order
    else
        reopen();
}

void RecordPanel::place(qint64 key, Reposition fallback, int row)
{
    if (key != 0 && !grid_->isEmpty() && grid_->locate(keyField_, key))
        return;
    switch (fallback) {
    case Reposition::First:
    case Reposition::SameOid:  // the record is gone: the first, where the reading left the list
        break;
    case Reposition::Remembered:
        grid_->setCurrentRow(row);
        break;
    case Reposition::Last:
        grid_->last();
        break;
    }
}

void RecordPanel::addRecord()
{
    if (!masterHasRecord() || !editor_ || (ready_ && !ready_()))
        return;
    const qint64 masterOid = master_ ? master_->oid() : 0;
    const qint64 id = oid();
    const int row = grid_->currentRow();
    const QSet<qint64> before = listedKeys();
    editor_(records::EditMode::Adding, 0);
    {
        FrozenPaint frozen(window());
        reread(masterAfterAdd_, masterOid);
        // The edit form does not say what it added: the added record is the key that was not
        // listed before (the newest, should another user have added one meanwhile). None:
        // the form was cancelled or refused, and the list stays on the record it was on.
        qint64 added = 0;
        const bool sameMaster = !master_ || master_->oid() == masterOid;  // else other records
        for (qint64 key : listedKeys())
            if (sameMaster && !before.contains(key))
                added = std::max(added, key);
        place(added != 0 ? added : id, afterAdd_, row);
    }
    emit commandRan(Command::Add);
}

void RecordPanel::changeRecord()
{
    if (grid_->isEmpty() || !editor_ || (ready_ && !ready_()))
        return;
    const qint64 masterOid = master_ ? master_->oid() : 0;
    const qint64 id = oid();
    const int row = grid_->currentRow();
    editor_(records::EditMode::Changing, id);
    {
        FrozenPaint frozen(window());
        reread(masterAfterChange_, masterOid);
        // The changed record, wherever a new name or number has put it in the order.
        place(id, afterChange_, row);
    }
    emit commandRan(Command::Change);
}

Deletion Deletion::of(std::function<QString()> question, const records::Removal &removal)
{
    Deletion d{std::move(question), removal.checks, removal.statements, {}, removal.operation};
    if (!removal.failedMessage.isEmpty())
        d.failedMessage = [text = removal.failedMessage] { return text; };
    return d;
}

records::Removal Deletion::removal() const
{
    return {checks, statements, failedMessage ? failedMessage() : QString(), operation};
}

bool runDeletion(QWidget *parent, const records::Removal &removal, qint64 id)
{
    Prompts &prompts = Prompts::instance();
    const QString refusal = records::deletionRefusal(removal, id);
    if (!refusal.isEmpty()) {
        prompts.warning(parent, refusal);
        return false;
    }
    try {
        records::removeRecord(removal, id);
    } catch (const kb::DbError &) {
        if (removal.failedMessage.isEmpty())
            throw;
        prompts.error(parent, removal.failedMessage);
        return false;
    }
    return true;
}

void RecordPanel::deleteRecord()
{
    if (grid_->isEmpty())
        return;
    Prompts &prompts = Prompts::instance();
    const QString question =
        deletion_.question ? deletion_.question() : QStringLiteral("Вы уверены, что нужно удалить запись?");
    if (!prompts.ask(window(), question))
        return;
    const qint64 masterOid = master_ ? master_->oid() : 0;
    const qint64 id = oid();
    const int row = grid_->currentRow();
    // The work queries of the checks leave the list on its current record.
    if (!runDeletion(window(), deletion_.removal(), id))
        return;
    {
        FrozenPaint frozen(window());
        reread(masterAfterDelete_, masterOid);
        place(0, afterDelete_, row);
    }
    emit commandRan(Command::Delete);
}

}  // namespace ui
