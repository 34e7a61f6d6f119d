#pragma once
// The completeness test window "Тест достаточности правил": asks for a brief or a detailed
// report and lists, per concluded entity and subtask, the combinations of condition values
// that no rule covers. Its limit of combinations per entity and subtask is a setting of the
// program, changed in the window and kept for the next runs.

#include "verification/TestWindow.h"

class QSpinBox;

namespace verification {

class TfTestRule : public TestWindow {
    Q_OBJECT
public:
    TfTestRule(QWidget *parent, qint64 taskId);

    QSpinBox *limitBox() const { return limitBox_; }

    // A limit typed and not yet confirmed is kept too.
    void done(int result) override;

protected:
    bool brief() override;
    quint64 combinationLimit() const override;

private:
    void saveLimit();

    QSpinBox *limitBox_ = nullptr;
};

// Opens the completeness test of a task, modally, centred on the screen.
void ShowTestRule(QWidget *parent, qint64 taskId);

}  // namespace verification
