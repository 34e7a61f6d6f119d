// bench test-window: a test's window on the offscreen platform, from its creation until the
// whole report has reached its pane and the window has been painted, to set beside
// "bench verify" and "verify" (the same test without a window). The window's report is read
// from the same code as the command line's; what is timed here on top is what the pane does
// with the lines.

#include "cli/Bench.h"
#include "cli/Cli.h"
#include "cli/WindowBenches.h"

#include "ui/Prompts.h"
#include "verification/TestAnalysis.h"
#include "verification/TestConf.h"
#include "verification/TestLink.h"
#include "verification/TestRule.h"

#include <QApplication>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>

namespace {

using verification::Kind;

// The resident size of this process now, in megabytes (0 where it cannot be read).
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

std::unique_ptr<verification::TestWindow> testWindow(Kind kind, qint64 task)
{
    switch (kind) {
    case Kind::Completeness:
        return std::make_unique<verification::TfTestRule>(nullptr, task);
    case Kind::Consistency:
        return std::make_unique<verification::TfTestConf>(nullptr, task);
    case Kind::Connectivity:
        return std::make_unique<verification::TfTestLink>(nullptr, task);
    case Kind::Analysis:
        return std::make_unique<verification::TfTestAnalysis>(nullptr, task);
    }
    return nullptr;
}

int benchTestWindow(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const QString test = c.option(QStringLiteral("--test"));
    Kind kind = Kind::Completeness;
    if (test == QLatin1String("consistency"))
        kind = Kind::Consistency;
    else if (test == QLatin1String("connectivity"))
        kind = Kind::Connectivity;
    else if (test == QLatin1String("analysis"))
        kind = Kind::Analysis;
    else if (test != QLatin1String("completeness"))
        throw c.usageError(
            QStringLiteral("параметр --test принимает значения completeness, consistency, connectivity или analysis"));
    const bool brief = c.flag(QStringLiteral("--brief"));
    const int runs = c.runsOption(3);
    c.openKnowledgeBase();

    QList<double> wall, cpu;
    double resident = 0;
    for (int i = 0; i < runs; ++i) {
        // The completeness window asks for brief or detailed; every other question is No.
        ui::ScriptedPrompts prompts;
        prompts.answers = {brief};
        cli::Stopwatch watch;
        std::unique_ptr<verification::TestWindow> window = testWindow(kind, task);
        window->show();
        window->FormShow();
        QApplication::processEvents();
        window->repaint();
        wall << watch.wallMs();
        cpu << watch.cpuMs();
        resident = std::max(resident, residentMb());
        const verification::Outcome &o = window->outcome();
        c.out << "run " << (i + 1) << ": " << o.combinations << " combinations, " << o.pairs << " rule pairs, "
              << o.findings << " findings" << (o.cancelled ? ", cut short" : ", complete") << ", resident "
              << QString::number(residentMb(), 'f', 0) << " MB\n";
    }
    cli::printTimings(c.out, QStringLiteral("test window ") + test, wall, cpu);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    c.out << "resident after the windows: " << QString::number(resident, 'f', 0) << " MB, at the peak "
          << QString::number(usage.ru_maxrss / 1024.0, 'f', 0) << " MB\n";
    return 0;
}

ZELMORA_CLI_BENCH("test-window", cli::windowBench::kTestWindowSynopsis, cli::windowBench::kTestWindowDescription,
                  benchTestWindow);

}  // namespace
