#pragma once
// TfPathInt, "Путь к Интернет-приложению": the file name and the directory of the Internet
// application and the address it is given; and its launch.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfPathInt : public QDialog {
    Q_OBJECT
public:
    explicit TfPathInt(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return Edit1_; }
    QLineEdit *pathEdit() const { return Edit2_; }
    QLineEdit *urlEdit() const { return Edit3_; }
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
    QLineEdit *Edit3_;
    QPushButton *BitBtn1_;
    QPushButton *BitBtn2_;
    bool shown_ = false;
};

namespace maintenance {
void ShowPathInt(QWidget *parent);
// Starts the Internet application with the address; a missing file or a failed start is said.
void LaunchInternet(QWidget *parent);
}  // namespace maintenance
