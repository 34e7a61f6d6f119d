#pragma once
// Keeps the verdicts of the current task's cases up to date while the knowledge is edited.
// It looks at the knowledge stamp (which every change of a knowledge table advances, by any
// connection) a few times a second; when it moved, or the cases themselves changed, the
// task's cases run again on a thread of their own with a connection of their own, so the
// window never waits for them. An edit made while they run is followed by one more run.

#include "cases/Cases.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace cases {

class CaseWatcher : public QObject {
    Q_OBJECT
public:
    explicit CaseWatcher(QObject *parent = nullptr);
    ~CaseWatcher() override;

    // The task whose cases are watched (0: none); its cases run at once.
    void setTask(qint64 task);
    qint64 task() const { return task_; }
    // Runs the cases again now (after an edit the stamp does not show, or on request).
    void refresh();

    // The last finished run of the current task and its status-bar words ("Примеры: 37
    // совпадают, 2 отличаются"; empty when the task has no cases).
    const TaskRun &lastRun() const { return last_; }
    QString statusText() const { return status_; }
    bool running() const { return running_; }
    // How often the stamp is looked at, in milliseconds.
    void setInterval(int ms) { timer_.setInterval(ms); }

signals:
    // A run of the task's cases finished; lastRun() and statusText() hold it.
    void updated();

private:
    void poll();
    void start();
    void finished(qint64 task, const std::shared_ptr<TaskRun> &run, const QString &error);

    qint64 task_ = 0;
    qint64 stamp_ = -1;
    bool stampKnown_ = true;
    bool running_ = false;
    bool again_ = false;
    TaskRun last_;
    QString status_;
    QTimer timer_;
    // Runs that are still under way when the watcher goes hold this flag, not the watcher.
    std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace cases
