// listing and bench listings: the main window's listings of a task's entities and rules as
// plain text ("*" before a bold line), and the time it takes to build them.

#include "cli/Bench.h"
#include "cli/Cli.h"

#include "app/Listings.h"
#include "consultation/UseDLL.h"
#include "kb/Sql.h"


namespace {

// Counts the task's rows: a count of zero means no task has this key, so it stops with a usage
// error before any listing is built.
void requireTask(qint64 taskId)
{
    if (kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TTASK WHERE TASK_ID=") + QString::number(taskId)) == 0)
        throw cli::UsageError(QStringLiteral("Задача № %1 не найдена").arg(taskId), 1);
}

// Handed to the rules listing to turn each condition's relation code into words, taken from the
// consultation library's single instance.
QString relationWords(int code) { return consultation::UseDLL::instance().Relations(code); }

// Picks the rules listing or the entities listing, and casts the order to that listing's enum;
// options() lets only 0 or 1 through.
kb::Report build(bool rules, qint64 task, int order)
{
    return rules ? app::ruleCondListing(task, app::RuleOrder(order), relationWords)
                 : app::factValueListing(task, app::FactOrder(order));
}

struct Options {
    qint64 task;
    bool rules;
    int order;
};

// The order is checked before the base is opened, and the task only after it, since requireTask
// queries the open base.
Options options(cli::Context &c)
{
    Options o{c.requiredKeyOption(QStringLiteral("--task")), c.flag(QStringLiteral("--rules")),
              c.intOption(QStringLiteral("--order"), 0)};
    if (o.order != 0 && o.order != 1)
        throw c.usageError(QStringLiteral("параметр --order принимает значения 0 или 1"));
    c.openKnowledgeBase();
    requireTask(o.task);
    return o;
}

int listingCommand(cli::Context &c)
{
    const Options o = options(c);
    // Bold lines get a leading "*" so the plain text keeps the distinction, and output is checked
    // after every line.
    auto write = [&c](const kb::ReportLine &line) {
        c.out << (line.bold ? "*" : "") << line.text << '\n';
        c.checkOutput();
    };
    if (o.rules) {
        // A million lines at 100,000 rules: written as they are made, not held.
        app::ruleCondListing(o.task, app::RuleOrder(o.order), relationWords, write);
        return 0;
    }
    // The entities listing is built whole and then written, through the same build() that the
    // bench times.
    const kb::Report report = build(o.rules, o.task, o.order);
    for (const kb::ReportLine &line : report.lines())
        write(line);
    return 0;
}

int benchListings(cli::Context &c)
{
    const Options o = options(c);
    const int runs = c.runsOption(5);
    QList<double> times, cpu;
    qsizetype lines = 0;
    // Each run builds the whole report but writes nothing, so the times leave out output; lines
    // keeps the count of the last run.
    for (int i = 0; i < runs; ++i) {
        cli::Stopwatch watch;
        lines = build(o.rules, o.task, o.order).lines().size();
        times << watch.wallMs();
        cpu << watch.cpuMs();
    }
    c.out << "task " << o.task << ": " << lines << " lines\n";
    cli::printTimings(c.out, o.rules ? QStringLiteral("rules listing") : QStringLiteral("entities listing"),
                      times, cpu);
    return 0;
}

ZELMORA_CLI_COMMAND("listing", "--task N [--rules] [--order 0|1]",
                    "перечень сущностей и значений задачи (с --rules — перечень правил); --order 1 — второй порядок",
                    listingCommand);
ZELMORA_CLI_BENCH("listings", "--task N [--rules] [--order 0|1] [--runs K]", "время построения перечня",
                  benchListings);

}  // namespace
