/*
 * Runs a question-and-answer consultation over an inference engine that is reached either through
 * the loaded library (LibraryEngine, one instance per process) or through the engine's code run in
 * this process (CoreEngine). Consultation::start opens a sitting and takes the opening step. Each
 * answer is checked, written to `questions`, passed to dial, and then afterStep either reads the
 * next entity's question from tfact and tvalue or ends the dialogue when the engine names fact 0.
 * One step text is kept per engine step, and resultsReport lists the goal's TRFACT rows at or
 * above the task's threshold, then explains each kept step. Both engines remember the last
 * sitting, so an empty step text is explained as the start of that sitting.
 */
#include "consultation/Consultation.h"

#include "engine/Engine.h"
#include "engine/Expression.h"
#include "kb/Sql.h"

#include <algorithm>
#include <cmath>

namespace consultation {

namespace {

// The dialogue keeps its opening step as an empty text, which the engine explains as the
// start of the latest sitting in the tables: with another workbench or zelmora-cli starting a
// consultation meanwhile, that is someone else's. So the start of the sitting this program
// works on is asked for by a step text that names it.
QString ownStep(const QString &stepText, int sitting)
{
    // Only a blank text is replaced, and only when a sitting is known; with sitting 0 the empty
    // text goes to the engine unchanged.
    return stepText.trimmed().isEmpty() && sitting > 0 ? engine::Engine::stepName(sitting, 0) : stepText;
}

// Forwards every call to UseDLL::instance() and notes the sitting that initBase returned, that
// dial was given or that backStep reported, so that explain can name it.
class LibraryEngine : public Engine {
public:
    void cleanTable() override { UseDLL::instance().Clean_table(); }
    int initBase(int task, int goal) override { return sitting_ = UseDLL::instance().Init_base(task, goal); }
    UseDLL::DialResult dial(int sitting, int valueId, int trust, double number) override
    {
        sitting_ = sitting;
        return UseDLL::instance().Dial(sitting, valueId, trust, number);
    }
    UseDLL::BackResult backStep(int sitting) override
    {
        const UseDLL::BackResult r = UseDLL::instance().BackStep(sitting);
        // After a step back, the sitting the library reports is kept, not the one passed in.
        sitting_ = r.sitting;
        return r;
    }
    QString explain(const QString &stepText) override
    {
        return UseDLL::instance().Explain(ownStep(stepText, sitting_));
    }

private:
    int sitting_ = 0;  // the sitting last started or continued
};

// The certainties the user can choose; anything else counts as full certainty.
int admissibleTrust(int trust) { return trust == 75 || trust == 50 ? trust : 100; }

}  // namespace

// The engine is built on kb::defaultDb(), so it reads the same rows that recordAnswer writes
// through kb.
CoreEngine::CoreEngine() : engine_(std::make_unique<engine::Engine>(kb::defaultDb())) {}
CoreEngine::~CoreEngine() = default;
void CoreEngine::cleanTable() { engine_->cleanTable(); }
int CoreEngine::initBase(int task, int goal) { return sitting_ = engine_->initBase(task, goal); }

// The value, certainty and number are ignored here: the core engine learns the answer only from
// the `questions` row that Consultation::record wrote just before. The step's second text goes
// into the result's third field.
UseDLL::DialResult CoreEngine::dial(int sitting, int, int, double)
{
    sitting_ = sitting;
    // The engine reads the answer from `questions`, where the consultation put it.
    const engine::Engine::Step step = engine_->dial(sitting);
    return {step.stepText, step.nextFact, step.secondText};
}

UseDLL::BackResult CoreEngine::backStep(int sitting)
{
    sitting_ = sitting;
    const engine::Engine::Step step = engine_->backStep(sitting);
    // The core engine's step carries no sitting, so the sitting passed in is returned as the
    // current one.
    return {sitting, step.nextFact, step.stepText};
}

QString CoreEngine::explain(const QString &stepText) { return engine_->explain(ownStep(stepText, sitting_)); }

Engine &libraryEngine()
{
    static LibraryEngine engine;
    return engine;
}

std::optional<double> parseAnswerNumber(const QString &text)
{
    // One rule for numbers everywhere: the engine's, which reads its expressions with it.
    double value = 0.0;
    // A parse failure and a non-finite value (infinity or NaN) both give no value, so a number too
    // large for a double is refused.
    if (!engine::parseDecimal(text, &value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString notANumberMessage(const QString &text)
{
    const QString hint = QStringLiteral("Введите число, например 37 или 36,6 (дробную часть можно "
                                        "отделить запятой или точкой).");
    // A blank field gets "no answer given" plus the hint; any other text is quoted trimmed,
    // followed by the hint.
    if (text.trimmed().isEmpty())
        return QStringLiteral("Ответ не введён.\n") + hint;
    return QStringLiteral("«%1» не является числом.\n").arg(text.trimmed()) + hint;
}

QString noValuesMessage()
{
    return QStringLiteral("У этой сущности нет допустимых значений, ответ выбрать не из чего.\n"
                          "Добавьте ей значения в редакторе значений или окончите диалог.");
}

QString noValueChosenMessage() { return QStringLiteral("Выберите ответ в списке значений."); }

QString noResultMessage()
{
    return QStringLiteral("Диалог окончен - результат не получен\nвследствии нехватки правил");
}

Consultation::Consultation(Engine &engine) : engine_(engine) {}

void Consultation::cleanTable() { engine_.cleanTable(); }

Consultation::Outcome Consultation::start(int task, int goal)
{
    // All per-dialogue state is reset before initBase, so nothing from an earlier sitting leaks
    // into the new one.
    lastStep_.clear();
    asked_ = 0;
    question_ = {};
    sitting_ = engine_.initBase(task, goal);
    steps_.clear();
    running_ = true;
    // The opening dial carries no answer: value 0, certainty 100, number 0.
    const UseDLL::DialResult r = engine_.dial(sitting_, 0, 100, 0.0);
    asked_ = r.nextFact;
    lastStep_ = r.stepText;
    // The opening step is explained as the start of the consultation, not by its own text.
    steps_ << QString();
    return afterStep();
}

Consultation::Outcome Consultation::acceptValue(int valueId, int trust)
{
    // Refusals leave asked_, question_ and steps_ untouched, so the same question stays. A value
    // id that is not in the shown list, including 0 for "none chosen" unless a value really has id
    // 0, is refused.
    if (!running_ || asked_ == 0)
        return {QStringLiteral("Диалог не начат."), false, false};
    if (question_.values.isEmpty())
        return {noValuesMessage(), false, false};
    const bool listed = std::any_of(question_.values.cbegin(), question_.values.cend(),
                                    [valueId](const AnswerValue &v) { return v.id == valueId; });
    if (!listed)
        return {noValueChosenMessage(), false, false};
    return record(valueId, trust, 0.0);
}

Consultation::Outcome Consultation::acceptNumber(const QString &text, int trust)
{
    if (!running_ || asked_ == 0)
        return {QStringLiteral("Диалог не начат."), false, false};
    const std::optional<double> number = parseAnswerNumber(text);
    if (!number)
        return {notANumberMessage(text), false, false};
    // A typed number is recorded with value id -1; goalResults selects numeric results by the same
    // -1.
    return record(-1, trust, *number);
}

Consultation::Outcome Consultation::record(int valueId, int trust, double number)
{
    // For an entity that allows certainty, 75 and 50 pass and anything else becomes 100 (for
    // example, 60 gives 100). For any other entity, every certainty is 100 (for example, 50 gives
    // 100).
    const int certainty = question_.nonDet ? admissibleTrust(trust) : 100;
    // The row is written before dial because CoreEngine::dial reads the answer only from
    // `questions`.
    recordAnswer(sitting_, asked_, valueId, certainty, number);

    UseDLL::DialResult r;
    try {
        r = engine_.dial(sitting_, valueId, certainty, number);
    } catch (...) {
        // The engine did not take the answer: it must not be replayed with the next one.
        // (An entity is asked once per sitting, so the pair names the answer.)
        kb::execSql(QStringLiteral("delete from questions where sitting_id=") + QString::number(sitting_) +
                    QStringLiteral(" and fact_id=") + QString::number(asked_));
        // The state is not advanced before the rethrow, so the question that failed is still the
        // one asked.
        throw;
    }
    lastStep_ = r.stepText;
    asked_ = r.nextFact;
    // The last step of a consultation without a result has an empty step text, which would
    // explain as the start once more; the engine names that step in its second text.
    steps_ << (lastStep_.isEmpty() && asked_ == 0 && !r.secondText.isEmpty() ? r.secondText : lastStep_);
    return afterStep();
}

Consultation::Outcome Consultation::afterStep()
{
    Outcome out;
    // Fact 0 means the engine has nothing more to ask. An empty last step text marks a dialogue
    // that ended without a result.
    if (asked_ == 0) {
        running_ = false;
        question_ = {};
        out.over = true;
        out.noResult = lastStep_.isEmpty();
    } else {
        question_ = readQuestion(asked_);
    }
    return out;
}

int Consultation::stepBack()
{
    // canStepBack needs more than the opening entry, so the opening empty step is never removed.
    // When it is false, the current entity is returned unchanged.
    if (!canStepBack())
        return asked_;
    // The engine is asked first; if backStep throws, steps_ and the rest of the state stay as they
    // were.
    const UseDLL::BackResult r = engine_.backStep(sitting_);
    steps_.removeLast();
    sitting_ = r.sitting;
    asked_ = r.fact;
    lastStep_ = r.stepText;
    // A step back that leaves no entity to ask clears the question instead of reading fact 0.
    question_ = asked_ ? readQuestion(asked_) : Question{};
    return asked_;
}

void Consultation::finish()
{
    running_ = false;
    asked_ = 0;
    question_ = {};
}

void Consultation::recordAnswer(int sitting, int fact, int valueId, int trust, double number)
{
    // Every value, including the integer ids, is bound with setFloat; the number goes in nnum.
    kb::Query insert(QStringLiteral("insert into questions  (sitting_id, fact_id, value_ans, trust, nnum) "
                                    " values (:P0, :P1, :P2, :P3, :P4)"));
    insert.setFloat(QStringLiteral("P0"), sitting);
    insert.setFloat(QStringLiteral("P1"), fact);
    insert.setFloat(QStringLiteral("P2"), valueId);
    insert.setFloat(QStringLiteral("P3"), trust);
    insert.setFloat(QStringLiteral("P4"), number);
    insert.exec();
}

Question Consultation::readQuestion(int fact)
{
    Question q;
    q.fact = fact;
    // For an unknown fact, q keeps an empty type, so it counts as numeric and gets no value list.
    kb::Query f(QStringLiteral("select fact_text, fact_Question, type, non_det  from tfact  where fact_id=") +
                QString::number(fact));
    f.open();
    if (!f.eof()) {
        q.text = f.asString(QStringLiteral("fact_text"));
        q.question = f.asString(QStringLiteral("fact_Question"));
        q.type = f.asString(QStringLiteral("type"));
        q.nonDet = f.asInteger(QStringLiteral("non_det")) != 0;
    }
    f.close();
    if (q.symbolic()) {
        // Values are listed in the order of their text (value_mean), not of their ids.
        kb::Query v(QStringLiteral("select value_id, value_mean, value_text, value_picture  from tvalue where  fact_id=") +
                    QString::number(fact) + QStringLiteral(" order by value_mean"));
        v.open();
        for (; !v.eof(); v.next())
            q.values.append({int(v.asInteger(QStringLiteral("value_id"))), v.asString(QStringLiteral("value_mean"))});
    }
    return q;
}

void Consultation::cleanAuxiliaryTables()
{
    kb::execSql(QStringLiteral("delete from tdialog  "));
    kb::execSql(QStringLiteral("delete from tnextver "));
    kb::execSql(QStringLiteral("delete from trfact   "));
}

QList<GoalResult> goalResults(int task, int goal, int sitting)
{
    // Only rows with TRUST at or above this task threshold reach the results.
    const qint64 threshold =
        kb::scalarInteger(QStringLiteral("SELECT TRUSTLIMIT FROM TTASK  WHERE TASK_ID=") + QString::number(task));
    QString type;
    {
        kb::Query t(QStringLiteral("select type from TFact where fact_id=") + QString::number(goal));
        t.open();
        if (!t.eof())
            type = t.value(0).toString();
    }
    const QString tail = QStringLiteral(" AND R.FACT_ID=") + QString::number(goal) +
                         QStringLiteral(" AND R.SITTING_ID=") + QString::number(sitting) +
                         QStringLiteral(" AND TRUST>=") + QString::number(threshold);
    // The symbolic test matches Question::symbolic (trimmed, case-insensitive "C"). A symbolic
    // goal joins TVALUE for the value text, and its rows keep the database order. A numeric goal
    // takes rows with VALUE_ID -1, uses their VALUE_NUMBER and sorts them by falling TRUST.
    const QString sql =
        type.trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0
            ? QStringLiteral(" SELECT VALUE_MEAN MEAN, TRUST, COMMENT  FROM TRFACT R, TVALUE V  WHERE R.VALUE_ID=V.VALUE_ID") + tail
            : QStringLiteral(" SELECT VALUE_NUMBER  MEAN, TRUST, COMMENT  FROM TRFACT R  WHERE R.VALUE_ID=-1") + tail +
                  QStringLiteral(" ORDER BY TRUST DESC");
    QList<GoalResult> rows;
    kb::Query results(sql);
    results.open();
    for (; !results.eof(); results.next())
        rows.append({results.asString(QStringLiteral("MEAN")), results.asFloat(QStringLiteral("TRUST"))});
    return rows;
}

std::optional<SittingTask> sittingTask(int sitting)
{
    kb::Query q(QStringLiteral("SELECT TASK_ID, GOAL_ID FROM TSitting WHERE SITTING_ID=") + QString::number(sitting));
    q.open();
    if (q.eof())
        return std::nullopt;
    // Only the first row for the sitting is read.
    return SittingTask{int(q.asInteger(QStringLiteral("TASK_ID"))), int(q.asInteger(QStringLiteral("GOAL_ID")))};
}

kb::Report resultsReport(int task, int goal, int sitting, const QStringList &steps, Engine &engine)
{
    // The user may have made another task current since the consultation: its goal and
    // threshold say nothing of this sitting's results.
    if (const std::optional<SittingTask> own = sittingTask(sitting)) {
        // A recorded sitting overrides the task and goal passed in; these are used only when none
        // is recorded.
        task = own->task;
        goal = own->goal;
    }
    kb::Report report;
    report.bold(QStringLiteral("Результаты диалога:"));
    report.bold(QStringLiteral(" "));
    const QList<GoalResult> results = goalResults(task, goal, sitting);
    if (results.isEmpty())
        report.plain(QStringLiteral("Отсутствуют. Если диалог был производился, то из-за недостатка правил."));
    // For example, two results give "1)A - КД=80", "или", "2)B - КД=60"; no results leave only the
    // "Отсутствуют" line.
    for (int n = 1; n <= results.size(); ++n) {
        if (n > 1)
            report.plain(QStringLiteral("или"));
        report.plain(QString::number(n) + QStringLiteral(")") + results[n - 1].mean + QStringLiteral(" - ") +
                     QStringLiteral("КД=") + QVariant(results[n - 1].trust).toString());
    }
    report.bold(QString());
    report.bold(QStringLiteral("Ход диалога:"));
    for (const QString &step : steps) {
        // Each explanation has CRLF turned into LF and trailing newlines dropped. An explanation
        // that ends up empty adds nothing; otherwise each of its lines becomes one plain report
        // line.
        QString text = engine.explain(step);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (text.isEmpty())
            continue;
        for (const QString &line : text.split(QLatin1Char('\n')))
            report.plain(line);
    }
    return report;
}

}  // namespace consultation
