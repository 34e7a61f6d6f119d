#pragma once
// TfPackFile, "Упаковка таблиц": packs the work tables, or every table with "Включая базу
// знаний", one table after the other with a progress bar.

#include <QDialog>

class QCheckBox;
class QProgressBar;
class QPushButton;

class TfPackFile : public QDialog {
    Q_OBJECT
public:
    explicit TfPackFile(QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return CheckBox1_; }
    QProgressBar *progressBar() const { return ProgressBar1_; }
    QPushButton *packButton() const { return BitBtn1_; }
    QPushButton *exitButton() const { return BitBtn2_; }

    // "Упаковать": packs the tables in their order, then says "Упаковка завершена". A table
    // that cannot be packed stops the run with the database's own error (thrown).
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void CheckBox1Click();

    QCheckBox *CheckBox1_;
    QProgressBar *ProgressBar1_;
    QPushButton *BitBtn1_;
    QPushButton *BitBtn2_;
};

namespace maintenance {
// Opens the packing dialog modally.
void ShowPackFile(QWidget *parent);
}  // namespace maintenance
