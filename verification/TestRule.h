#pragma once
// The completeness test window "Тест достаточности правил": asks for a brief or a detailed
// report and lists, per concluded entity and subtask, the combinations of condition values
// that no rule covers.

#include "verification/TestWindow.h"

namespace verification {

class TfTestRule : public TestWindow {
    Q_OBJECT
public:
    TfTestRule(QWidget *parent, int taskId);

protected:
    bool brief() override;
};

// Opens the completeness test of a task, modally, centred on the screen.
void ShowTestRule(QWidget *parent, int taskId);

}  // namespace verification
