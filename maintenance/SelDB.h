#pragma once
// TFSelDB, "Выбор базы данных": shows the directory the alias Kolbex points at, lets the user
// choose another one and stores it in the alias. The change takes effect after a restart.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFSelDB : public QDialog {
    Q_OBJECT
public:
    explicit TFSelDB(QWidget *parent = nullptr);

    QComboBox *driverBox() const { return ComboBox1_; }
    QLineEdit *pathEdit() const { return Edit1_; }
    QPushButton *changeButton() const { return BitBtn3_; }
    QPushButton *applyButton() const { return BitBtn1_; }
    QPushButton *cancelButton() const { return BitBtn2_; }

    // "Изменить": the directory dialog; a chosen directory goes into the field.
    void BitBtn3Click();
    // "Применить": points the alias at the field's directory (offering to create an empty
    // knowledge base there when it holds none), says "Перезапустите программу", and closes
    // with the result true. Errors are shown and the dialog stays open.
    void BitBtn1Click();

signals:
    // The alias now points at the chosen directory; the program is to end.
    void applied();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    QComboBox *ComboBox1_;
    QLineEdit *Edit1_;
    QPushButton *BitBtn3_;
    QPushButton *BitBtn1_;
    QPushButton *BitBtn2_;
    bool shown_ = false;
};

namespace maintenance {
// Opens the database-location dialog modally; true when "Применить" pointed the alias at a
// directory, and the program is then to end.
bool SelectDatabase(QWidget *parent);
}  // namespace maintenance
