/*
 * Drives background runs of the current task's cases. A timer polling the knowledge stamp,
 * CaseEvents signals for the current task and explicit refresh() calls all lead to start(), which
 * hands runTask() to the global thread pool on a cloned connection. Only one run is under way at a
 * time: requests made meanwhile set again_, and finished() then starts one more run instead of
 * emitting updated(). The shared alive_ flag and a QPointer keep a late result from reaching a
 * destroyed watcher.
 */
#include "cases/CaseWatcher.h"

#include "kb/Dialect.h"
#include "kb/Schema.h"
#include "kb/Sql.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

namespace cases {

namespace {

// The stamp of the knowledge tables; -1 when the base has none and cannot be given one (a
// base open for reading).
qint64 readStamp(bool *known)
{
    QSqlDatabase db = kb::defaultDb();
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    // When known is false, an earlier attempt to create the stamp table failed, so nothing more is
    // tried. A failed select creates the table and reads once more.
    if (!*known || !q.exec(QStringLiteral("SELECT STAMP FROM TKnowledgeStamp WHERE ID=1"))) {
        // The failed query is finished before the same QSqlQuery is reused.
        q.finish();
        if (!*known)
            return -1;
        try {
            kb::createKnowledgeStamp(db);
        } catch (const kb::DbError &) {
            *known = false;
            return -1;
        }
        if (!q.exec(QStringLiteral("SELECT STAMP FROM TKnowledgeStamp WHERE ID=1")))
            return -1;
    }
    // An empty table also yields -1, the same value as an unknown stamp.
    return q.next() ? kb::wholeNumber(q.value(0)) : -1;
}

}  // namespace

CaseWatcher::CaseWatcher(QObject *parent) : QObject(parent), alive_(std::make_shared<std::atomic<bool>>(true))
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &CaseWatcher::poll);
    connect(&CaseEvents::instance(), &CaseEvents::changed, this, [this](qint64 task) {
        if (task == task_)
            refresh();
    });
}

CaseWatcher::~CaseWatcher() { *alive_ = false; }

void CaseWatcher::setTask(qint64 task)
{
    task_ = task;
    // The previous task's results are dropped at once, so its verdicts are never shown for the new
    // task.
    last_ = TaskRun();
    status_.clear();
    // Each new task gets a fresh chance to read or create the stamp.
    stampKnown_ = true;
    // Read before the timer starts, so the first poll compares against the current stamp and does
    // not start a second run right after the one refresh() starts.
    stamp_ = readStamp(&stampKnown_);
    if (task_)
        timer_.start();
    else
        timer_.stop();
    refresh();
}

void CaseWatcher::refresh()
{
    // With no task, updated() is emitted at once so listeners clear their display, and no run
    // starts.
    if (!task_) {
        emit updated();
        return;
    }
    if (running_) {
        again_ = true;
        return;
    }
    start();
}

void CaseWatcher::poll()
{
    // Once the stamp proved unreadable, polling does nothing until setTask() resets stampKnown_;
    // refresh() and CaseEvents still start runs.
    if (!task_ || !stampKnown_)
        return;
    const qint64 stamp = readStamp(&stampKnown_);
    if (stamp == stamp_)
        return;
    stamp_ = stamp;
    refresh();
}

void CaseWatcher::start()
{
    running_ = true;
    again_ = false;
    // Everything the worker needs is copied into the lambda, which never touches this, because the
    // watcher may be destroyed before the worker ends.
    const qint64 task = task_;
    const QString source = kb::defaultDb().connectionName();
    const bool server = kb::isPostgres(kb::defaultDb());
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    QPointer<CaseWatcher> self(this);
    QThreadPool::globalInstance()->start([task, source, server, alive, self] {
        auto run = std::make_shared<TaskRun>();
        QString error;
        // Connection names must be unique in the program; the pool thread's id keeps them apart
        // between concurrent workers.
        const QString name = QStringLiteral("zelmora-cases-%1").arg(quintptr(QThread::currentThreadId()));
        {
            // A connection of this thread's own, to the same knowledge base.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            if (!db.open()) {
                error = kb::errorText(db.lastError());
            } else {
                try {
                    // A server connection is switched to UTF-8; any other base gets
                    // kb::addRussianOrder before the cases are read.
                    if (server)
                        kb::execSql(db, QStringLiteral("SET client_encoding TO 'UTF8'"));
                    else
                        kb::addRussianOrder(db);
                    *run = runTask(db, task);
                } catch (const kb::DbError &e) {
                    error = e.text();
                } catch (const std::exception &e) {
                    error = QString::fromUtf8(e.what());
                }
                db.close();
            }
        }
        // removeDatabase runs only after db has left the inner block, so no handle to the
        // connection is still alive.
        QSqlDatabase::removeDatabase(name);
        // When the watcher is gone the result is dropped without queueing anything.
        if (!*alive)
            return;
        // The result returns to the watcher's thread by a queued call; the QPointer check there
        // covers a watcher destroyed after alive was read.
        QMetaObject::invokeMethod(
            self,
            [self, task, run, error] {
                if (self)
                    self->finished(task, run, error);
            },
            Qt::QueuedConnection);
    });
}

void CaseWatcher::finished(qint64 task, const std::shared_ptr<TaskRun> &run, const QString &error)
{
    running_ = false;
    // A result for a task that is no longer current is discarded.
    if (task == task_) {
        if (error.isEmpty()) {
            last_ = std::move(*run);
            status_ = cases::statusText(last_.count(Verdict::Same), last_.count(Verdict::Different),
                                        last_.count(Verdict::Failed));
        } else {
            // The cases could not be read (a base made before them, open for reading): the
            // status bar says nothing of them rather than something wrong.
            last_ = TaskRun();
            status_.clear();
        }
    }
    // A result for an old task, or an edit made during the run, starts one more run; updated() is
    // emitted only after a current-task run with nothing pending.
    if (task_ && (again_ || task != task_))
        start();
    else
        emit updated();
}

}  // namespace cases
