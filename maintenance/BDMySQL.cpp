/*
 * A directory picker pairs a combo of drive roots from maintenance::driveRoots with a
 * directory-only QFileSystemModel tree rooted at the chosen drive. On the first show the dialog
 * centres itself and selects the working directory, switching the drive through driveOf. Because
 * the model fills rows in the background, its signals schedule keepSelectionInSight, which
 * re-scrolls to target_ until the selection moves elsewhere. "Новая" runs AddDirectory for the
 * selected directory and selects that directory again. ChooseDirectory returns the selection on
 * accept and an empty string otherwise.
 */
#include "maintenance/BDMySQL.h"

#include "maintenance/AddDir.h"
#include "maintenance/DialogFrame.h"
#include "maintenance/Location.h"
#include "ui/Guard.h"
#include "ui/Modal.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The drive a directory lies on: the longest root or mount point that holds it.
QString driveOf(const QStringList &roots, const QString &directory)
{
    const QString path = QDir::cleanPath(directory);
    QString best;
    for (const QString &root : roots) {
        // Testing against a prefix with a trailing slash stops "/home" from claiming "/homework".
        // A root that already ends with "/" is used unchanged.
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        // With roots "/" and "/home" and the path "/home/u/kb", both roots match, but "/home" is
        // longer and wins.
        if ((path == root || path.startsWith(prefix)) && root.size() > best.size())
            best = root;
    }
    // When no root holds the path, the first root is used; with no roots at all the result is
    // empty.
    return best.isEmpty() && !roots.isEmpty() ? roots.first() : best;
}

}  // namespace

TFBDMySQL::TFBDMySQL(QWidget *parent, const QString &driver) : QDialog(parent), driver_(driver)
{
    setObjectName(QStringLiteral("FBDMySQL"));
    setWindowTitle(QStringLiteral("Путь к базе данных"));
    auto *layout = new QVBoxLayout(this);
    DriveComboBox1_ = new QComboBox(this);
    DriveComboBox1_->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1_->addItems(maintenance::driveRoots());
    layout->addWidget(DriveComboBox1_);

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    DirectoryListBox1_ = new QTreeView(this);
    DirectoryListBox1_->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1_->setModel(model_);
    // Only the name column is kept; size, type and date are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        DirectoryListBox1_->hideColumn(column);
    DirectoryListBox1_->setHeaderHidden(true);
    DirectoryListBox1_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    DirectoryListBox1_->header()->setStretchLastSection(false);
    layout->addWidget(DirectoryListBox1_, 1);

    auto *row = new QHBoxLayout;
    BitBtn1_ = new QPushButton(QStringLiteral("Открыть"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setDefault(true);
    BitBtn3_ = new QPushButton(QStringLiteral("Новая"), this);
    BitBtn3_->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2_ = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(BitBtn1_);
    row->addWidget(BitBtn3_);
    row->addWidget(BitBtn2_);
    layout->addLayout(row);
    maintenance::fixDialogSize(this, QSize(260, 196));

    ui::connectGuarded(DriveComboBox1_, &QComboBox::activated, this, [this] { DriveComboBox1Change(); });
    connect(BitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
    ui::connectGuarded(BitBtn3_, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    // A double click or Enter on a directory opens it in the tree, as the keyboard expects.
    connect(DirectoryListBox1_, &QTreeView::activated, DirectoryListBox1_, &QTreeView::expand);
    // The file system is read and sorted in the background: rows arriving above the selected
    // directory push it down and out of sight, so it is scrolled to again once the rows have
    // settled.
    auto later = [this] {
        if (!target_.isEmpty() && !scrollPending_) {
            scrollPending_ = true;
            // A zero-delay timer runs after the current batch of model signals. Together with
            // scrollPending_, a burst of inserts leads to one scroll instead of one per signal.
            QTimer::singleShot(0, this, [this] { keepSelectionInSight(); });
        }
    };
    connect(model_, &QFileSystemModel::directoryLoaded, this, later);
    connect(model_, &QAbstractItemModel::rowsInserted, this, later);
    connect(model_, &QAbstractItemModel::layoutChanged, this, later);
}

void TFBDMySQL::keepSelectionInSight()
{
    scrollPending_ = false;
    if (target_.isEmpty())
        return;
    const QModelIndex current = DirectoryListBox1_->currentIndex();
    // The user has chosen another directory meanwhile: the view is theirs.
    if (!current.isValid() || model_->filePath(current) != target_) {
        target_.clear();
        return;
    }
    DirectoryListBox1_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void TFBDMySQL::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    maintenance::centreOnScreen(this);
    selectDirectory(QDir::currentPath());
    DirectoryListBox1_->setFocus();
}

void TFBDMySQL::showDrive(const QString &root)
{
    model_->setRootPath(root);
    DirectoryListBox1_->setRootIndex(model_->index(root));
}

void TFBDMySQL::selectDirectory(const QString &directory)
{
    QStringList roots;
    for (int i = 0; i < DriveComboBox1_->count(); ++i)
        roots << DriveComboBox1_->itemText(i);
    const QString drive = driveOf(roots, directory);
    // If the drive is empty or not listed, findText gives -1 and the combo shows no current item.
    DriveComboBox1_->setCurrentIndex(DriveComboBox1_->findText(drive));
    showDrive(drive);
    const QModelIndex index = model_->index(QDir::cleanPath(directory));
    // When the model has no index for the path, only the drive is shown and target_ keeps its
    // previous value.
    if (!index.isValid())
        return;
    DirectoryListBox1_->setCurrentIndex(index);
    DirectoryListBox1_->expand(index);
    DirectoryListBox1_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // The model's own form of the path is stored, so the comparison in keepSelectionInSight
    // matches exactly.
    target_ = model_->filePath(index);
}

QString TFBDMySQL::selectedDirectory() const
{
    const QModelIndex index = DirectoryListBox1_->currentIndex();
    if (index.isValid())
        return model_->filePath(index);
    // With nothing selected, the current drive's root is returned; the result is empty when the
    // combo is empty.
    return DriveComboBox1_->currentText();
}

void TFBDMySQL::DriveComboBox1Change()
{
    const QString drive = DriveComboBox1_->currentText();
    showDrive(drive);
    // The drive root itself becomes the selection. Because target_ is not updated here, the next
    // scheduled keepSelectionInSight finds a different selection and drops target_.
    DirectoryListBox1_->setCurrentIndex(model_->index(drive));
}

void TFBDMySQL::BitBtn3Click()
{
    const QString parent = selectedDirectory();
    maintenance::AddDirectory(this, parent);
    // The tree shows the new directory under the one still selected.
    selectDirectory(parent);
}

namespace maintenance {

QString ChooseDirectory(QWidget *parent, const QString &driver)
{
    TFBDMySQL form(parent, driver);
    // The selection is read before the stack-built dialog is destroyed on return.
    return ui::execModal(&form) == QDialog::Accepted ? form.selectedDirectory() : QString();
}

}  // namespace maintenance
