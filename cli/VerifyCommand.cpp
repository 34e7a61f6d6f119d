// verify and bench verify: the three tests of a task's rules and the analysis as the windows
// show them, one line per line without style marks, and how fast they go. The analysis can
// also be written as tab-separated lines, one per finding: CLASS, OBJECTS, TEXT.
//
// verify exits 0 when the test found nothing to report, 1 when it found something, and 2 on
// an error, so that a team can run it on every change of its knowledge base. The completeness
// test of an entity in a subtask with more combinations than --limit (a million unless given)
// is not run: the report says so, and the exit code is 2, since the answer is not whole. The
// analysis exits 3 when it found nothing but could not decide the coverage of some space
// within its budget: neither "clean" nor "found" would be true then. With --format tsv those
// spaces are written to stderr, as UNDECIDED lines of the same three fields, so that stdout
// holds findings only.

#include "cli/Bench.h"
#include "cli/Cli.h"

#include "dbengine/Aliases.h"
#include "kb/Sql.h"
#include "verification/Analysis.h"
#include "verification/Checks.h"
#include "verification/Tests.h"

#include <QLocale>

namespace {

using verification::Kind;

struct Options {
    qint64 task = 0;
    Kind kind = Kind::Completeness;
    bool brief = false;
    bool tsv = false;
    quint64 limit = verification::kDefaultCombinationLimit;
};

Options options(const cli::Context &c, bool connectivityToo)
{
    Options o;
    o.task = c.requiredKeyOption(QStringLiteral("--task"));
    const QString test = c.option(QStringLiteral("--test"));
    if (test == QLatin1String("completeness"))
        o.kind = Kind::Completeness;
    else if (test == QLatin1String("consistency"))
        o.kind = Kind::Consistency;
    else if (test == QLatin1String("connectivity") && connectivityToo)
        o.kind = Kind::Connectivity;
    else if (test == QLatin1String("analysis"))
        o.kind = Kind::Analysis;
    else
        throw c.usageError(
            connectivityToo
                ? QStringLiteral("параметр --test принимает значения completeness, consistency, connectivity или analysis")
                : QStringLiteral("параметр --test принимает значения completeness, consistency или analysis"));
    o.brief = c.flag(QStringLiteral("--brief"));
    if (c.flag(QStringLiteral("--limit"))) {
        const QString text = c.option(QStringLiteral("--limit"));
        bool ok = false;
        o.limit = text.toULongLong(&ok);
        if (!ok || o.limit == 0)
            throw c.usageError(QStringLiteral("параметр --limit должен быть целым числом больше нуля, а не «%1»").arg(text));
    }
    const QString format = c.option(QStringLiteral("--format"), QStringLiteral("text"));
    if (format == QLatin1String("tsv") && o.kind == Kind::Analysis)
        o.tsv = true;
    else if (format != QLatin1String("text"))
        throw c.usageError(QStringLiteral("параметр --format принимает значения text или, для --test analysis, tsv"));
    return o;
}

// Every failure is exit code 2: a wrong option, no knowledge base, no such task, a database
// error halfway. Exit code 1 is kept for "the test found something".
template <typename Fn>
int failuresAsTwo(Fn fn)
{
    try {
        return fn();
    } catch (const cli::UsageError &e) {
        throw cli::UsageError(e.text(), 2);
    } catch (const verification::NoTask &e) {
        throw cli::UsageError(e.text(), 2);
    } catch (const kb::DbError &e) {
        throw cli::UsageError(e.text(), 2);
    } catch (const dbengine::ConfigError &e) {
        throw cli::UsageError(e.text(), 2);
    } catch (const std::exception &e) {
        throw cli::UsageError(QString::fromUtf8(e.what()), 2);
    }
}

int verifyCommand(cli::Context &c)
{
    return failuresAsTwo([&] {
        const Options o = options(c, true);
        c.openKnowledgeBase();
        const verification::Outcome outcome =
            o.tsv ? verification::analyse(
                        o.task,
                        [&](const verification::Finding &f) {
                            c.out << verification::tsvLine(f) << '\n';
                            c.checkOutput();
                        },
                        {}, [&](const verification::Finding &f) { c.err << verification::tsvLine(f) << '\n'; })
                  : verification::runTest(
                        o.kind, o.task, o.brief,
                        [&](const kb::ReportLine &line) {
                            c.out << line.text << '\n';
                            c.checkOutput();
                        },
                        {}, o.limit);
        c.out.flush();
        c.err.flush();
        c.checkOutput();
        if (outcome.overLimit > 0)
            throw cli::UsageError(
                QStringLiteral("проверок полноты не выполнено: %1, в каждой больше %2 комбинаций значений; "
                               "задайте больший предел (--limit) или найдите непокрытые области анализом "
                               "(--test analysis)")
                    .arg(outcome.overLimit)
                    .arg(verification::groupedNumber(o.limit)),
                2);
        return outcome.found ? 1 : outcome.undecided > 0 ? 3 : 0;
    });
}

int benchVerify(cli::Context &c)
{
    const Options o = options(c, false);
    const int runs = c.intOption(QStringLiteral("--runs"), 5);
    const int seconds = c.intOption(QStringLiteral("--seconds"), 10);
    if (runs < 1 || seconds < 1)
        throw c.usageError(QStringLiteral("параметры --runs и --seconds должны быть не меньше 1"));
    c.openKnowledgeBase();

    const bool combinations = o.kind == Kind::Completeness;
    const bool analysis = o.kind == Kind::Analysis;
    const QString unit = combinations ? QStringLiteral("combinations")
                         : analysis   ? QStringLiteral("findings")
                                      : QStringLiteral("rule pairs");
    QList<double> wall, cpu, rates;
    for (int i = 0; i < runs; ++i) {
        // The lines are made as for the window, counted and dropped.
        quint64 lines = 0, characters = 0;
        cli::Stopwatch watch;
        const verification::Outcome outcome = verification::runTest(
            o.kind, o.task, o.brief,
            [&](const kb::ReportLine &line) {
                ++lines;
                characters += quint64(line.text.size());
            },
            [&](const verification::Progress &) { return watch.wallMs() < seconds * 1000.0; }, o.limit);
        const double ms = watch.wallMs();
        wall << ms;
        cpu << watch.cpuMs();
        const quint64 count = combinations ? outcome.combinations : analysis ? outcome.findings : outcome.pairs;
        const double rate = ms > 0 ? count / (ms / 1000) : 0;
        rates << rate;
        c.out << "run " << (i + 1) << ": " << count << ' ' << unit << ", " << lines << " lines, "
              << characters << " characters" << (outcome.cancelled ? ", cut short" : ", complete") << ", "
              << QString::number(rate / 1e6, 'f', 2) << " million " << unit << "/s\n";
    }
    cli::printTimings(c.out, QStringLiteral("verify ") + c.option(QStringLiteral("--test")), wall, cpu);
    c.out << "median: " << QString::number(cli::median(rates) / 1e6, 'f', 2) << " million " << unit << "/s\n";
    return 0;
}

ZELMORA_CLI_COMMAND("verify",
                    "--task N --test completeness|consistency|connectivity|analysis [--brief] [--limit N] "
                    "[--format text|tsv]",
                    "тест правил задачи или анализ; тест полноты перебирает не больше N комбинаций значений "
                    "сущности в подзадаче (1000000); tsv для анализа: CLASS, OBJECTS, TEXT по строке на находку "
                    "(код 0 — ничего не найдено, 1 — найдено, 2 — ошибка или предел превышен, 3 — ничего не "
                    "найдено, но анализ не решил, покрыта ли часть пространства)",
                    verifyCommand);
ZELMORA_CLI_BENCH("verify",
                  "--task N --test completeness|consistency|analysis [--brief] [--limit N] [--format text] [--runs K] "
                  "[--seconds S]",
                  "время теста (каждый прогон прерывается через S секунд)", benchVerify);

}  // namespace
