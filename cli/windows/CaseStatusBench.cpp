// bench case-status: in the workbench's main window (offscreen), the time from an edit's save
// (a rule's certainty changed by one statement, as the rule form saves it) until the status
// bar has the verdicts of the task's cases run again on the edited knowledge.

#include "cli/Bench.h"
#include "cli/Cli.h"
#include "cli/WindowBenches.h"

#include "app/MainMenu.h"
#include "cases/CaseWatcher.h"
#include "kb/Sql.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace {

// Processes events until the watcher reports a finished run (or a minute passes).
bool waitForUpdate(cases::CaseWatcher *watcher)
{
    QEventLoop loop;
    bool done = false;
    const auto connection = QObject::connect(watcher, &cases::CaseWatcher::updated, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return done;
}

int benchCaseStatus(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.runsOption(5);
    c.openKnowledgeBase();
    const QString t = QString::number(task);
    const qint64 rule = kb::scalarInteger(QStringLiteral("SELECT MIN(RULE_ID) FROM TRULE WHERE TASK_ID=") + t);
    if (!rule)
        throw cli::UsageError(QStringLiteral("В задаче № %1 нет правил").arg(task), 1);
    const qint64 trust = kb::scalarInteger(QStringLiteral("SELECT TRUST FROM TRULE WHERE RULE_ID=%1").arg(rule));
    ui::ScriptedPrompts prompts;
    TForm1 window;
    window.show();
    QApplication::processEvents();
    window.selectTaskById(int(task), QString());
    if (!waitForUpdate(window.caseWatcher()))
        throw cli::UsageError(QStringLiteral("Примеры задачи № %1 не выполнены за минуту").arg(task), 1);
    c.out << "before: " << window.casesStatus()->text() << "\n";
    QList<double> wall;
    for (int run = 0; run < runs; ++run) {
        // Each edit changes the certainty; the last one puts it back.
        const qint64 value = run % 2 == 0 ? (trust > 1 ? trust - 1 : trust + 1) : trust;
        cli::Stopwatch watch;
        kb::execSql(QStringLiteral("UPDATE TRULE SET TRUST=%1 WHERE RULE_ID=%2").arg(value).arg(rule));
        if (!waitForUpdate(window.caseWatcher()))
            throw cli::UsageError(QStringLiteral("Примеры задачи № %1 не выполнены за минуту").arg(task), 1);
        wall << watch.wallMs();
        c.out << "after edit " << (run + 1) << ": " << window.casesStatus()->text() << "\n";
    }
    kb::execSql(QStringLiteral("UPDATE TRULE SET TRUST=%1 WHERE RULE_ID=%2").arg(trust).arg(rule));
    cli::printTimings(c.out, QStringLiteral("edit to status bar"), wall);
    return 0;
}

}  // namespace

ZELMORA_CLI_BENCH("case-status", cli::windowBench::kCaseStatusSynopsis, cli::windowBench::kCaseStatusDescription,
                  benchCaseStatus);
