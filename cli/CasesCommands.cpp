// cases run|add|list|compare: the cases of a knowledge base on the command line, so that a
// team's CI runs them after every change of the rules; and bench cases.

#include "cli/Bench.h"
#include "cli/Cli.h"

#include "cases/Cases.h"
#include "dbengine/Session.h"
#include "dbengine/Source.h"
#include "engine/Engine.h"
#include "engine/Knowledge.h"
#include "kb/Sql.h"
#include "kb/Tsv.h"

#include <QHash>
#include <QThread>

#include <ctime>

namespace cli {

namespace {

// A function-local static is built on first use, so the registrars below can add to it during
// static initialisation whatever the order of initialisation.
Registry &caseCommands()
{
    static Registry registry;
    return registry;
}

// Maps every TASK_ID in TTASK to its name. It serves both the existence checks of --task and the
// names in the JUnit output.
QHash<qint64, QString> taskNames(QSqlDatabase db)
{
    QHash<qint64, QString> names;
    kb::Query q(QStringLiteral("SELECT TASK_ID, TASK_NAME FROM TTASK"), db);
    q.open();
    for (; !q.eof(); q.next())
        names.insert(q.asInteger(QStringLiteral("TASK_ID")), q.asString(QStringLiteral("TASK_NAME")));
    return names;
}

// The tasks whose cases a command runs: the one of --task, else every task that has cases.
QList<qint64> tasksOf(Context &c, QSqlDatabase db)
{
    // A default of 0 means "absent", so --task 0 is treated as no task given.
    const qint64 task = c.keyOption(QStringLiteral("--task"), 0);
    if (task) {
        if (!taskNames(db).contains(task))
            throw UsageError(QStringLiteral("Задача № %1 не найдена").arg(task), 2);
        return {task};
    }
    QList<qint64> out;
    // Without --task, only tasks that have rows in TCase are run, in ascending TASK_ID order.
    kb::Query q(QStringLiteral("SELECT DISTINCT TASK_ID FROM TCase ORDER BY TASK_ID"), db);
    q.open();
    for (; !q.eof(); q.next())
        out << q.asInteger(QStringLiteral("TASK_ID"));
    return out;
}

// Gives, for example, "A (КД x); B (КД y)" for two results.
QString resultsText(const std::vector<cases::Expected> &results)
{
    if (results.empty())
        return QStringLiteral("нет результата");
    QStringList parts;
    for (const cases::Expected &e : results)
        parts << QStringLiteral("%1 (КД %2)").arg(e.mean, engine::cfText(e.trust));
    return parts.join(QStringLiteral("; "));
}

// The format is checked before the base is opened. Every task is run and its verdicts totalled
// before anything is printed, because the JUnit output and the summary need the whole set.
int casesRun(Context &c)
{
    const QString format = c.option(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QStringLiteral("text") && format != QStringLiteral("junit"))
        throw c.usageError(QStringLiteral("--format: ожидается text или junit, а не «%1»").arg(format));
    c.openKnowledgeBase();
    QSqlDatabase db = kb::defaultDb();
    std::vector<cases::TaskRun> runs;
    for (const qint64 task : tasksOf(c, db))
        runs.push_back(cases::runTask(db, task));
    const QHash<qint64, QString> names = taskNames(db);
    int same = 0, different = 0, failed = 0;
    for (const cases::TaskRun &r : runs) {
        same += r.count(cases::Verdict::Same);
        different += r.count(cases::Verdict::Different);
        failed += r.count(cases::Verdict::Failed);
    }
    if (format == QStringLiteral("junit")) {
        c.out << cases::junitXml(runs, names);
        c.checkOutput();
    } else {
        // Relies on outcomes[i] belonging to cases[i]. The reason column is written only for a
        // verdict other than Same.
        for (const cases::TaskRun &r : runs)
            for (size_t i = 0; i < r.cases.size(); ++i) {
                const cases::Outcome &o = r.outcomes[i];
                c.out << cases::verdictText(o.verdict) << '\t' << r.task << '\t' << kb::tsvField(r.cases[i].name);
                if (o.verdict != cases::Verdict::Same)
                    c.out << '\t' << kb::tsvField(o.reason);
                c.out << '\n';
                c.checkOutput();
            }
        const QString summary = cases::statusText(same, different, failed);
        // When statusText gives an empty text, "Примеров нет" is printed instead.
        c.out << (summary.isEmpty() ? QStringLiteral("Примеров нет") : summary) << '\n';
    }
    // Failures outrank differences: with 3 same, 1 different and 0 failed the exit code is 1, and
    // any failed case makes it 2.
    return failed ? 2 : different ? 1 : 0;
}

int casesAdd(Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const QString file = c.option(QStringLiteral("--answers"));
    // Trimmed, so a name of blanks counts as missing and the duplicate check compares trimmed
    // names.
    const QString name = c.option(QStringLiteral("--name")).trimmed();
    if (file.isEmpty())
        throw c.usageError(QStringLiteral("не задан обязательный параметр --answers"));
    if (name.isEmpty())
        throw c.usageError(QStringLiteral("не задан обязательный параметр --name"));
    c.openKnowledgeBase();
    QSqlDatabase db = kb::defaultDb();
    // An unknown task exits with code 2, and a duplicate name within the task exits with code 1.
    // Both are checked before anything is parsed or saved.
    if (!taskNames(db).contains(task))
        throw UsageError(QStringLiteral("Задача № %1 не найдена").arg(task), 2);
    for (const cases::Case &other : cases::loadCases(db, task))
        if (other.name == name)
            throw UsageError(QStringLiteral("В задаче № %1 уже есть пример «%2»").arg(task).arg(name), 1);
    // One load of the knowledge serves both the parsing of the answers and the recording of the
    // expected results.
    const engine::Knowledge k = engine::Knowledge::load(db, task);
    try {
        const std::vector<engine::Answer> answers =
            cases::parseAnswers(k, QString::fromUtf8(readInputFile(file, QStringLiteral("файл ответов"))), file);
        cases::Case recorded = cases::recordCase(k, name, answers);
        cases::saveCase(db, recorded);
        c.out << QStringLiteral("Пример «%1» записан (№ %2): %3")
                     .arg(name)
                     .arg(recorded.id)
                     .arg(resultsText(recorded.expected))
              << '\n';
    } catch (const cases::CaseError &e) {
        throw UsageError(e.text(), 1);
    }
    return 0;
}

int casesList(Context &c)
{
    c.openKnowledgeBase();
    QSqlDatabase db = kb::defaultDb();
    const qint64 task = c.keyOption(QStringLiteral("--task"), 0);
    // Columns: CASE_ID, TASK_ID, name, number of answers and expected results, with the text
    // fields escaped for TSV.
    for (const cases::Case &k : cases::loadCases(db, task)) {
        c.out << k.id << '\t' << k.taskId << '\t' << kb::tsvField(k.name) << '\t' << k.answers.size() << '\t'
              << kb::tsvField(resultsText(k.expected)) << '\n';
        c.checkOutput();
    }
    return 0;
}

// The cases come from base A (--db) only, and each is run on A's knowledge and on B's (--against).
// A case is printed when the runs differ in whether they ran or stayed pending, or in their
// results; the exit code is 1 if any was printed.
int casesCompare(Context &c)
{
    const QString against = c.option(QStringLiteral("--against"));
    if (against.isEmpty())
        throw c.usageError(QStringLiteral("не задан обязательный параметр --against"));
    c.openKnowledgeBase();
    QSqlDatabase a = kb::defaultDb();
    const QString connection = QStringLiteral("zelmora-cases-against");
    // The guard is declared before the connection is opened. It drops the second connection on
    // every way out of the command, exceptions included.
    struct Drop {
        QString name;
        ~Drop() { dbengine::dropConnection(name); }
    } drop{connection};
    QSqlDatabase b = dbengine::openSource(dbengine::Source::parse(against), connection);
    int differing = 0;
    for (const qint64 task : tasksOf(c, a)) {
        const std::vector<cases::Case> list = cases::loadCases(a, task);
        if (list.empty())
            continue;
        const engine::Knowledge ka = engine::Knowledge::load(a, task);
        // Lookup of a name before "::" ignores variables, so kb::tsvField below still names the
        // namespace despite this local.
        const engine::Knowledge kb = engine::Knowledge::load(b, task);
        for (const cases::Case &k : list) {
            const cases::Outcome oa = cases::runCase(ka, k), ob = cases::runCase(kb, k);
            // Two runs match only when both ran or both did not, and both are equally pending.
            const bool sameRun = oa.ran == ob.ran && oa.run.pending == ob.run.pending;
            if (sameRun && cases::sameResults(oa.actual, ob.actual))
                continue;
            ++differing;
            c.out << task << '\t' << kb::tsvField(k.name) << '\n';
            if (!ob.ran || ob.run.pending)
                c.out << "\tB: " << kb::tsvField(ob.reason) << '\n';
            if (!oa.ran || oa.run.pending)
                c.out << "\tA: " << kb::tsvField(oa.reason) << '\n';
            // Only values whose certainty differs are printed. The first certainty column is A's
            // and the second B's, with "—" where a base gives no such value.
            for (const cases::CompareLine &l : cases::compareLines(oa.actual, ob.actual))
                if (!l.same())
                    c.out << '\t' << kb::tsvField(l.mean) << '\t'
                          << (l.expected ? engine::cfText(*l.expected) : QStringLiteral("—")) << '\t'
                          << (l.actual ? engine::cfText(*l.actual) : QStringLiteral("—")) << '\n';
            c.checkOutput();
        }
    }
    return differing ? 1 : 0;
}

int casesCommand(Context &c)
{
    // The same dispatch as bench: an unknown or missing action gives a list of every action, and
    // --help is answered before the arguments are checked.
    if (c.args.isEmpty() || !caseCommands().count(c.args[0])) {
        QString text = c.args.isEmpty() ? QStringLiteral("cases: не указано действие")
                                        : QStringLiteral("cases: неизвестное действие «%1»").arg(c.args[0]);
        text += QStringLiteral("; действия:");
        for (const auto &[name, entry] : caseCommands())
            text += QStringLiteral("\n  cases ") + name + u' ' + QString::fromUtf8(entry.synopsis) +
                    QStringLiteral("\n      ") + QString::fromUtf8(entry.description);
        throw UsageError(text);
    }
    const QString name = QStringLiteral("cases ") + c.args[0];
    const Entry &sub = caseCommands().at(c.args[0]);
    Context context{c.args.mid(1), c.dbDir, c.out, c.err, usageLine(name, sub), name};
    if (context.args.contains(QStringLiteral("--help"))) {
        c.out << context.usage << "\n      " << QString::fromUtf8(sub.description) << "\n";
        return 0;
    }
    checkArguments(name, sub, context.args);
    return sub.command(context);
}

// K cases made in memory for a task without cases of its own (a generated base): case i
// answers every question with the value at position i + FACT_ID among the entity's values,
// or the number i % 10, and expects what the knowledge now gives.
std::vector<cases::Case> madeCases(const engine::Knowledge &k, int count)
{
    // Groups the value ids by FACT_ID in the order k.values holds them.
    QHash<qint64, std::vector<qint64>> valuesOf;
    for (const engine::Value &v : k.values)
        valuesOf[v.factId].push_back(v.id);
    std::vector<cases::Case> out;
    for (int i = 0; i < count; ++i) {
        std::vector<engine::Answer> answers;
        for (const engine::Fact &f : k.facts) {
            // Entities concluded by the task are derived, not asked, so they get no answer.
            if (k.concludedByTask(f.id))
                continue;
            engine::Answer a;
            a.factId = f.id;
            if (f.numeric) {
                a.valueId = -1;
                // The number cycles 0 to 9: case 13 answers 3.
                a.number = i % 10;
            } else {
                const std::vector<qint64> &values = valuesOf[f.id];
                // A symbolic entity without values is left unanswered.
                if (values.empty())
                    continue;
                // The position wraps around: with 3 values and FACT_ID 7, case 0 takes position 1
                // and case 1 takes position 2. Adding the id makes different entities pick
                // different positions in the same case.
                a.valueId = values[size_t(i + f.id) % values.size()];
            }
            answers.push_back(a);
        }
        // A case whose recording fails is dropped without a message, so fewer than count cases may
        // come back.
        try {
            out.push_back(cases::recordCase(k, QStringLiteral("Пример %1").arg(i + 1), answers));
        } catch (const cases::CaseError &) {
        }
    }
    return out;
}

// Runs every case of a task (or of every task), reading the knowledge and the cases each
// time, as a re-run after an edit does; --make K runs K cases made in memory instead.
int benchCases(Context &c)
{
    const int runs = c.runsOption(5);
    const int make = c.intOption(QStringLiteral("--make"), 0);
    if (make < 0)
        throw c.usageError(QStringLiteral("--make: ожидается целое число от 0"));
    c.openKnowledgeBase();
    QSqlDatabase db = kb::defaultDb();
    // With --make, --task is required and only that task is run, since the made cases belong to
    // its knowledge.
    const QList<qint64> tasks = make ? QList<qint64>{c.requiredKeyOption(QStringLiteral("--task"))} : tasksOf(c, db);
    std::vector<cases::Case> made;
    if (make)
        made = madeCases(engine::Knowledge::load(db, tasks.front()), make);
    // --save keeps the made cases in the base (for bench case-status on a generated base).
    if (make && c.flag(QStringLiteral("--save"))) {
        kb::Transaction tx(db);
        for (cases::Case &one : made)
            cases::saveCase(db, one);
        tx.commit();
    }
    // The cases run on every core: the CPU time shown is the whole process's, all threads.
    auto processCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    };
    QList<double> wall, cpu;
    int count = 0, same = 0;
    for (int run = 0; run < runs; ++run) {
        Stopwatch watch;
        const double cpuStart = processCpuMs();
        // The counts are reset on each run, so the line printed afterwards gives the last run's
        // counts.
        count = same = 0;
        for (const qint64 task : tasks) {
            // Without --make, the cases and the knowledge are read again inside each timed run, so
            // the reading counts in the time. The made cases are only copied.
            const std::vector<cases::Case> list = make ? made : cases::loadCases(db, task);
            const engine::Knowledge k = engine::Knowledge::load(db, task);
            for (const cases::Outcome &o : cases::runCases(k, list)) {
                // The bool adds 1 for Same and 0 otherwise.
                same += o.verdict == cases::Verdict::Same;
                ++count;
            }
        }
        wall << watch.wallMs();
        cpu << processCpuMs() - cpuStart;
    }
    c.out << count << " cases run, " << same << " the same (CPU time of all threads)\n";
    printTimings(c.out, QStringLiteral("cases"), wall, cpu);
    return 0;
}

// Adds the actions to caseCommands(), where they are listed in key order: add, compare, list, run.
Registrar runRegistrar(caseCommands(), "run", "[--task N] [--format text|junit]",
                       "выполнить примеры задачи (без --task — всех задач); код 0 — все совпадают, 1 — есть "
                       "отличия, 2 — ошибка или пример не выполняется",
                       casesRun);
Registrar addRegistrar(caseCommands(), "add", "--task N --answers ФАЙЛ --name ТЕКСТ",
                       "записать пример: ответы из файла (как у consult), ожидаемые результаты — нынешние", casesAdd);
Registrar listRegistrar(caseCommands(), "list", "[--task N]",
                        "перечень примеров: CASE_ID, TASK_ID, название, число ответов, ожидаемые результаты",
                        casesList);
Registrar compareRegistrar(caseCommands(), "compare", "--against КАТАЛОГ|URI [--task N]",
                           "выполнить примеры базы --db на ней и на базе --against и перечислить те, чьи "
                           "результаты различаются, значение за значением (код 1, если такие есть)",
                           casesCompare);

}  // namespace

// dispatches is true, so each action's own synopsis checks the arguments after the action name.
static Registrar casesRegistrar(commands(), "cases", "ДЕЙСТВИЕ [ПАРАМЕТРЫ]",
                                "примеры консультаций: run, add, list, compare (cases без действия перечисляет их)",
                                casesCommand, true);

// Registers the "cases" kind of bench with its synopsis. bench checks its options against that
// synopsis before benchCases runs.
ZELMORA_CLI_BENCH("cases", "[--task N] [--make K] [--save] [--runs K]",
                  "время выполнения примеров в памяти с чтением знаний задачи (--make K — K примеров, "
                  "составленных в памяти, для базы без примеров; --save — записать их в базу)",
                  benchCases);

}  // namespace cli
