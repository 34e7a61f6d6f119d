// consult and bench consult: a whole consultation from a file of answers, through the same
// engine as the dialogue, and the timing of one engine step late in a consultation.
//
// The answers file has one line per entity: "short name = answer" or
// "short name = answer ; certainty" (a ';' not followed by a whole number belongs to the
// answer). The answer is the text of one of the entity's values,
// or a number (decimal point or comma) for a numeric entity. Blank lines and lines starting
// with '#' are skipped. The certainty (0 to 100) counts only for an entity whose answer is
// not deterministic, as in the dialogue; others are answered with 100.
//
// --why prints after each question the chain of rules that led to it, as it stood when the
// question was asked; --why-not ENTITY=VALUE (given as the answers file gives an answer)
// prints after the results why the entity did not get that value.

#include "cli/Bench.h"
#include "cli/Cli.h"

#include "consultation/Consultation.h"
#include "engine/Engine.h"
#include "engine/Explanation.h"
#include "engine/Expression.h"
#include "kb/Sql.h"
#include "kb/Tsv.h"
#include "network/DataModule.h"
#include "network/NetworkModel.h"
#include "network/NetworkPaint.h"
#include "records/Task.h"

#include <QImage>
#include <QPainter>

#include <QFile>
#include <QHash>


namespace {

struct TaskFact {
    qint64 id = 0;
    QString name;
    QString shortName;
    bool numeric = false;
    bool nonDet = false;
    QHash<QString, qint64> values;  // VALUE_MEAN (trimmed) -> VALUE_ID, the first of equal texts
    qint64 firstValue = 0;          // the value the dialogue chooses first (by VALUE_MEAN)
};

struct TaskInfo {
    qint64 goal = 0;
    QList<TaskFact> facts;
    QHash<qint64, qsizetype> index;              // FACT_ID -> position in facts
    QHash<QString, QList<qsizetype>> byShort;    // short name -> positions in facts
    const TaskFact *byId(qint64 id) const
    {
        const auto it = index.constFind(id);
        return it == index.constEnd() ? nullptr : &facts[*it];
    }
};

void requireTask(qint64 task)
{
    kb::Query t(QStringLiteral("SELECT TASK_ID FROM TTASK WHERE TASK_ID=:P0"));
    t.setInteger(QStringLiteral("P0"), task);
    t.open();
    if (t.eof())
        throw cli::UsageError(QStringLiteral("Задача № %1 не найдена").arg(task), 1);
}

// The task's goal entity, the first one by FACT_ID; 0 for none.
qint64 readGoal(qint64 task)
{
    requireTask(task);
    return records::taskGoal(task);
}

TaskInfo readTask(qint64 task)
{
    requireTask(task);
    TaskInfo info;
    kb::Query f(QStringLiteral("SELECT FACT_ID, FACT_NAME, FACT_SHORT, TYPE, NON_DET, GOAL FROM TFACT "
                               "WHERE TASK_ID=:P0 ORDER BY FACT_ID"));
    f.setInteger(QStringLiteral("P0"), task);
    f.open();
    for (; !f.eof(); f.next()) {
        TaskFact fact;
        fact.id = f.asInteger(QStringLiteral("FACT_ID"));
        fact.name = f.asString(QStringLiteral("FACT_NAME"));
        fact.shortName = f.asString(QStringLiteral("FACT_SHORT")).trimmed();
        fact.numeric = f.asString(QStringLiteral("TYPE")).trimmed() != QStringLiteral("C");
        fact.nonDet = f.asInteger(QStringLiteral("NON_DET")) != 0;
        if (f.asInteger(QStringLiteral("GOAL")) > 0 && !info.goal)
            info.goal = fact.id;
        info.index.insert(fact.id, info.facts.size());
        info.byShort[fact.shortName] << info.facts.size();
        info.facts << fact;
    }
    kb::Query v(QStringLiteral("SELECT V.VALUE_ID, V.FACT_ID, V.VALUE_MEAN FROM TVALUE V, TFACT F "
                               "WHERE F.FACT_ID=V.FACT_ID AND F.TASK_ID=:P0 ORDER BY V.VALUE_MEAN COLLATE RUSSIAN, V.VALUE_ID"));
    v.setInteger(QStringLiteral("P0"), task);
    v.open();
    for (; !v.eof(); v.next()) {
        const auto at = info.index.constFind(v.asInteger(QStringLiteral("FACT_ID")));
        if (at == info.index.constEnd())
            continue;
        TaskFact &fact = info.facts[*at];
        const QString mean = v.asString(QStringLiteral("VALUE_MEAN")).trimmed();
        const qint64 id = v.asInteger(QStringLiteral("VALUE_ID"));
        if (!fact.values.contains(mean))
            fact.values.insert(mean, id);
        if (!fact.firstValue)
            fact.firstValue = id;
    }
    return info;
}

struct Reply {
    QString text;  // the answer as written
    qint64 valueId = -1;
    double number = 0;
    int trust = 100;
    bool trustGiven = false;
    int line = 0;
};

// Reads and checks the answers file against the task: every line must name an entity of the
// task and give one of its values (or a number).
QHash<QString, Reply> readAnswers(const QString &path, const TaskInfo &task)
{
    QHash<QString, Reply> replies;
    const QStringList lines =
        QString::fromUtf8(cli::readInputFile(path, QStringLiteral("файл ответов"))).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(i + 1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            throw cli::UsageError(where + QStringLiteral("ожидается строка «краткое название = ответ»"));
        const QString shortName = line.left(eq).trimmed();
        QString answer = line.mid(eq + 1).trimmed();
        Reply reply;
        reply.line = i + 1;
        // "; certainty" ends the line only when a whole number follows the last ';';
        // otherwise the ';' is a part of the answer ("a;b" is a value of its own).
        const qsizetype semi = answer.lastIndexOf(u';');
        bool certaintyGiven = false;
        const qint64 trust = semi >= 0 ? answer.mid(semi + 1).trimmed().toLongLong(&certaintyGiven) : 0;
        if (certaintyGiven) {
            // The dialogue offers these three; the file offers what the dialogue does.
            if (trust != 100 && trust != 75 && trust != 50)
                throw cli::UsageError(where + QStringLiteral("достоверность после «;» должна быть 100, 75 или 50"));
            reply.trust = int(trust);
            reply.trustGiven = true;
            answer = answer.left(semi).trimmed();
        }
        if (shortName.isEmpty())
            throw cli::UsageError(where + QStringLiteral("не указано краткое название сущности"));
        reply.text = answer;
        if (replies.contains(shortName))
            throw cli::UsageError(where + QStringLiteral("на сущность «%1» ответ дан дважды (впервые в строке %2)")
                                              .arg(shortName)
                                              .arg(replies[shortName].line));
        QList<const TaskFact *> facts;
        for (const qsizetype i : task.byShort.value(shortName))
            facts << &task.facts[i];
        if (facts.isEmpty())
            throw cli::UsageError(where + QStringLiteral("в задаче нет сущности с кратким названием «%1»")
                                              .arg(shortName));
        for (const TaskFact *f : facts) {
            if (f->numeric) {
                if (!engine::parseDecimal(answer, &reply.number))
                    throw cli::UsageError(where + QStringLiteral("«%1» — не число, а сущность «%2» числовая")
                                                      .arg(answer, f->name));
                reply.valueId = -1;
            } else {
                const auto it = f->values.constFind(answer);
                if (it == f->values.constEnd()) {
                    QStringList known = f->values.keys();
                    known.sort();
                    throw cli::UsageError(where + QStringLiteral("у сущности «%1» нет значения «%2» (её значения: %3)")
                                                      .arg(f->name, answer, known.join(QStringLiteral(", "))));
                }
                reply.valueId = *it;
            }
        }
        replies.insert(shortName, reply);
    }
    return replies;
}

// A value asked about by --why-not: "short name = value", the value written as in the
// answers file (the text of one of the entity's values, or a number).
struct WhyNot {
    qint64 fact = 0;
    qint64 valueId = -1;
    double number = 0;
};

WhyNot readWhyNot(const QString &text, const TaskInfo &task)
{
    const QString where = QStringLiteral("--why-not «%1»: ").arg(text);
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        throw cli::UsageError(where + QStringLiteral("ожидается «краткое название=значение»"));
    const QString shortName = text.left(eq).trimmed();
    const QString value = text.mid(eq + 1).trimmed();
    const QList<qsizetype> found = task.byShort.value(shortName);
    if (shortName.isEmpty() || found.isEmpty())
        throw cli::UsageError(where + QStringLiteral("в задаче нет сущности с кратким названием «%1»").arg(shortName));
    const TaskFact &f = task.facts[found.first()];
    WhyNot w;
    w.fact = f.id;
    if (f.numeric) {
        if (!engine::parseDecimal(value, &w.number))
            throw cli::UsageError(where + QStringLiteral("«%1» — не число, а сущность «%2» числовая").arg(value, f.name));
        return w;
    }
    const auto it = f.values.constFind(value);
    if (it == f.values.constEnd()) {
        QStringList known = f.values.keys();
        known.sort();
        throw cli::UsageError(where + QStringLiteral("у сущности «%1» нет значения «%2» (её значения: %3)")
                                          .arg(f.name, value, known.join(QStringLiteral(", "))));
    }
    w.valueId = *it;
    return w;
}

int consultCommand(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const QString answersFile = c.option(QStringLiteral("--answers"));
    if (answersFile.isEmpty())
        throw c.usageError(QStringLiteral("не задан обязательный параметр --answers"));
    const bool explain = c.flag(QStringLiteral("--explain"));
    const bool why = c.flag(QStringLiteral("--why"));
    const QStringList whyNotTexts = c.options(QStringLiteral("--why-not"));
    c.openKnowledgeBase();
    const TaskInfo info = readTask(task);
    const QHash<QString, Reply> replies = readAnswers(answersFile, info);
    std::vector<WhyNot> whyNots;
    for (const QString &text : whyNotTexts)
        whyNots.push_back(readWhyNot(text, info));
    // The explanations replay the sitting over the task's knowledge, read once.
    std::shared_ptr<const engine::Knowledge> knowledge;
    auto explanation = [&](qint64 sitting) {
        if (!knowledge)
            knowledge = std::make_shared<const engine::Knowledge>(engine::Knowledge::load(kb::defaultDb(), task));
        return engine::Explanation::ofSitting(kb::defaultDb(), sitting, knowledge);
    };

    // The dialogue's own logic, with the engine run in this process instead of the library.
    consultation::CoreEngine eng;
    consultation::Consultation dialogue(eng);
    dialogue.cleanTable();
    consultation::Consultation::Outcome outcome = dialogue.start(task, info.goal);
    int guard = int(info.facts.size()) + 1;
    while (!outcome.over) {
        const TaskFact *fact = info.byId(dialogue.asked());
        if (!fact)
            throw cli::UsageError(QStringLiteral("Машина вывода спросила о сущности № %1, которой нет в задаче № %2")
                                      .arg(dialogue.asked())
                                      .arg(task),
                                  1);
        c.out << "? " << kb::tsvField(fact->name) << '\n';
        if (why)
            c.out << explanation(dialogue.sitting()).whyText() << '\n';
        c.checkOutput();
        const auto it = replies.constFind(fact->shortName);
        if (it == replies.constEnd()) {
            c.out.flush();
            throw cli::UsageError(QStringLiteral("В файле ответов «%3» нет ответа на вопрос о сущности «%1» (краткое название «%2»)")
                                      .arg(fact->name, fact->shortName, answersFile),
                                  3);
        }
        if (!fact->nonDet && it->trustGiven && it->trust != 100)
            c.err << "zelmora-cli: " << answersFile << ":" << it->line << ": ответ на вопрос о сущности «" << fact->name
                  << "» детерминированный; достоверность " << it->trust << " не учтена, принята 100\n";
        outcome = fact->numeric ? dialogue.acceptNumber(it->text, it->trust)
                                : dialogue.acceptValue(it->valueId, it->trust);
        if (!outcome.refusal.isEmpty())
            throw cli::UsageError(QStringLiteral("%1:%2: %3").arg(answersFile).arg(it->line).arg(outcome.refusal), 1);
        if (--guard < 0)
            throw cli::UsageError(QStringLiteral("Диалог по задаче № %1 не заканчивается").arg(task), 1);
    }
    if (info.goal)
        for (const consultation::GoalResult &r : consultation::goalResults(task, info.goal, dialogue.sitting())) {
            c.out << "= " << kb::tsvField(r.mean) << '\t' << engine::cfText(r.trust) << '\n';
            c.checkOutput();
        }
    if (!whyNots.empty()) {
        const engine::Explanation x = explanation(dialogue.sitting());
        for (const WhyNot &w : whyNots) {
            c.out << '\n' << (w.valueId == -1 ? x.whyNotNumber(w.fact, w.number) : x.whyNot(w.fact, w.valueId)).join(u'\n')
                  << '\n';
            c.checkOutput();
        }
    }
    if (explain) {
        for (const QString &s : dialogue.steps()) {
            c.out << '\n' << eng.explain(s);
            c.checkOutput();
        }
        c.out << '\n';
    }
    return 0;
}

// Times one engine step at the A-th answer (20 by default) of a consultation in which every
// question is answered with the value the dialogue offers first, or the number 1.
int benchConsult(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.intOption(QStringLiteral("--runs"), 5);
    const int at = c.intOption(QStringLiteral("--at"), 20);
    if (runs < 1 || at < 1)
        throw c.usageError(QStringLiteral("параметры --runs и --at должны быть не меньше 1"));
    c.openKnowledgeBase();
    const TaskInfo info = readTask(task);

    engine::Engine eng(kb::defaultDb());
    eng.cleanTable();
    const qint64 sitting = eng.initBase(task, info.goal);
    engine::Engine::Step step = eng.dial(sitting);
    int answers = 0;
    struct {
        qint64 fact = 0, value = 0;
        double number = 0;
    } last;
    while (step.nextFact && answers < at) {
        const TaskFact *fact = info.byId(step.nextFact);
        const bool numeric = !fact || fact->numeric || !fact->firstValue;
        last = {step.nextFact, numeric ? -1 : fact->firstValue, numeric ? 1.0 : 0.0};
        consultation::Consultation::recordAnswer(sitting, last.fact, last.value, 100, last.number);
        ++answers;
        step = eng.dial(sitting);
    }
    if (answers == 0)
        throw cli::UsageError(QStringLiteral("Диалог по задаче № %1 не задаёт ни одного вопроса").arg(task), 1);
    if (answers < at)
        c.out << "the consultation ended after " << answers << " answers; timing the step at answer "
              << answers << "\n";
    // Each run takes the last answer back and gives it again, so every timed step does the
    // whole work of a real one: replay, and rows written.
    QList<double> warm, warmCpu, fresh, freshCpu;
    for (int i = 0; i < runs; ++i) {
        eng.backStep(sitting);
        consultation::Consultation::recordAnswer(sitting, last.fact, last.value, 100, last.number);
        cli::Stopwatch watch;
        eng.dial(sitting);
        warm << watch.wallMs();
        warmCpu << watch.cpuMs();
    }
    for (int i = 0; i < runs; ++i) {
        eng.backStep(sitting);
        consultation::Consultation::recordAnswer(sitting, last.fact, last.value, 100, last.number);
        // A fresh engine reads the task's knowledge first, as after a restart of the program.
        engine::Engine cold(kb::defaultDb());
        cli::Stopwatch watch;
        cold.dial(sitting);
        fresh << watch.wallMs();
        freshCpu << watch.cpuMs();
    }
    const QString t = QString::number(task);
    c.out << "task " << task << ": "
          << kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TRULE WHERE TASK_ID=") + t) << " rules; sitting "
          << sitting << ", step at answer " << answers << ": "
          << kb::scalarInteger(QStringLiteral("SELECT Count(*) FROM TDIALOG WHERE SITTING_ID=") + QString::number(sitting))
          << " rules evaluated\n";
    cli::printTimings(c.out, QStringLiteral("dial"), warm, warmCpu);
    cli::printTimings(c.out, QStringLiteral("dial (fresh engine)"), fresh, freshCpu);
    return 0;
}

// Times an answer as the window gives it: the answer recorded and the engine's step (the
// dialogue's own logic, with the next question read), then the network page's refresh: the
// sitting's marks read again and the network, loaded once as the window holds it, repainted
// at the window's size.
int benchStepRefresh(cli::Context &c)
{
    const qint64 task = c.requiredKeyOption(QStringLiteral("--task"));
    const int runs = c.intOption(QStringLiteral("--runs"), 5);
    const int at = c.intOption(QStringLiteral("--at"), 20);
    const int width = c.intOption(QStringLiteral("--width"), 1000);
    const int height = c.intOption(QStringLiteral("--height"), 800);
    const bool check = c.flag(QStringLiteral("--check"));
    if (runs < 1 || at < 1 || width < 1 || height < 1)
        throw c.usageError(QStringLiteral("параметры --runs, --at, --width и --height должны быть не меньше 1"));
    c.openKnowledgeBase();
    // Only the goal: the window holds no table of the task's entities of its own.
    const qint64 goal = readGoal(task);

    auto &dm = TDataModule1::instance();
    dm.BuildIfMissing(task, goal);
    network::LoadedNetwork loaded = network::loadNetwork(task, goal, 0);
    network::ViewState view;
    view.goal = loaded.goal;
    QImage image(width, height, QImage::Format_RGB32);
    network::PaintCache cache;
    auto repaint = [&] {
        QPainter painter(&image);
        network::paintNetwork(painter, image.size(), loaded, view, QFont(), {}, &cache);
    };
    repaint();

    consultation::CoreEngine eng;
    consultation::Consultation dialogue(eng);
    dialogue.cleanTable();
    // The answer the user gives: the first value the list offers, or the number 1.
    auto answer = [&] {
        const consultation::Question &q = dialogue.question();
        return q.symbolic() && !q.values.isEmpty() ? dialogue.acceptValue(q.values.first().id, 100)
                                                   : dialogue.acceptNumber(QStringLiteral("1"), 100);
    };
    consultation::Consultation::Outcome outcome = dialogue.start(task, goal);
    int answers = 0;
    while (!outcome.over && answers + 1 < at) {
        outcome = answer();
        if (!outcome.refusal.isEmpty())
            throw cli::UsageError(outcome.refusal, 1);
        ++answers;
    }
    if (outcome.over)
        throw cli::UsageError(QStringLiteral("Диалог по задаче № %1 заканчивается после %2-го ответа").arg(task).arg(answers), 1);
    QList<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        cli::Stopwatch watch;
        outcome = answer();
        loaded.marks = network::readSittingMarks(dialogue.sitting());
        repaint();
        times << watch.wallMs();
        cpu << watch.cpuMs();
        if (!outcome.refusal.isEmpty())
            throw cli::UsageError(outcome.refusal, 1);
        if (check) {
            // The picture brought up to the step's marks against one painted whole.
            QImage whole(image.size(), QImage::Format_RGB32);
            QPainter painter(&whole);
            network::paintNetwork(painter, whole.size(), loaded, view, QFont());
            painter.end();
            if (whole != image)
                throw cli::UsageError(QStringLiteral("Прогон %1: рисунок отличается от нарисованного заново целиком").arg(i + 1), 1);
        }
        // The answer is taken back, so that every run gives the same one.
        dialogue.stepBack();
    }
    c.out << "task " << task << ": " << loaded.vertices.size() << " vertices drawn on " << width << "x" << height
          << "; the answer " << (answers + 1) << " of sitting " << dialogue.sitting() << "; "
          << (cache.partial ? "the picture brought up to the new marks" : "the picture repainted whole") << "\n";
    cli::printTimings(c.out, QStringLiteral("answer and refresh"), times, cpu);
    return 0;
}

ZELMORA_CLI_COMMAND("consult", "--task N --answers ФАЙЛ [--explain] [--why] [--why-not СУЩНОСТЬ=ЗНАЧЕНИЕ]...",
                    "диалог по файлу ответов (с --explain — объяснение каждого шага, с --why — почему задан "
                    "каждый вопрос, с --why-not — почему сущность не получила значения)",
                    consultCommand);
ZELMORA_CLI_BENCH("consult", "--task N [--runs K] [--at A]",
                  "время одного шага машины вывода на A-м ответе (по умолчанию 20)", benchConsult);
ZELMORA_CLI_BENCH("step-refresh", "--task N [--runs K] [--at A] [--width W] [--height H] [--check]",
                  "время ответа в окне: шаг машины вывода и обновление рисунка сети (--check: сравнить каждый "
                  "рисунок с нарисованным заново целиком, вне замера)",
                  benchStepRefresh);

}  // namespace
