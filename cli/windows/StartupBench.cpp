// bench startup: the workbench's main window from its creation until it is on screen, and
// until the current task's network is drawn in it, on the offscreen platform.

#include "cli/Bench.h"
#include "cli/Cli.h"
#include "cli/WindowBenches.h"

#include "app/MainMenu.h"
#include "dbengine/Settings.h"
#include "kb/Sql.h"
#include "network/NetworkView.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QScreen>

namespace {

// Notes the first paint of any widget of one window.
class FirstPaint : public QObject {
public:
    // The filter keeps a reference to the stopwatch, which must outlive it; in benchStartup both
    // live in the same loop iteration, with the watch made first.
    FirstPaint(QWidget *window, const cli::Stopwatch &watch) : window_(window), watch_(watch) {}
    bool painted() const { return painted_; }
    double wallMs() const { return wall_; }
    double cpuMs() const { return cpu_; }

protected:
    // Installed on the application, the filter sees every object's events. It counts only the
    // first Paint event of a widget whose top-level window is the one watched, and takes both
    // times from the watch then. Returning false passes every event on, so the window paints as it
    // would unwatched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            painted_ = true;
            wall_ = watch_.wallMs();
            cpu_ = watch_.cpuMs();
        }
        return false;
    }

private:
    QWidget *window_;
    const cli::Stopwatch &watch_;
    bool painted_ = false;
    double wall_ = 0, cpu_ = 0;
};

int benchStartup(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.runsOption(3);
    const bool keep = c.flag(QStringLiteral("--keep"));
    c.openKnowledgeBase();
    const QString t = QString::number(task);
    if (kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TTASK WHERE TASK_ID=") + t) == 0)
        throw cli::UsageError(QStringLiteral("Задача № %1 не найдена").arg(task), 1);
    // The window starts on the task it remembers.
    if (!dbengine::writeSetting(QStringLiteral("Main"), QStringLiteral("Task"), t))
        throw cli::UsageError(QStringLiteral("Не удалось запомнить задачу № %1 в файле настроек «%2»").arg(task).arg(dbengine::settingsFile()), 1);
    // Whatever the window would say is noted, never waited for.
    ui::ScriptedPrompts prompts;

    // 600000 ms is ten minutes. Both waits stop there: if no paint arrives, the "on screen" time
    // stays 0, and a network still not drawn ends the bench with an error.
    constexpr double kLimitMs = 600000;
    QList<double> shown, shownCpu, drawn, drawnCpu;
    qsizetype vertices = 0;
    for (int i = 0; i < runs; ++i) {
        if (!keep) {
            // The network must first be built, as on a base whose network is not there yet.
            kb::Transaction tx;
            // The two deletes are committed together, so the next window never finds only one of
            // the task's tables emptied.
            kb::execSql(QStringLiteral("DELETE FROM TVER WHERE TASK_ID=") + t);
            kb::execSql(QStringLiteral("DELETE FROM TREB WHERE TASK_ID=") + t);
            tx.commit();
        }
        cli::Stopwatch watch;
        TForm1 window;
        FirstPaint first(&window, watch);
        // The filter is installed before showMaximized, so the window's first paint cannot pass
        // unseen.
        qApp->installEventFilter(&first);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        while (!first.painted() && watch.wallMs() < kLimitMs)
            QApplication::processEvents();
        // The filter is removed before `first` goes out of scope at the end of the iteration.
        qApp->removeEventFilter(&first);
        const network::NetworkSurface *surface = window.paintBox();
        // The network counts as drawn only when it has vertices and the surface's drawn list has
        // exactly as many entries. A task with no vertices therefore waits out the limit and then
        // fails.
        auto networkDrawn = [&] {
            const qsizetype n = surface->network().vertices.size();
            return n > 0 && surface->drawn().size() == n;
        };
        while (!networkDrawn() && watch.wallMs() < kLimitMs)
            QApplication::processEvents();
        drawn << watch.wallMs();
        drawnCpu << watch.cpuMs();
        shown << first.wallMs();
        shownCpu << first.cpuMs();
        // The count is overwritten on each run, so the summary shows the last run's vertices.
        vertices = surface->network().vertices.size();
        if (!networkDrawn())
            throw cli::UsageError(QStringLiteral("Сеть вывода задачи № %1 не нарисована").arg(task), 1);
    }
    c.out << "task " << task << ": " << vertices << " vertices; "
          << (keep ? "the network was there" : "the network was built at every start") << "\n";
    cli::printTimings(c.out, QStringLiteral("window on screen"), shown, shownCpu);
    cli::printTimings(c.out, QStringLiteral("network drawn"), drawn, drawnCpu);
    // One ScriptedPrompts serves every run, so the texts of all runs are printed together here.
    for (const QString &text : prompts.texts())
        c.out << "the window said: " << text << "\n";
    return 0;
}

ZELMORA_CLI_BENCH("startup", cli::windowBench::kStartupSynopsis, cli::windowBench::kStartupDescription, benchStartup);

}  // namespace
