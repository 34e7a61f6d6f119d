// bench KIND [OPTIONS]: dispatches to the benchmark kinds registered with ZELMORA_CLI_BENCH.

#include "cli/Bench.h"

#include <algorithm>
#include <ctime>

namespace cli {

namespace {

// Takes the first argument as the bench kind and runs that kind's command with the remaining
// arguments. The sub-context keeps the database and streams, but its usage line and name become
// "bench KIND". A --help anywhere among those arguments prints the help and returns 0 before the
// arguments are checked.
int benchCommand(Context &c)
{
    // With no argument or an unregistered kind, the error lists every registered kind with its
    // synopsis and description. They come in the map's key order, and the UsageError exits with
    // code 2.
    if (c.args.isEmpty() || !benchKinds().count(c.args[0])) {
        QString text = c.args.isEmpty() ? QStringLiteral("bench: не указан вид замера")
                                        : QStringLiteral("bench: неизвестный вид замера «%1»").arg(c.args[0]);
        text += QStringLiteral("; виды замеров:");
        for (const auto &[name, entry] : benchKinds())
            text += QStringLiteral("\n  bench ") + name + u' ' + QString::fromUtf8(entry.synopsis) +
                    QStringLiteral("\n      ") + QString::fromUtf8(entry.description);
        throw UsageError(text);
    }
    const QString name = QStringLiteral("bench ") + c.args[0];
    const Entry &kind = benchKinds().at(c.args[0]);
    Context sub{c.args.mid(1), c.dbDir, c.out, c.err, usageLine(name, kind), name};
    if (sub.args.contains(QStringLiteral("--help"))) {
        c.out << sub.usage << "\n      " << QString::fromUtf8(kind.description) << "\n";
        return 0;
    }
    // Nothing is measured for a command line with an unknown or incomplete option.
    checkArguments(name, kind, sub.args);
    return kind.command(sub);
}

}  // namespace

// The list is taken by value, so sorting never reorders the caller's timings. For {3,1,2} the
// sorted middle is 2; for {4,1,3,2} the two middles 2 and 3 give 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Counts only the calling thread's CPU time. Work done on other threads does not show in
// Stopwatch::cpuMs.
static qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Stopwatch::start()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    wall_ = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    cpu_ = threadCpuNs();
}

double Stopwatch::wallMs() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The difference in nanoseconds divided by 1e6 gives milliseconds: 2,500,000 ns gives 2.5.
    return (qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec - wall_) / 1e6;
}

double Stopwatch::cpuMs() const { return (threadCpuNs() - cpu_) / 1e6; }

void printTimings(QTextStream &out, const QString &what, const QList<double> &millis,
                  const QList<double> &cpuMillis)
{
    auto ms = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" ms"); };
    // The CPU column appears only when there is one CPU time per run, so passing an empty list
    // leaves it out.
    const bool cpu = cpuMillis.size() == millis.size();
    for (int i = 0; i < millis.size(); ++i) {
        out << what << " run " << (i + 1) << ": " << ms(millis[i]);
        if (cpu)
            out << " (cpu " << ms(cpuMillis[i]) << ")";
        out << "\n";
    }
    out << what << " median: " << ms(median(millis));
    if (cpu)
        out << " (cpu " << ms(median(cpuMillis)) << ")";
    out << "\n";
}

// dispatches is true: bench hands its arguments on to the chosen kind, whose synopsis checks them.
static Registrar benchRegistrar(commands(), "bench", "ВИД [ПАРАМЕТРЫ]",
                                "замеры скорости (bench без вида перечисляет виды)", benchCommand, true);

}  // namespace cli
