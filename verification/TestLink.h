#pragma once
// The connectivity test window "Тест связанности": the entities of the task that have no
// vertex in its network tables as they stand.

#include "verification/TestWindow.h"

namespace verification {

class TfTestLink : public TestWindow {
    Q_OBJECT
public:
    TfTestLink(QWidget *parent, qint64 taskId);
};

// Opens the connectivity test of a task, modally, centred on its parent (the main window).
void ShowTestLink(QWidget *parent, qint64 taskId);

}  // namespace verification
