#pragma once
// The function master: the built-in functions of numeric actions by category. A double-click
// or Enter on a function chooses it and closes the master; the caller inserts it into the
// action it is editing. The status line shows how the current function is written.

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;

class TfMasterFunc : public QDialog {
    Q_OBJECT
public:
    explicit TfMasterFunc(QWidget *parent = nullptr);

    QComboBox *categoryList() const { return category_; }
    QListWidget *functionList() const { return functions_; }
    QLabel *statusText() const { return status_; }
    // The function chosen, empty when the master was closed without a choice.
    QString chosen() const { return chosen_; }

    // Fills the function list for the selected category.
    void FuncList();
    // Chooses the function of a row and closes the master.
    void choose(int row);

private:
    void showStatus();

    QTabWidget *pages_;
    QComboBox *category_;
    QListWidget *functions_;
    QLabel *status_;
    QString chosen_;
};

class QLineEdit;

namespace editors {

// Opens the function master modally; returns the chosen function's name, empty when none.
QString ShowFunctionMaster(QWidget *parent);

// Inserts a function at the cursor of an action in the form the engine reads, "ДЕЛЕНИЕ(; )",
// and puts the cursor inside the parentheses, before the first argument.
void insertFunction(QLineEdit *action, const QString &name);

}  // namespace editors
