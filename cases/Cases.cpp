/*
 * Stores, runs and reports the test cases of a task. A case is a named list of answers to entities
 * plus the expected goal values with their certainty. The storage functions read and write TCase,
 * TCaseAnswer and TCaseResult. runCase checks that a case still fits the loaded engine::Knowledge,
 * replays its answers through engine::runAnswers and compares the goal values by compareLines.
 * recordCase and the text parsers build cases from a run, a sitting or typed lines, while junitXml
 * and statusText turn the verdicts in TaskRun into a report and a status-bar line.
 */
#include "cases/Cases.h"

#include "engine/Engine.h"
#include "engine/Expression.h"
#include "engine/Run.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QDateTime>
#include <QSqlError>
#include <QHash>
#include <QThread>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <thread>

namespace cases {

namespace {

// Twelve significant digits hide floating-point noise: 0.1+0.2 is written as 0.3.
QString numberText(double v) { return QString::number(v, 'g', 12); }

// Certainty factors are compared and stored to two decimals: 0.125 becomes 0.13 and 0.124 becomes
// 0.12.
double rounded(double cf) { return std::round(cf * 100.0) / 100.0; }

// The tolerance is relative above magnitude 1 and absolute below it: 1000 and 1000.0000005 are
// equal, but 0.1 and 0.1000001 are not.
bool sameNumber(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

// Two results name the same value of the goal: the same value of the list, or equal numbers.
bool sameValue(const Expected &a, const Expected &b)
{
    // A valueId of -1 marks a number; a list value on either side lets the ids decide, so a number
    // never matches a list value.
    if (a.valueId != -1 || b.valueId != -1)
        return a.valueId == b.valueId;
    return sameNumber(a.number, b.number);
}

QString quoted(const QString &s) { return QStringLiteral("«%1»").arg(s); }

// Russian agreement of a verb with a count: 1, 21, 31 ... take the singular.
QString agreed(int n, const char *one, const char *many)
{
    // Only a count ending in 1, but not in 11, takes the singular: 1, 21 and 101 are singular,
    // while 11 and 111 are not.
    const bool single = n % 10 == 1 && n % 100 != 11;
    return QString::number(n) + u' ' + QString::fromUtf8(single ? one : many);
}

}  // namespace

QString verdictText(Verdict v)
{
    // Failed, and any value outside the enum, fall through to the same text.
    switch (v) {
    case Verdict::Same:
        return QStringLiteral("совпадает");
    case Verdict::Different:
        return QStringLiteral("отличается");
    case Verdict::Failed:
        break;
    }
    return QStringLiteral("не выполнен");
}

// --- Storage ----------------------------------------------------------------------------------

namespace {

// Reads one case's answers and expectations in key order and appends them to c; loadCase uses it,
// while loadCases reads every case in two queries instead.
void readDetails(QSqlDatabase db, Case &c)
{
    kb::Query a(QStringLiteral("SELECT FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, FACT_NAME, VALUE_MEAN FROM TCaseAnswer "
                               "WHERE CASE_ID=:P0 ORDER BY CASEANSWER_ID"),
                db);
    a.setInteger(QStringLiteral("P0"), c.id);
    a.open();
    for (; !a.eof(); a.next()) {
        CaseAnswer r;
        r.factId = a.asInteger(QStringLiteral("FACT_ID"));
        r.valueId = a.asInteger(QStringLiteral("VALUE_ID"));
        r.number = a.asFloat(QStringLiteral("VALUE_NUMBER"));
        r.trust = int(a.asInteger(QStringLiteral("TRUST")));
        r.factName = a.asString(QStringLiteral("FACT_NAME"));
        r.valueMean = a.asString(QStringLiteral("VALUE_MEAN"));
        c.answers.push_back(r);
    }
    kb::Query e(QStringLiteral("SELECT VALUE_ID, VALUE_NUMBER, TRUST, VALUE_MEAN FROM TCaseResult "
                               "WHERE CASE_ID=:P0 ORDER BY CASERESULT_ID"),
                db);
    e.setInteger(QStringLiteral("P0"), c.id);
    e.open();
    for (; !e.eof(); e.next()) {
        Expected x;
        x.valueId = e.asInteger(QStringLiteral("VALUE_ID"));
        x.number = e.asFloat(QStringLiteral("VALUE_NUMBER"));
        // Expectations keep a fractional certainty factor, while answers hold a whole-number
        // trust.
        x.trust = e.asFloat(QStringLiteral("TRUST"));
        x.mean = e.asString(QStringLiteral("VALUE_MEAN"));
        c.expected.push_back(x);
    }
}

Case caseOfRow(const kb::Query &q)
{
    Case c;
    c.id = q.asInteger(QStringLiteral("CASE_ID"));
    c.taskId = q.asInteger(QStringLiteral("TASK_ID"));
    c.name = q.asString(QStringLiteral("CASE_NAME"));
    c.created = q.asString(QStringLiteral("CREATED"));
    return c;
}

}  // namespace

// With task 0, every case of every task is loaded, ordered by task and then by name.
std::vector<Case> loadCases(QSqlDatabase db, qint64 task)
{
    std::vector<Case> out;
    kb::Query q(db);
    if (task) {
        q.setSql(QStringLiteral("SELECT CASE_ID, TASK_ID, CASE_NAME, CREATED FROM TCase WHERE TASK_ID=:P0 "
                                "ORDER BY CASE_NAME COLLATE RUSSIAN, CASE_ID"));
        q.setInteger(QStringLiteral("P0"), task);
    } else {
        q.setSql(QStringLiteral("SELECT CASE_ID, TASK_ID, CASE_NAME, CREATED FROM TCase "
                                "ORDER BY TASK_ID, CASE_NAME COLLATE RUSSIAN, CASE_ID"));
    }
    q.open();
    for (; !q.eof(); q.next())
        out.push_back(caseOfRow(q));
    q.close();
    if (out.empty())
        return out;
    // The answers and expectations of all the cases in two reads, not two per case: a task
    // may have a thousand cases of a hundred answers.
    QHash<qint64, size_t> index;
    // Maps each case key to its position in out, so detail rows are routed without a search.
    for (size_t i = 0; i < out.size(); ++i)
        index.insert(out[i].id, i);
    // The same task filter applies to both detail reads; with task 0 they read the whole tables.
    const QString scope = task ? QStringLiteral(" WHERE CASE_ID IN (SELECT CASE_ID FROM TCase WHERE TASK_ID=%1)").arg(task)
                               : QString();
    // Read by column number, forward only: a thousand generated cases are a million answers.
    QSqlQuery a = kb::selectOnce(db, QStringLiteral("SELECT CASE_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, FACT_NAME, "
                                                    "VALUE_MEAN FROM TCaseAnswer") +
                                         scope + QStringLiteral(" ORDER BY CASE_ID, CASEANSWER_ID"));
    size_t at = 0;
    // Rows arrive sorted by CASE_ID, so the hash is consulted only when the key changes: the 100
    // answers of one case cost one lookup.
    qint64 atId = 0;
    while (a.next()) {
        const qint64 id = kb::wholeNumber(a.value(0));
        if (id != atId) {
            const auto found = index.constFind(id);
            // Rows whose key is not in out are skipped.
            if (found == index.constEnd())
                continue;
            at = *found;
            atId = id;
        }
        CaseAnswer r;
        r.factId = kb::wholeNumber(a.value(1));
        r.valueId = kb::wholeNumber(a.value(2));
        r.number = a.value(3).toDouble();
        r.trust = int(kb::wholeNumber(a.value(4)));
        r.factName = a.value(5).toString();
        r.valueMean = a.value(6).toString();
        out[at].answers.push_back(std::move(r));
    }
    // finish() releases the forward-only result before the next read on the same connection.
    a.finish();
    QSqlQuery e = kb::selectOnce(db, QStringLiteral("SELECT CASE_ID, VALUE_ID, VALUE_NUMBER, TRUST, VALUE_MEAN FROM TCaseResult") +
                                         scope + QStringLiteral(" ORDER BY CASE_ID, CASERESULT_ID"));
    // There are far fewer expectations than answers, so each row looks up its case directly.
    while (e.next()) {
        const auto found = index.constFind(kb::wholeNumber(e.value(0)));
        if (found == index.constEnd())
            continue;
        Expected x;
        x.valueId = kb::wholeNumber(e.value(1));
        x.number = e.value(2).toDouble();
        x.trust = e.value(3).toDouble();
        x.mean = e.value(4).toString();
        out[*found].expected.push_back(x);
    }
    return out;
}

// Returns nothing when the key has no row; the header query is closed before the detail reads.
std::optional<Case> loadCase(QSqlDatabase db, qint64 id)
{
    kb::Query q(QStringLiteral("SELECT CASE_ID, TASK_ID, CASE_NAME, CREATED FROM TCase WHERE CASE_ID=:P0"), db);
    q.setInteger(QStringLiteral("P0"), id);
    q.open();
    if (q.eof())
        return std::nullopt;
    Case c = caseOfRow(q);
    q.close();
    readDetails(db, c);
    return c;
}

// Saves in one transaction. A case with id 0 is inserted and gets its new key. An existing case
// has its name updated and its answers and expectations deleted. Both lists are then written
// afresh in vector order, so the stored order follows c. TASK_ID and CREATED are written only on
// insert.
qint64 saveCase(QSqlDatabase db, Case &c)
{
    kb::Transaction tx(db);
    // The creation time is filled once, as local time in ISO form, and is kept on later saves.
    if (c.created.isEmpty())
        c.created = QDateTime::currentDateTime().toString(Qt::ISODate);
    if (!c.id) {
        QSqlQuery q(db);
        if (!kb::prepareSql(q, db, QStringLiteral("INSERT INTO TCase (TASK_ID, CASE_NAME, CREATED) VALUES (:P0, :P1, :P2)")))
            throw kb::DbError(kb::errorText(q.lastError(), db));
        q.bindValue(QStringLiteral(":P0"), c.taskId);
        q.bindValue(QStringLiteral(":P1"), c.name);
        q.bindValue(QStringLiteral(":P2"), c.created);
        if (!q.exec())
            throw kb::DbError(kb::errorText(q.lastError(), db));
        c.id = kb::insertedKey(q, db);
    } else {
        kb::Query q(QStringLiteral("UPDATE TCase SET CASE_NAME=:P0 WHERE CASE_ID=:P1"), db);
        q.setString(QStringLiteral("P0"), c.name);
        q.setInteger(QStringLiteral("P1"), c.id);
        q.exec();
        // No row updated means the case was deleted elsewhere; the throw leaves before commit().
        if (q.rowsAffected() == 0)
            throw CaseError(QStringLiteral("Пример %1 удалён: изменения не записаны").arg(quoted(c.name)));
        for (const char *table : {"TCaseAnswer", "TCaseResult"}) {
            kb::Query d(QStringLiteral("DELETE FROM %1 WHERE CASE_ID=:P0").arg(QLatin1String(table)), db);
            d.setInteger(QStringLiteral("P0"), c.id);
            d.exec();
        }
    }
    for (const CaseAnswer &a : c.answers) {
        kb::Query q(QStringLiteral("INSERT INTO TCaseAnswer (CASE_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, FACT_NAME, "
                                   "VALUE_MEAN) VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6)"),
                    db);
        q.setInteger(QStringLiteral("P0"), c.id);
        q.setInteger(QStringLiteral("P1"), a.factId);
        q.setInteger(QStringLiteral("P2"), a.valueId);
        q.setFloat(QStringLiteral("P3"), a.number);
        q.setInteger(QStringLiteral("P4"), a.trust);
        q.setString(QStringLiteral("P5"), a.factName);
        q.setString(QStringLiteral("P6"), a.valueMean);
        q.exec();
    }
    for (const Expected &e : c.expected) {
        kb::Query q(QStringLiteral("INSERT INTO TCaseResult (CASE_ID, VALUE_ID, VALUE_NUMBER, TRUST, VALUE_MEAN) "
                                   "VALUES (:P0, :P1, :P2, :P3, :P4)"),
                    db);
        q.setInteger(QStringLiteral("P0"), c.id);
        q.setInteger(QStringLiteral("P1"), e.valueId);
        q.setFloat(QStringLiteral("P2"), e.number);
        // The expected certainty is rounded to two decimals on the way in, the same rounding
        // CompareLine::same uses.
        q.setFloat(QStringLiteral("P3"), rounded(e.trust));
        q.setString(QStringLiteral("P4"), e.mean);
        q.exec();
    }
    tx.commit();
    return c.id;
}

// The child rows go before the case row, all in one transaction; a missing key deletes nothing.
void deleteCase(QSqlDatabase db, qint64 id)
{
    kb::Transaction tx(db);
    for (const char *table : {"TCaseAnswer", "TCaseResult", "TCase"}) {
        kb::Query d(QStringLiteral("DELETE FROM %1 WHERE CASE_ID=:P0").arg(QLatin1String(table)), db);
        d.setInteger(QStringLiteral("P0"), id);
        d.exec();
    }
    tx.commit();
}

int caseCount(QSqlDatabase db, qint64 task)
{
    return int(kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TCase WHERE TASK_ID=") + QString::number(task), db));
}

// --- Running ----------------------------------------------------------------------------------

qint64 goalOf(const engine::Knowledge &k)
{
    // The first fact marked as goal; 0 means no goal, which both runCase and recordCase refuse.
    for (const engine::Fact &f : k.facts)
        if (f.goal)
            return f.id;
    return 0;
}

std::vector<engine::Answer> engineAnswers(const Case &c)
{
    std::vector<engine::Answer> out;
    out.reserve(c.answers.size());
    for (const CaseAnswer &a : c.answers)
        out.push_back({a.factId, a.valueId, a.trust, a.number});
    return out;
}

namespace {

// Turns the run's goal rows into Expected records, naming a list value by its meaning, or by its
// number when k no longer has it.
std::vector<Expected> actualOf(const engine::Knowledge &k, const engine::RunResult &run, qint64 goal)
{
    std::vector<Expected> out;
    for (const engine::ResultRow &row : engine::goalValues(run, goal, k.trustLimit)) {
        Expected e;
        e.valueId = row.valueId;
        e.number = row.number;
        e.trust = row.trust;
        if (row.valueId == -1) {
            e.mean = numberText(row.number);
        } else {
            const engine::Value *v = k.value(row.valueId);
            e.mean = v ? v->mean : QString::number(row.valueId);
        }
        out.push_back(e);
    }
    return out;
}

// Why a case cannot run on this knowledge: an entity or a value it names is gone, or has
// changed its kind. Empty when it can.
QString staleness(const engine::Knowledge &k, const Case &c, qint64 goal)
{
    // Answers are checked in case order, and only the first problem is reported.
    for (const CaseAnswer &a : c.answers) {
        const engine::Fact *f = k.fact(a.factId);
        if (!f)
            return QStringLiteral("сущность %1 удалена из задачи").arg(quoted(a.factName));
        if (a.valueId == -1) {
            if (!f->numeric)
                return QStringLiteral("сущность %1 больше не числовая, а в примере на неё ответ числом %2")
                    .arg(quoted(f->name), a.valueMean);
            continue;
        }
        const engine::Value *v = k.value(a.valueId);
        // A value that now belongs to another entity counts as deleted too.
        if (!v || v->factId != a.factId)
            return QStringLiteral("значение %1 сущности %2 удалено").arg(quoted(a.valueMean), quoted(f->name));
    }
    const engine::Fact *g = k.fact(goal);
    for (const Expected &e : c.expected) {
        // A numeric expectation names no value, so it cannot go stale.
        if (e.valueId == -1)
            continue;
        const engine::Value *v = k.value(e.valueId);
        if (!v || v->factId != goal)
            return QStringLiteral("ожидаемое значение %1 цели %2 удалено").arg(quoted(e.mean), quoted(g ? g->name : QString()));
    }
    return {};
}

}  // namespace

// Checks run in order: the task exists, a goal is set, the case still fits; only then does the
// engine run. Each early return sets reason and leaves verdict at Outcome's default.
Outcome runCase(const engine::Knowledge &k, const Case &c)
{
    Outcome o;
    // Knowledge loaded for a missing task has neither a name nor facts.
    if (k.taskName.isEmpty() && k.facts.empty()) {
        o.reason = QStringLiteral("задача № %1 не найдена").arg(c.taskId);
        return o;
    }
    o.goal = goalOf(k);
    if (!o.goal) {
        o.reason = QStringLiteral("в задаче %1 не задана цель: результаты сравнивать не с чем").arg(quoted(k.taskName));
        return o;
    }
    if (const QString stale = staleness(k, c, o.goal); !stale.isEmpty()) {
        o.reason = stale;
        return o;
    }
    o.run = engine::runAnswers(k, o.goal, engineAnswers(c));
    o.ran = true;
    o.actual = actualOf(k, o.run, o.goal);
    // An unanswered question stops the comparison even though ran is true, so actual may be
    // partial.
    if (o.run.pending) {
        const engine::Fact *f = k.fact(o.run.pending);
        o.reason = QStringLiteral("машина вывода спрашивает о сущности %1, а ответа на этот вопрос в примере нет")
                       .arg(quoted(f ? f->name : QString::number(o.run.pending)));
        return o;
    }
    if (sameResults(c.expected, o.actual)) {
        o.verdict = Verdict::Same;
        return o;
    }
    o.verdict = Verdict::Different;
    QStringList differences;
    // Only differing lines make up the reason, one part per unmatched or changed value, joined by
    // "; ".
    for (const CompareLine &l : compareLines(c.expected, o.actual)) {
        if (l.same())
            continue;
        differences << QStringLiteral("%1: ожидался КД %2, получен %3")
                           .arg(quoted(l.mean), l.expected ? engine::cfText(*l.expected) : QStringLiteral("—"),
                                l.actual ? engine::cfText(*l.actual) : QStringLiteral("—"));
    }
    o.reason = differences.join(QStringLiteral("; "));
    return o;
}

int TaskRun::count(Verdict v) const
{
    return int(std::count_if(outcomes.begin(), outcomes.end(), [v](const Outcome &o) { return o.verdict == v; }));
}

std::vector<Outcome> runCases(const engine::Knowledge &k, const std::vector<Case> &cases)
{
    // Each thread writes only its own indices of out, and k and cases are only read, so no locking
    // is needed.
    std::vector<Outcome> out(cases.size());
    auto work = [&](size_t from, size_t step) {
        for (size_t i = from; i < cases.size(); i += step) {
            out[i] = runCase(k, cases[i]);
            // Passing cases keep no run result; the others keep theirs for inspection.
            if (out[i].verdict == Verdict::Same)
                out[i].run = engine::RunResult();
        }
    };
    // A few cases are not worth a thread; a long list is dealt out case by case, so that a
    // slow case does not hold up a whole share.
    const size_t threads = std::min<size_t>(std::max(1, QThread::idealThreadCount()), (cases.size() + 7) / 8);
    if (threads <= 1) {
        work(0, 1);
        return out;
    }
    std::vector<std::thread> pool;
    // Thread t takes cases t, t+threads, t+2·threads and so on; the calling thread takes share 0
    // itself.
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work, t, threads);
    work(0, threads);
    for (std::thread &t : pool)
        t.join();
    return out;
}

TaskRun runTask(QSqlDatabase db, qint64 task)
{
    TaskRun r;
    r.task = task;
    r.cases = loadCases(db, task);
    // With no cases, the knowledge is never loaded.
    if (r.cases.empty())
        return r;
    const engine::Knowledge k = engine::Knowledge::load(db, task);
    r.outcomes = runCases(k, r.cases);
    return r;
}

QString statusText(int same, int different, int failed)
{
    // No cases at all gives an empty text, so the status bar shows nothing.
    if (same + different + failed == 0)
        return {};
    // For example, 21, 1 and 1 give "Примеры: 21 совпадает, 1 отличается, 1 не выполняется"; the
    // failure part appears only when it is non-zero.
    QString text = QStringLiteral("Примеры: ") + agreed(same, "совпадает", "совпадают") + QStringLiteral(", ") +
                   agreed(different, "отличается", "отличаются");
    if (failed)
        text += QStringLiteral(", ") + agreed(failed, "не выполняется", "не выполняются");
    return text;
}

bool CompareLine::same() const
{
    // Both absent, or both present and equal at two decimals: 80.004 and 79.996 both round to
    // 80.00 and count as the same.
    return expected.has_value() == actual.has_value() && (!expected || rounded(*expected) == rounded(*actual));
}

// Pairs each expected value with the first unused actual value that names the same goal value,
// then appends the unmatched actual values. Expected {A,B} against actual {B,C} gives A(expected,
// —), B(expected, actual), C(—, actual).
std::vector<CompareLine> compareLines(const std::vector<Expected> &expected, const std::vector<Expected> &actual)
{
    std::vector<CompareLine> out;
    std::vector<bool> used(actual.size(), false);
    for (const Expected &e : expected) {
        CompareLine line{e.mean, e.trust, std::nullopt};
        for (size_t i = 0; i < actual.size(); ++i)
            if (!used[i] && sameValue(e, actual[i])) {
                used[i] = true;
                line.actual = actual[i].trust;
                break;
            }
        out.push_back(line);
    }
    for (size_t i = 0; i < actual.size(); ++i)
        if (!used[i])
            out.push_back({actual[i].mean, std::nullopt, actual[i].trust});
    return out;
}

bool sameResults(const std::vector<Expected> &a, const std::vector<Expected> &b)
{
    const std::vector<CompareLine> lines = compareLines(a, b);
    return std::all_of(lines.begin(), lines.end(), [](const CompareLine &l) { return l.same(); });
}

// Writes one readable line per engine event in run order; event kinds not listed produce no line.
QStringList courseLines(const engine::Knowledge &k, const engine::RunResult &run)
{
    auto factName = [&](qint64 id) {
        const engine::Fact *f = k.fact(id);
        return f ? quoted(f->name) : QStringLiteral("сущность № %1").arg(id);
    };
    auto valueText = [&](qint64 valueId, double number) {
        if (valueId == -1)
            return numberText(number);
        const engine::Value *v = k.value(valueId);
        return v ? quoted(v->mean) : QStringLiteral("значение № %1").arg(valueId);
    };
    auto subtaskName = [&](qint64 id) {
        const engine::Subtask *s = k.subtask(id);
        // With an implicit subtask, every subtask line names all the task's rules, whatever the
        // id.
        return k.implicitSubtask ? QStringLiteral("«все правила задачи»")
                                 : (s ? quoted(s->name) : QStringLiteral("№ %1").arg(id));
    };
    QStringList lines;
    for (const engine::Event &e : run.events) {
        switch (e.kind) {
        case engine::Event::SubtaskStart:
            lines << QStringLiteral("Подзадача %1.").arg(subtaskName(e.subtaskId));
            break;
        case engine::Event::Question:
            lines << QStringLiteral("Вопрос о сущности %1: ответ %2, КД %3.")
                         .arg(factName(e.factId), valueText(e.valueId, e.number), engine::cfText(e.cf));
            break;
        case engine::Event::AnswerFault:
            lines << QStringLiteral("Ответ о сущности %1 не принят: %2.").arg(factName(e.factId), e.text);
            break;
        case engine::Event::RuleFired:
            lines << QStringLiteral("Правило № %1 сработало (посылка %2): %3 = %4, КД %5.")
                         .arg(e.ruleId)
                         .arg(engine::cfText(e.premise), factName(e.factId), valueText(e.valueId, e.number),
                              engine::cfText(e.total));
            break;
        case engine::Event::RuleRejected:
            lines << (e.text.isEmpty() ? QStringLiteral("Правило № %1 отвергнуто (степень условия %2).")
                                             .arg(e.ruleId)
                                             .arg(engine::cfText(e.degree))
                                       : QStringLiteral("Правило № %1 отвергнуто: %2.").arg(e.ruleId).arg(e.text));
            break;
        case engine::Event::Normalised:
            lines << QStringLiteral("КД значений %1 нормализованы.").arg(factName(e.factId));
            break;
        case engine::Event::MetaSwitch:
            lines << QStringLiteral("Метаправило № %1 сработало: переход на подзадачу %2.")
                         .arg(e.metaId)
                         .arg(subtaskName(e.subtaskId));
            break;
        case engine::Event::GoalCertain:
            lines << QStringLiteral("Цель %1 получила значение %2 с КД 100.")
                         .arg(factName(e.factId), valueText(e.valueId, e.number));
            break;
        case engine::Event::Pending:
            lines << QStringLiteral("Следующий вопрос: о сущности %1 — ответа в примере нет.").arg(factName(e.factId));
            break;
        case engine::Event::Finished:
            lines << QStringLiteral("Консультация окончена.");
            break;
        case engine::Event::ChainTooLong:
            lines << QStringLiteral("Цепочка правил слишком длинна: %1 не выводится.").arg(factName(e.factId));
            break;
        default:
            break;
        }
    }
    return lines;
}

// --- Recording --------------------------------------------------------------------------------

namespace {

// A missing entity or value leaves an empty name in the stored answer.
CaseAnswer caseAnswerOf(const engine::Knowledge &k, const engine::Answer &a)
{
    CaseAnswer r;
    r.factId = a.factId;
    r.valueId = a.valueId;
    r.number = a.number;
    r.trust = a.trust;
    const engine::Fact *f = k.fact(a.factId);
    r.factName = f ? f->name : QString();
    if (a.valueId == -1) {
        r.valueMean = numberText(a.number);
    } else {
        const engine::Value *v = k.value(a.valueId);
        r.valueMean = v ? v->mean : QString();
    }
    return r;
}

}  // namespace

// Runs the answers once and stores the engine's own goal values as the expectations; with no goal,
// or with a question left unanswered, nothing is recorded.
Case recordCase(const engine::Knowledge &k, const QString &name, const std::vector<engine::Answer> &answers)
{
    Case c;
    c.taskId = k.taskId;
    c.name = name;
    const qint64 goal = goalOf(k);
    if (!goal)
        throw CaseError(QStringLiteral("В задаче %1 не задана цель: пример записать нельзя").arg(quoted(k.taskName)));
    const engine::RunResult run = engine::runAnswers(k, goal, answers);
    if (run.pending) {
        const engine::Fact *f = k.fact(run.pending);
        throw CaseError(QStringLiteral("Нет ответа на вопрос о сущности %1 (краткое название «%2»)")
                            .arg(quoted(f ? f->name : QString()), f ? f->shortName.trimmed() : QString()));
    }
    // Only answers to questions the run asked are kept, in the order asked, and answers it never
    // asked are dropped; for a fact answered twice, the later answer wins in the hash.
    QHash<qint64, engine::Answer> byFact;
    for (const engine::Answer &a : answers)
        byFact.insert(a.factId, a);
    for (const qint64 fact : run.asked)
        if (byFact.contains(fact))
            c.answers.push_back(caseAnswerOf(k, byFact.value(fact)));
    c.expected = actualOf(k, run, goal);
    return c;
}

Case caseFromSitting(QSqlDatabase db, const engine::Knowledge &k, qint64 sitting, const QString &name)
{
    return recordCase(k, name, engine::sittingAnswers(db, sitting));
}

// Parses lines of the form "short name = answer [; certainty]", skipping blank lines and lines
// starting with '#'; each error names where and the line.
std::vector<engine::Answer> parseAnswers(const engine::Knowledge &k, const QString &text, const QString &where)
{
    std::vector<engine::Answer> out;
    QHash<QString, int> seen;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Line numbers are one-based: the third line of where "a.txt" is reported as "a.txt:3: ".
        const QString at = QStringLiteral("%1:%2: ").arg(where).arg(i + 1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            throw CaseError(at + QStringLiteral("ожидается строка «краткое название = ответ»"));
        const QString shortName = line.left(eq).trimmed();
        QString answer = line.mid(eq + 1).trimmed();
        engine::Answer a;
        // "; certainty" ends the line only when a whole number follows the last ';'.
        const qsizetype semi = answer.lastIndexOf(u';');
        bool given = false;
        const qint64 trust = semi >= 0 ? answer.mid(semi + 1).trimmed().toLongLong(&given) : 0;
        if (given) {
            if (trust != 100 && trust != 75 && trust != 50)
                throw CaseError(at + QStringLiteral("достоверность после «;» должна быть 100, 75 или 50"));
            a.trust = int(trust);
            answer = answer.left(semi).trimmed();
        }
        if (seen.contains(shortName))
            throw CaseError(at + QStringLiteral("на сущность «%1» ответ дан дважды (впервые в строке %2)")
                                     .arg(shortName)
                                     .arg(seen.value(shortName)));
        // The duplicate check comes before the entity lookup, so a repeated unknown name is
        // reported as a duplicate.
        seen.insert(shortName, i + 1);
        const engine::Fact *fact = nullptr;
        for (const engine::Fact &f : k.facts)
            if (f.shortName.trimmed() == shortName) {
                fact = &f;
                break;
            }
        if (!fact)
            throw CaseError(at + QStringLiteral("в задаче нет сущности с кратким названием «%1»").arg(shortName));
        a.factId = fact->id;
        // As in the dialogue, a certainty counts only for an entity whose answer may be uncertain.
        if (!fact->nonDet)
            a.trust = 100;
        if (fact->numeric) {
            if (!engine::parseDecimal(answer, &a.number))
                throw CaseError(at + QStringLiteral("«%1» — не число, а сущность «%2» числовая").arg(answer, fact->name));
            a.valueId = -1;
        } else {
            // A valueId of 0 means not found yet; the first value with the typed meaning wins, and
            // every meaning is collected for the error message.
            a.valueId = 0;
            QStringList known;
            for (const engine::Value &v : k.values)
                if (v.factId == fact->id) {
                    if (!a.valueId && v.mean.trimmed() == answer)
                        a.valueId = v.id;
                    known << v.mean.trimmed();
                }
            if (!a.valueId)
                throw CaseError(at + QStringLiteral("у сущности «%1» нет значения «%2» (её значения: %3)")
                                         .arg(fact->name, answer, known.join(QStringLiteral(", "))));
        }
        out.push_back(a);
    }
    return out;
}

std::vector<CaseAnswer> caseAnswers(const engine::Knowledge &k, const std::vector<engine::Answer> &answers)
{
    std::vector<CaseAnswer> out;
    for (const engine::Answer &a : answers)
        out.push_back(caseAnswerOf(k, a));
    return out;
}

// Writes the answers in parseAnswers' own line form; an answer to a deleted entity becomes a '#'
// line, which parseAnswers skips.
QString answersText(const engine::Knowledge &k, const Case &c)
{
    QStringList lines;
    for (const CaseAnswer &a : c.answers) {
        const engine::Fact *f = k.fact(a.factId);
        if (!f) {
            lines << QStringLiteral("# сущность «%1» удалена; ответ был: %2").arg(a.factName, a.valueMean);
            continue;
        }
        QString answer = a.valueMean;
        // Numeric answers are written with a decimal comma.
        if (a.valueId == -1)
            answer.replace(u'.', u',');
        QString line = f->shortName.trimmed() + QStringLiteral(" = ") + answer;
        // Only a certainty other than 100 is written.
        if (a.trust != 100)
            line += QStringLiteral(" ; ") + QString::number(a.trust);
        lines << line;
    }
    // A non-empty text ends with a newline, and an empty list yields an empty string.
    return lines.join(u'\n') + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

QString expectedText(const Case &c)
{
    QStringList lines;
    for (const Expected &e : c.expected)
        lines << e.mean + QStringLiteral(" ; ") + engine::cfText(e.trust);
    return lines.join(u'\n') + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

// Each line is "goal value ; CF" with CF from 0 to 100, rounded to two decimals; a numeric goal
// stores the number and its text, and a list goal stores the matching value.
std::vector<Expected> parseExpected(const engine::Knowledge &k, const QString &text, const QString &where)
{
    const qint64 goal = goalOf(k);
    const engine::Fact *g = k.fact(goal);
    if (!g)
        throw CaseError(QStringLiteral("В задаче %1 не задана цель").arg(quoted(k.taskName)));
    std::vector<Expected> out;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString at = QStringLiteral("%1:%2: ").arg(where).arg(i + 1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype semi = line.lastIndexOf(u';');
        double trust = 0;
        // Only the last ';' separates the CF, so a ';' inside the value is kept.
        if (semi < 0 || !engine::parseDecimal(line.mid(semi + 1).trimmed(), &trust) || trust < 0 || trust > 100)
            throw CaseError(at + QStringLiteral("ожидается строка «значение цели ; КД от 0 до 100»"));
        const QString mean = line.left(semi).trimmed();
        Expected e;
        e.trust = rounded(trust);
        if (g->numeric) {
            if (!engine::parseDecimal(mean, &e.number))
                throw CaseError(at + QStringLiteral("«%1» — не число, а цель %2 числовая").arg(mean, quoted(g->name)));
            e.valueId = -1;
            e.mean = numberText(e.number);
        } else {
            e.valueId = 0;
            for (const engine::Value &v : k.values)
                if (v.factId == goal && v.mean.trimmed() == mean) {
                    e.valueId = v.id;
                    e.mean = v.mean;
                    break;
                }
            if (!e.valueId)
                throw CaseError(at + QStringLiteral("у цели %1 нет значения «%2»").arg(quoted(g->name), mean));
        }
        // Duplicates are found by sameValue, so 5 and 5.0 clash on a numeric goal.
        for (const Expected &other : out)
            if (sameValue(other, e))
                throw CaseError(at + QStringLiteral("значение «%1» указано дважды").arg(mean));
        out.push_back(e);
    }
    return out;
}

CaseEvents &CaseEvents::instance()
{
    // A function-local static: one CaseEvents for the program, created on first use.
    static CaseEvents events;
    return events;
}

// --- Reports ----------------------------------------------------------------------------------

QString junitXml(const std::vector<TaskRun> &runs, const QHash<qint64, QString> &taskNames)
{
    QString text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    // The totals are summed before any element is written, because the attributes of testsuites
    // must come before its children.
    int tests = 0, failures = 0, errors = 0;
    for (const TaskRun &r : runs) {
        tests += int(r.cases.size());
        failures += r.count(Verdict::Different);
        errors += r.count(Verdict::Failed);
    }
    w.writeStartElement(QStringLiteral("testsuites"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Примеры базы знаний"));
    w.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    w.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    w.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    for (const TaskRun &r : runs) {
        w.writeStartElement(QStringLiteral("testsuite"));
        // Tasks missing from taskNames fall back to "Задача № n".
        w.writeAttribute(QStringLiteral("name"), taskNames.value(r.task, QStringLiteral("Задача № %1").arg(r.task)));
        w.writeAttribute(QStringLiteral("tests"), QString::number(r.cases.size()));
        w.writeAttribute(QStringLiteral("failures"), QString::number(r.count(Verdict::Different)));
        w.writeAttribute(QStringLiteral("errors"), QString::number(r.count(Verdict::Failed)));
        for (size_t i = 0; i < r.cases.size(); ++i) {
            // outcomes is indexed like cases, since runCases fills one outcome per case.
            const Outcome &o = r.outcomes[i];
            w.writeStartElement(QStringLiteral("testcase"));
            w.writeAttribute(QStringLiteral("classname"), QStringLiteral("task%1").arg(r.task));
            w.writeAttribute(QStringLiteral("name"), r.cases[i].name);
            // Different becomes a failure element and any other verdict that is not Same an error
            // element; the body lists every comparison line, tab-separated.
            if (o.verdict != Verdict::Same) {
                w.writeStartElement(o.verdict == Verdict::Different ? QStringLiteral("failure") : QStringLiteral("error"));
                w.writeAttribute(QStringLiteral("message"), o.reason);
                QStringList body;
                for (const CompareLine &l : compareLines(r.cases[i].expected, o.actual))
                    body << QStringLiteral("%1\tожидалось %2\tполучено %3")
                                .arg(l.mean, l.expected ? engine::cfText(*l.expected) : QStringLiteral("—"),
                                     l.actual ? engine::cfText(*l.actual) : QStringLiteral("—"));
                w.writeCharacters(body.join(u'\n'));
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

}  // namespace cases
