#pragma once
// The results window "Отчет по диалогу": the values found for the task's goal at or above the
// task's threshold and the course of the last consultation, step by step as the engine
// explains it. "Почему не …?" explains a value of the goal that is not among the results.
// Modal; its size is kept in the settings section "Task".

#include "ui/ReportDialog.h"

#include <QStringList>

class QPushButton;

namespace kb {
class Report;
}

class TfResult : public ui::ReportDialog {
    Q_OBJECT
public:
    explicit TfResult(QWidget *parent = nullptr);

    // Fills the pane with the results of a sitting of a task (the engine explains the steps).
    void FormShow(qint64 task, qint64 goal, qint64 sitting, const QStringList &steps);
    void setReport(const kb::Report &report);

    // "Печать" prints the pane under the title "Результаты диалога" (BitBtnPrintClick).

    // OK lets go of the report's lines before the window closes.
    void accept() override;
    QPushButton *saveCaseButton() const { return saveCaseButton_; }
    QPushButton *whyNotButton() const { return whyNotButton_; }
    // "Сохранить как пример": the sitting's answers and results become a case of its task.
    void saveAsCase();
    // "Почему не …?" about a value of the sitting's goal.
    void WhyNotClick();

private:
    QPushButton *saveCaseButton_ = nullptr;
    QPushButton *whyNotButton_ = nullptr;
    qint64 sitting_ = 0;
};

// Opens the results window for a sitting and waits until it is closed.
void ShowResults(QWidget *parent, qint64 task, qint64 goal, qint64 sitting, const QStringList &steps);
