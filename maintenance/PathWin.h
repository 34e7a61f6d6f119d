#pragma once
// TfPathWin, "Путь к Windows-приложению": the file name and the directory of the Ormix
// program; and its launch.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfPathWin : public QDialog {
    Q_OBJECT
public:
    explicit TfPathWin(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return Edit1_; }
    QLineEdit *pathEdit() const { return Edit2_; }
    QPushButton *okButton() const { return BitBtn1_; }
    QPushButton *cancelButton() const { return BitBtn2_; }

    // OK: the fields become the program's values and are written to the settings file, also
    // when nothing was changed.
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *Edit1_;
    QLineEdit *Edit2_;
    QPushButton *BitBtn1_;
    QPushButton *BitBtn2_;
    bool shown_ = false;
};

namespace maintenance {
void ShowPathWin(QWidget *parent);
// Starts the Ormix program; a missing file or a failed start is said.
void LaunchOrmix(QWidget *parent);
}  // namespace maintenance
