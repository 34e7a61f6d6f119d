#pragma once
// TFBDMySQL, "Путь к базе данных": a drive selector (the file system's roots and mount
// points) and the directory tree of the chosen drive, starting at the current working
// directory. "Открыть" returns the selected directory, "Отмена" nothing.

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

class TFBDMySQL : public QDialog {
    Q_OBJECT
public:
    TFBDMySQL(QWidget *parent, const QString &driver);

    QComboBox *driveBox() const { return DriveComboBox1_; }
    QTreeView *directoryTree() const { return DirectoryListBox1_; }
    QPushButton *openButton() const { return BitBtn1_; }
    QPushButton *newButton() const { return BitBtn3_; }
    QPushButton *cancelButton() const { return BitBtn2_; }
    // The driver the directory is chosen for ("Paradox": a directory of table files).
    QString driver() const { return driver_; }

    // The directory selected in the tree (the drive's root when none is).
    QString selectedDirectory() const;
    // Selects a directory in the tree, changing the drive when it lies on another one.
    void selectDirectory(const QString &directory);

    // "Новая": a new sub-directory of the selected one.
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DriveComboBox1Change();
    void showDrive(const QString &root);
    void keepSelectionInSight();

    QString driver_;
    QComboBox *DriveComboBox1_;
    QTreeView *DirectoryListBox1_;
    QFileSystemModel *model_;
    QPushButton *BitBtn1_;
    QPushButton *BitBtn3_;
    QPushButton *BitBtn2_;
    bool shown_ = false;
    // The directory last selected by the program, kept in sight while the directories above
    // it are still being read.
    QString target_;
    bool scrollPending_ = false;
};

namespace maintenance {
// Opens the directory dialog for a driver name; the chosen directory, empty when cancelled.
QString ChooseDirectory(QWidget *parent, const QString &driver);
}  // namespace maintenance
