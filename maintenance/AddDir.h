#pragma once
// TFAddDir, "Добавить директорию": creates a sub-directory of a given directory.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFAddDir : public QDialog {
    Q_OBJECT
public:
    TFAddDir(QWidget *parent, const QString &parentDirectory);

    QLineEdit *parentEdit() const { return Edit1_; }
    QLineEdit *nameEdit() const { return Edit2_; }
    QPushButton *okButton() const { return BitBtn1_; }
    QPushButton *cancelButton() const { return BitBtn2_; }

    // "OK": creates the directory, says whether it was created, and closes.
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString parentDirectory_;
    QLineEdit *Edit1_;
    QLineEdit *Edit2_;
    QPushButton *BitBtn1_;
    QPushButton *BitBtn2_;
    bool shown_ = false;
};

namespace maintenance {
// Opens the new-directory dialog modally for a parent directory.
void AddDirectory(QWidget *parent, const QString &parentDirectory);
}  // namespace maintenance
