#pragma once
// Cases: consultations a knowledge engineer records once and runs again after every change of
// the knowledge base. A case is a task, the answers to its questions (entity -> value or
// number, with a certainty) and the values of the goal it expects at or above the task's
// threshold (none: "no result"). A case runs in memory (engine::runAnswers) over the task's
// knowledge as it is now; nothing is written to the sitting tables.
//
// No widgets here: the command line, the tests and the workbench's windows share it.

#include "engine/Inference.h"
#include "engine/Knowledge.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cases {

struct CaseAnswer {
    qint64 factId = 0;
    qint64 valueId = -1;  // -1 for a number
    double number = 0;
    int trust = 100;
    QString factName;   // as written when the case was recorded, to name a deleted entity
    QString valueMean;  // the value's text, or the number as text
};

struct Expected {
    qint64 valueId = -1;  // -1 for a number
    double number = 0;
    double trust = 0;
    QString mean;  // the value's text, or the number as text
};

struct Case {
    qint64 id = 0;
    qint64 taskId = 0;
    QString name;
    QString created;
    std::vector<CaseAnswer> answers;  // in the order the questions came when it was recorded
    std::vector<Expected> expected;   // empty: "no result"
};

enum class Verdict { Same, Different, Failed };

// The word of a verdict as the window and the command line show it.
QString verdictText(Verdict v);

struct Outcome {
    Verdict verdict = Verdict::Failed;
    QString reason;                // Failed: why the case could not run; Different: which values differ
    std::vector<Expected> actual;  // the goal's values the run found at or above the threshold
    engine::RunResult run;         // the run itself, for its course
    qint64 goal = 0;
    bool ran = false;  // false when the case could not even start (a deleted entity, no goal)
};

// --- Storage (every statement on both engines; changes in one transaction) -----------------

// The cases of a task (0: of every task), by name then key, with their answers and expectations.
std::vector<Case> loadCases(QSqlDatabase db, qint64 task);
std::optional<Case> loadCase(QSqlDatabase db, qint64 id);
// Inserts a new case (id 0) or replaces a stored one's name, answers and expectations; returns
// its key.
qint64 saveCase(QSqlDatabase db, Case &c);
void deleteCase(QSqlDatabase db, qint64 id);
// How many cases a task has.
int caseCount(QSqlDatabase db, qint64 task);

// --- Running -------------------------------------------------------------------------------

// The task's goal: the first entity marked as goal, by FACT_ID; 0 for none.
qint64 goalOf(const engine::Knowledge &k);
// Runs a case over a task's knowledge and compares its results with the expected ones.
Outcome runCase(const engine::Knowledge &k, const Case &c);

// Runs many cases over one knowledge, on every core of the machine. The knowledge is only
// read; each run has its own state. The course of a case that matches is not kept (a large
// task's course is thousands of events): run that case again to see it.
std::vector<Outcome> runCases(const engine::Knowledge &k, const std::vector<Case> &cases);

// A task's cases and their outcomes, run on the knowledge as db holds it now.
struct TaskRun {
    qint64 task = 0;
    std::vector<Case> cases;
    std::vector<Outcome> outcomes;
    int count(Verdict v) const;
};
TaskRun runTask(QSqlDatabase db, qint64 task);

// The status bar's words for a run: "Примеры: 37 совпадают, 2 отличаются" (and how many could
// not run, when some could not); empty when there are no cases.
QString statusText(int same, int different, int failed);

// One line of the side-by-side comparison: a value of the goal with its expected and actual
// certainty (nullopt: not among them).
struct CompareLine {
    QString mean;
    std::optional<double> expected, actual;
    bool same() const;
};
std::vector<CompareLine> compareLines(const std::vector<Expected> &expected, const std::vector<Expected> &actual);
// True when two lists of results are the same, value by value, certainty by certainty (to
// the two decimals the results keep).
bool sameResults(const std::vector<Expected> &a, const std::vector<Expected> &b);

// The course of a run, in Russian, line by line: questions and answers, rules fired and
// rejected, subtasks, the end.
QStringList courseLines(const engine::Knowledge &k, const engine::RunResult &run);

// --- Recording -----------------------------------------------------------------------------

// A new case from answers: runs them and takes the results as the expected ones. Only the
// answers the run asked for are kept, in the order asked. Throws CaseError when the run asks
// a question the answers do not answer, or the task has no goal.
Case recordCase(const engine::Knowledge &k, const QString &name, const std::vector<engine::Answer> &answers);

// A new case from a stored consultation: its answers from `questions` and its results.
Case caseFromSitting(QSqlDatabase db, const engine::Knowledge &k, qint64 sitting, const QString &name);

// Reads answers in the form "zelmora-cli consult --answers" takes ("short name = answer
// [; certainty]" lines) against a task's knowledge. Throws CaseError naming the line.
std::vector<engine::Answer> parseAnswers(const engine::Knowledge &k, const QString &text, const QString &where);

// A case's answers as text in that form, one line each, for editing by hand (an entity that is
// gone is named in a comment line, so that the text still says what the case held).
QString answersText(const engine::Knowledge &k, const Case &c);
// The expected results as text: one "value ; certainty" line each; empty for "no result".
QString expectedText(const Case &c);
// Reads expected results in that form against the goal's values. Throws CaseError naming the line.
std::vector<Expected> parseExpected(const engine::Knowledge &k, const QString &text, const QString &where);
// Answers read by parseAnswers() as the case keeps them (with the names of the moment).
std::vector<CaseAnswer> caseAnswers(const engine::Knowledge &k, const std::vector<engine::Answer> &answers);

// The answers of a case as the engine takes them.
std::vector<engine::Answer> engineAnswers(const Case &c);

// Tells whoever shows cases that the cases of a task were added, changed or deleted (the
// knowledge's own changes are seen by its stamp). One per program.
class CaseEvents : public QObject {
    Q_OBJECT
public:
    static CaseEvents &instance();
signals:
    void changed(qint64 task);
};

class CaseError : public std::runtime_error {
public:
    explicit CaseError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// --- Reports -------------------------------------------------------------------------------

// A JUnit XML report of task runs (one test suite per task, one test case per case: a
// different one fails, one that could not run is an error), for any CI to show.
QString junitXml(const std::vector<TaskRun> &runs, const QHash<qint64, QString> &taskNames);

}  // namespace cases
