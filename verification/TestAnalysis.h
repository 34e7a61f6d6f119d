#pragma once
// The analysis window "Анализ базы знаний": the anomalies of the task's rules, grouped by
// class (verification/Analysis.h).

#include "verification/TestWindow.h"

namespace verification {

class TfTestAnalysis : public TestWindow {
    Q_OBJECT
public:
    TfTestAnalysis(QWidget *parent, qint64 taskId);
};

// Opens the analysis of a task, modally, centred on its parent (the main window).
void ShowTestAnalysis(QWidget *parent, qint64 taskId);

}  // namespace verification
