#pragma once
// The window "Примеры": the current task's cases with the verdict of their last run (the
// same, different, not run); for the chosen case its expected and actual results side by
// side, certainty by certainty, and the course of the actual run. "Проверить все" runs them
// again, "Принять результат" makes the actual results the expected ones, "Изменить…" edits a
// case's answers and expectations by hand, "Открыть как консультацию" hands the case to the
// main window, which replays its answers in the dialogue. Also the dialogs for naming a case
// and for saving a finished consultation as one.

#include "cases/Cases.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace cases {

class CasesWindow : public QDialog {
    Q_OBJECT
public:
    // The result of exec when a case is to be opened as a consultation (caseToOpen()).
    static constexpr int OpenCase = 2;

    CasesWindow(qint64 task, const QString &taskName, QWidget *parent = nullptr);

    // Runs every case of the task again and shows the verdicts.
    void checkAll();
    // Makes a case the chosen one (by its row in the list).
    void choose(int row);
    void acceptActual();
    void editCase();
    void deleteCase();
    void openAsConsultation();

    const std::optional<Case> &caseToOpen() const { return toOpen_; }
    const TaskRun &run() const { return run_; }

    QTableWidget *list() const { return list_; }
    QTableWidget *comparison() const { return compare_; }
    QPlainTextEdit *course() const { return course_; }
    QLabel *reason() const { return reason_; }
    QPushButton *checkAllButton() const { return checkAll_; }
    QPushButton *acceptButton() const { return accept_; }
    QPushButton *openButton() const { return open_; }
    QPushButton *editButton() const { return edit_; }

private:
    void fillList();
    void showCase();
    int current() const;

    qint64 task_ = 0;
    std::optional<engine::Knowledge> knowledge_;
    TaskRun run_;
    std::optional<Case> toOpen_;

    QTableWidget *list_ = nullptr;
    QLabel *reason_ = nullptr;
    QTableWidget *compare_ = nullptr;
    QPlainTextEdit *course_ = nullptr;
    QPushButton *checkAll_ = nullptr;
    QPushButton *accept_ = nullptr;
    QPushButton *open_ = nullptr;
    QPushButton *edit_ = nullptr;
    QPushButton *delete_ = nullptr;
};

// Editing a case by hand: its name, its answers in the form of an answers file, its expected
// results as "value ; certainty" lines (none: "no result"). OK checks them against the task
// and keeps the window open with the reason when they do not fit.
class CaseEditDialog : public QDialog {
    Q_OBJECT
public:
    CaseEditDialog(const engine::Knowledge &k, const Case &c, QWidget *parent = nullptr);
    // The edited case, checked; set when the dialog was accepted.
    const Case &edited() const { return edited_; }

    QLineEdit *nameEdit() const { return name_; }
    QPlainTextEdit *answersEdit() const { return answers_; }
    QPlainTextEdit *expectedEdit() const { return expected_; }
    QLabel *errorLabel() const { return error_; }
    void tryAccept();

private:
    const engine::Knowledge &k_;
    Case edited_;
    QLineEdit *name_ = nullptr;
    QPlainTextEdit *answers_ = nullptr;
    QPlainTextEdit *expected_ = nullptr;
    QLabel *error_ = nullptr;
};

// Asks for the name of a new case ("Сохранить как пример"); nothing when cancelled.
std::optional<QString> askCaseName(QWidget *parent, const QString &proposed);

// "Сохранить как пример": the answers and results of a finished sitting become a case of its
// task, under a name the user gives. Returns true when a case was saved.
bool saveSittingAsCase(QWidget *parent, qint64 sitting);

}  // namespace cases
