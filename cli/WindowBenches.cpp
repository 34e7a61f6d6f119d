// bench startup, bench test-window, bench case-status: handed over to zelmora-bench-ui, which lies beside
// zelmora-cli and runs them with the window library this program does not link. The process
// becomes that program, so its output, its messages and its exit code are the command's own.

#include "cli/Bench.h"
#include "cli/Cli.h"
#include "cli/WindowBenches.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

int handOver(cli::Context &c, const char *kind)
{
    const QString program = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(cli::windowBench::kProgram);
    QStringList args;
    if (!c.dbDir.isEmpty())
        args << QStringLiteral("--db") << c.dbDir;
    args << QStringLiteral("bench") << QString::fromLatin1(kind) << c.args;

    QList<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &arg : args)
        encoded << arg.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    c.out.flush();
    c.err.flush();
    execv(argv[0], argv.data());
    const int error = errno;
    throw cli::UsageError(QStringLiteral("bench %1: не удалось запустить программу замеров окон «%2»: %3")
                              .arg(QLatin1String(kind), program, QString::fromLocal8Bit(std::strerror(error))),
                          1);
}

int benchStartup(cli::Context &c) { return handOver(c, "startup"); }
int benchTestWindow(cli::Context &c) { return handOver(c, "test-window"); }
int benchCaseStatus(cli::Context &c) { return handOver(c, "case-status"); }

ZELMORA_CLI_BENCH("startup", cli::windowBench::kStartupSynopsis, cli::windowBench::kStartupDescription, benchStartup);
ZELMORA_CLI_BENCH("test-window", cli::windowBench::kTestWindowSynopsis, cli::windowBench::kTestWindowDescription,
                  benchTestWindow);
ZELMORA_CLI_BENCH("case-status", cli::windowBench::kCaseStatusSynopsis, cli::windowBench::kCaseStatusDescription,
                  benchCaseStatus);

}  // namespace
