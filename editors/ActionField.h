#pragma once
// The action of a numeric conclusion or condition: the text field and the small button "F"
// beside it, which opens the function master and inserts the chosen function at the cursor.
// Before saving, the editor asks check(): the text is read with the engine's own parser, so
// that what the engine cannot compute is said while the rule is being written.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace editors {

class ActionField : public QWidget {
    Q_OBJECT
public:
    explicit ActionField(QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    QToolButton *functionButton() const { return button_; }
    QString text() const;
    void setText(const QString &text);

    // The "F" button: the function master, then the chosen function at the cursor.
    void openMaster();

    // True when the engine can read the action, or when the user chose to save it anyway;
    // false keeps the form open with the cursor at the fault. References must name numeric
    // entities of the task.
    bool check(int taskId);

private:
    QLineEdit *edit_;
    QToolButton *button_;
};

}  // namespace editors
