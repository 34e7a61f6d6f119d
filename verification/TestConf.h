#pragma once
// The consistency test window "Тест непротиворечивости правил": per entity, the pairs of its
// rules whose conditions are nested.

#include "verification/TestWindow.h"

namespace verification {

class TfTestConf : public TestWindow {
    Q_OBJECT
public:
    TfTestConf(QWidget *parent, qint64 taskId);
};

// Opens the consistency test of a task, modally, centred on the screen.
void ShowTestConf(QWidget *parent, qint64 taskId);

}  // namespace verification
