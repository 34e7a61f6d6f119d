// network and bench network: rebuilding a task's inference network and printing its rows (or
// the crossings of its edges as built and as ordered for the picture), timing the rebuild,
// the drawing and the ordering.

#include "cli/Bench.h"
#include "cli/Cli.h"

#include "kb/Sql.h"
#include "kb/Tsv.h"
#include "network/DataModule.h"
#include "network/NetworkModel.h"
#include "network/NetworkPaint.h"
#include "network/Ordering.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

void printRows(const cli::Context &c, const QString &sql)
{
    kb::Query q(sql);
    q.open();
    for (; !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i) {
            if (i)
                c.out << '\t';
            c.out << kb::tsvField(q.value(i).toString());
        }
        c.out << '\n';
        c.checkOutput();
    }
}

void requireTask(qint64 taskId)
{
    if (kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TTASK WHERE TASK_ID=") + QString::number(taskId)) == 0)
        throw cli::UsageError(QStringLiteral("Задача № %1 не найдена").arg(taskId), 1);
}

int networkCommand(cli::Context &c)
{
    if (c.flag(QStringLiteral("--all"))) {
        // Every task's network rebuilt, as the sample is shipped: printed is one line a task.
        c.openKnowledgeBase();
        kb::Query tasks(QStringLiteral("SELECT TASK_ID FROM TTASK ORDER BY TASK_ID"));
        tasks.open();
        QList<qint64> ids;
        for (; !tasks.eof(); tasks.next())
            ids << tasks.asInteger(QStringLiteral("TASK_ID"));
        tasks.close();
        for (const qint64 task : ids) {
            TDataModule1::instance().FreshGraph(task);
            const QString t = QString::number(task);
            c.out << task << '\t' << kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TVER WHERE TASK_ID=") + t)
                  << '\t' << kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TREB WHERE TASK_ID=") + t) << '\n';
        }
        return 0;
    }
    if (!c.flag(QStringLiteral("--task")))
        throw c.usageError(QStringLiteral("нужен параметр --task или --all"));
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    c.openKnowledgeBase();
    requireTask(task);
    TDataModule1::instance().FreshGraph(task);
    if (c.flag(QStringLiteral("--crossings"))) {
        // The crossings of edges between adjacent levels, in the order the network was built
        // with and in the order the picture uses when asked to reduce them.
        const network::LoadedNetwork loaded = network::loadNetwork(task, TDataModule1::instance().GoalOfTask(task));
        c.out << "as built\t" << network::countCrossings(loaded) << '\n';
        c.out << "ordered\t" << network::countCrossings(loaded, network::orderVertices(loaded)) << '\n';
        return 0;
    }
    const QString t = QString::number(task);
    c.out << "# TVER\n";
    printRows(c, QStringLiteral("SELECT NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN FROM TVER WHERE TASK_ID=") + t +
                         QStringLiteral(" ORDER BY NVER"));
    c.out << "# TREB\n";
    printRows(c, QStringLiteral("SELECT VERFROM, VERTO, RESUME FROM TREB WHERE TASK_ID=") + t +
                         QStringLiteral(" ORDER BY VERFROM, VERTO"));
    return 0;
}

// Two rebuilds: of a network that is stored as it is (as after an edit that changes no part
// of it), and of one whose rows were deleted first (as after an edit near the goal, which
// renumbers every vertex after it), so that every row is written.
int benchNetwork(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.runsOption(5);
    c.openKnowledgeBase();
    requireTask(task);
    const QString t = QString::number(task);
    auto &dm = TDataModule1::instance();
    dm.FreshGraph(task);
    QList<double> times, cpu, fullTimes, fullCpu;
    for (int i = 0; i < runs; ++i) {
        cli::Stopwatch watch;
        dm.FreshGraph(task);
        times << watch.wallMs();
        cpu << watch.cpuMs();
    }
    for (int i = 0; i < runs; ++i) {
        {
            kb::Transaction tx;
            kb::execSql(QStringLiteral("DELETE FROM TVER WHERE TASK_ID=") + t);
            kb::execSql(QStringLiteral("DELETE FROM TREB WHERE TASK_ID=") + t);
            tx.commit();
        }
        cli::Stopwatch watch;
        dm.FreshGraph(task);
        fullTimes << watch.wallMs();
        fullCpu << watch.cpuMs();
    }
    c.out << "task " << task << ": "
          << kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TVER WHERE TASK_ID=") + t) << " vertices, "
          << kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TREB WHERE TASK_ID=") + t) << " edges\n";
    cli::printTimings(c.out, QStringLiteral("rebuild, network as stored"), times, cpu);
    cli::printTimings(c.out, QStringLiteral("rebuild, every row written"), fullTimes, fullCpu);
    return 0;
}

// The drawing's work on every refresh: loading the lists and one repaint of the whole surface
// (the sitting's colours included), onto an image of the window's usual size.
int benchView(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.intOption(QStringLiteral("--runs"), 5);
    const int width = c.intOption(QStringLiteral("--width"), 1000);
    const int height = c.intOption(QStringLiteral("--height"), 800);
    const qint64 sitting = c.keyOption(QStringLiteral("--sitting"), 0);
    if (runs < 1 || width < 1 || height < 1)
        throw c.usageError(QStringLiteral("параметры --runs, --width и --height должны быть не меньше 1"));
    const QString save = c.option(QStringLiteral("--save"));
    const bool ordered = c.flag(QStringLiteral("--ordered"));
    const qint64 focus = c.keyOption(QStringLiteral("--focus"), 0);
    c.openKnowledgeBase();
    requireTask(task);
    auto &dm = TDataModule1::instance();
    network::ViewState view;
    view.goal = dm.GoalOfTask(task);
    view.ordered = ordered;
    view.focusEntity = focus;
    dm.BuildIfMissing(task, view.goal);
    QImage image(width, height, QImage::Format_RGB32);
    // What the window keeps from one repaint to the next.
    network::PaintCache cache;
    QList<double> times, cpu, loading, loadingCpu;
    qsizetype vertices = 0;
    for (int i = 0; i < runs; ++i) {
        cli::Stopwatch watch;
        // As the window loads it: the rules' subtasks only when one is highlighted.
        network::LoadedNetwork loaded = network::loadNetwork(task, view.goal, sitting, view.highlightedSubtask != 0);
        if (ordered)
            loaded.orderedPlace = network::orderVertices(loaded);
        loading << watch.wallMs();
        loadingCpu << watch.cpuMs();
        view.goal = loaded.goal;
        QPainter painter(&image);
        vertices = network::paintNetwork(painter, image.size(), loaded, view, QFont(), {}, &cache).size();
        painter.end();
        times << watch.wallMs();
        cpu << watch.cpuMs();
    }
    c.out << "task " << task << ": " << vertices << " vertices drawn on " << width << "x" << height << "\n";
    c.out << (ordered ? "loading and ordering median: " : "loading alone median: ") << QString::number(cli::median(loading), 'f', 1) << " ms (cpu "
          << QString::number(cli::median(loadingCpu), 'f', 1) << " ms)\n";
    cli::printTimings(c.out, QStringLiteral("load and repaint"), times, cpu);
    if (!save.isEmpty() && !image.save(save))
        throw cli::UsageError(QStringLiteral("Не удалось сохранить рисунок в файл «%1»").arg(save), 1);
    return 0;
}

// Ordering the vertices of a task's network for fewer crossings, as the picture does it.
int benchOrder(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.runsOption(5);
    c.openKnowledgeBase();
    requireTask(task);
    auto &dm = TDataModule1::instance();
    const qint64 goal = dm.GoalOfTask(task);
    dm.BuildIfMissing(task, goal);
    const network::LoadedNetwork loaded = network::loadNetwork(task, goal);
    QList<double> times, cpu;
    QList<int> place;
    for (int i = 0; i < runs; ++i) {
        cli::Stopwatch watch;
        place = network::orderVertices(loaded);
        times << watch.wallMs();
        cpu << watch.cpuMs();
    }
    c.out << "task " << task << ": " << loaded.vertices.size() << " vertices, " << loaded.edges.size()
          << " edges; crossings as built " << network::countCrossings(loaded) << ", ordered "
          << network::countCrossings(loaded, place) << "\n";
    cli::printTimings(c.out, QStringLiteral("order"), times, cpu);
    return 0;
}

ZELMORA_CLI_COMMAND("network", "--task N [--crossings] | --all",
                    "перестроить сеть вывода задачи и напечатать её строки TVER и TREB (с --crossings — число "
                    "пересечений линий как построено и после упорядочения); --all перестраивает сети всех задач "
                    "и печатает по строке на задачу: TASK_ID, вершины, дуги",
                    networkCommand);
ZELMORA_CLI_BENCH("order", "--task N [--runs K]", "время упорядочения вершин сети задачи для меньшего числа пересечений",
                  benchOrder);
ZELMORA_CLI_BENCH("network", "--task N [--runs K]", "время перестроения сети вывода задачи", benchNetwork);
ZELMORA_CLI_BENCH("view",
                  "--task N [--runs K] [--width W] [--height H] [--sitting S] [--ordered] [--focus СУЩНОСТЬ] "
                  "[--save ФАЙЛ.png]",
                  "время загрузки (и упорядочения) и одной перерисовки сети вывода задачи", benchView);

}  // namespace
