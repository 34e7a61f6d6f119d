#pragma once
// What the three test windows share: the report pane, the print and OK buttons under it, and
// the run of the test when the window is shown. The report grows in the pane while the test
// runs; a run that takes a while shows its progress and a button that stops it, and closing
// the window stops it too. Each window opens through its Show... function.

#include "ui/ReportDialog.h"
#include "verification/Checks.h"
#include "verification/Tests.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace verification {

class TestWindow : public ui::ReportDialog {
    Q_OBJECT
public:
    QPushButton *stopButton() const { return stopButton_; }
    QProgressBar *progressBar() const { return progress_; }

    // Runs the test into the pane; the window does it once, when it is first shown.
    void FormShow();
    bool running() const { return running_; }
    bool finished() const { return finished_; }
    const Outcome &outcome() const { return outcome_; }

    // Closing while the test runs stops it first; the window closes when the run has ended.
    void done(int result) override;

    // How long a run goes before its progress is shown (tests shorten it).
    void setProgressDelay(int milliseconds) { progressDelayMs_ = milliseconds; }
    // Called at every progress report, after the window has been brought up to date (tests
    // use it to look at a run, or to press the stop button, halfway).
    std::function<void(const Progress &)> onProgressForTests;

protected:
    TestWindow(QWidget *parent, Kind kind, qint64 taskId, const QString &printCaption);
    void showEvent(QShowEvent *event) override;
    // The choices made before the run (the completeness test asks for brief or detailed, and
    // takes its limit of combinations from the window).
    virtual bool brief() { return false; }
    virtual quint64 combinationLimit() const { return kDefaultCombinationLimit; }

    const qint64 taskId_;

private:
    bool progressed(const Progress &p);
    void flushLines();

    const Kind kind_;
    ui::ReportPane *pane_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *progressText_ = nullptr;

    QList<kb::ReportLine> pending_;
    QElapsedTimer clock_;
    qint64 lastRefreshMs_ = 0;
    int progressDelayMs_ = 400;
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
    bool stopAsked_ = false;
    int closeWith_ = -1;  // the result to close with once the run has ended, -1 none
    Outcome outcome_;
};

}  // namespace verification
