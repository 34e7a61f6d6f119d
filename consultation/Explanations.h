#pragma once
// The windows of the explanations (engine/Explanation), read-only and modal:
//
// "Почему?": why the question shown is asked. It opens on the rule that needs the answer;
// its own "Почему?" goes one step further up the chain each time, until the goal and the
// subtask, as the classic systems answered WHY asked again.
//
// "Почему не …?": why an entity of a consultation did not get a value, or got it below the
// task's threshold. A list of the entity's values (with what the consultation gave each) on
// top, the explanation of the value chosen under it. The results window opens it for the
// goal, the entity view for its entity.

#include "engine/Explanation.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QPushButton;

namespace ui {
class ReportPane;
}

namespace consultation {

class TfWhy : public QDialog {
    Q_OBJECT
public:
    // steps: the chain's steps (engine::Explanation::why), the first shown at once.
    TfWhy(QWidget *parent, std::vector<QStringList> steps);

    ui::ReportPane *pane() const { return pane_; }
    QPushButton *whyButton() const { return why_; }
    QPushButton *okButton() const { return ok_; }
    // Shows the next step; false when all are shown.
    bool showNext();

private:
    std::vector<QStringList> steps_;
    size_t shown_ = 0;
    ui::ReportPane *pane_ = nullptr;
    QPushButton *why_ = nullptr;
    QPushButton *ok_ = nullptr;
};

// Opens "Почему?" for the question on an entity in a sitting and waits until it is closed.
void ShowWhy(QWidget *parent, qint64 sitting, qint64 factId);

class TfWhyNot : public QDialog {
    Q_OBJECT
public:
    // The explanation is of the sitting's own run; the entity is one of its task.
    TfWhyNot(QWidget *parent, engine::Explanation explanation, qint64 factId);

    QComboBox *valueBox() const { return values_; }
    ui::ReportPane *pane() const { return pane_; }
    QPushButton *okButton() const { return ok_; }

    // Explains the value chosen in the list (or the number typed for a numeric entity).
    void explainChosen();

private:
    engine::Explanation explanation_;
    qint64 factId_ = 0;
    bool numeric_ = false;
    QComboBox *values_ = nullptr;
    ui::ReportPane *pane_ = nullptr;
    QPushButton *ok_ = nullptr;
};

// Opens "Почему не …?" for an entity of a sitting and waits until it is closed. Says so,
// without a window, when there has been no consultation yet.
void ShowWhyNot(QWidget *parent, qint64 sitting, qint64 factId);

}  // namespace consultation
