// The inference engine: expressions, certainty arithmetic, the course of a consultation over
// subtasks and metarules, the rows it leaves in the sitting tables, step back, restarts, and
// the engine library's C interface.

#include "TestKb.h"

#include "consultation/Consultation.h"

#include "dbengine/Aliases.h"
#include "dbengine/Session.h"
#include "engine/Engine.h"
#include "engine/Explanation.h"
#include "engine/Expression.h"
#include "engine/Knowledge.h"
#include "engine/Run.h"
#include "engine/quorbbde.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"
#include "network/NetworkModel.h"
#include "verification/Analysis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <functional>

using namespace testing_kb;

// ---------------------------------------------------------------------------------------
// Expressions

TEST(EngineExpression, EvaluatesNumbersOperatorsFunctionsAndReferences)
{
    const QMap<QString, double> known{{"Возраст", 40}, {"Рост", 1.8}, {"Вес", 81}};
    // Called by evaluate() for each bracketed reference. A name outside the map throws EvalError
    // instead of giving 0, so a reference that was trimmed or cased wrongly fails its case instead
    // of passing with a wrong number.
    auto resolve = [&](const QString &name) -> double {
        if (!known.contains(name))
            throw engine::EvalError("нет " + name);
        return known[name];
    };
    // Each case pairs a text with its value. The cases fix the grammar: comma or point as the
    // decimal mark, and * and / binding tighter than + and -. Operators associate to the left, so
    // "10 - 4 - 3" is (10 - 4) - 3 = 3, not 9, and "12 / 4 / 3" is 1. Unary minus chains ("--4" is
    // 4), spaces inside brackets are trimmed, the four named functions take two ';'-separated
    // arguments, and function names match in any letter case.
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"42", 42},
        {"38,5", 38.5},
        {"38.5", 38.5},
        {" 1 + 2 * 3 ", 7},
        {"(1 + 2) * 3", 9},
        {"10 - 4 - 3", 3},
        {"12 / 4 / 3", 1},
        {"-5 + 2", -3},
        {"-(2 + 3) * -2", 10},
        {"--4", 4},
        {"[Возраст] / 2", 20},
        {"[ Возраст ]+1", 41},
        {"[Вес] / ([Рост] * [Рост])", 81 / (1.8 * 1.8)},
        {"СЛОЖЕНИЕ(1; 2)", 3},
        {"ВЫЧИТАНИЕ(10; 2,5)", 7.5},
        {"УМНОЖЕНИЕ([Возраст]; 0,5)", 20},
        {"ДЕЛЕНИЕ(СЛОЖЕНИЕ(1;2); 4)", 0.75},
        {"сложение(1; 1)", 2},
        {"2 * УМНОЖЕНИЕ(-1; 3) + 1", -5},
    };
    // ASSERT_TRUE leaves the whole test at the first text that fails to parse, so evaluate() is
    // only called on parsed expressions. The streamed text and error name the failing case.
    for (const Case &c : cases) {
        const engine::Expression e = engine::Expression::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(e.ok()) << c.text << ": " << e.errorText().toStdString();
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place, which covers 81 / (1.8 * 1.8)
        // computed on both sides with the same operations.
        EXPECT_DOUBLE_EQ(e.evaluate(resolve), c.value) << c.text;
    }
    // references() gives each referenced name once, in order of first appearance: "Вес" occurs
    // twice but is listed once, before "Рост".
    EXPECT_EQ(engine::Expression::parse("[Вес] + [Рост] * [Вес]").references(), QStringList({"Вес", "Рост"}));
}

// Positions count characters from 1. A text that ends too early points one past its end: "2 +" has
// three characters, so 4; "(1 + 2" has six, so 7. Otherwise the position is the offending
// character: the stray ")" at 6, "#" at 3, ";" at 2. In "СЛОЖЕНИЕ(1)" the letters and "(" fill 1–9
// and "1" is 10, so the ")" at 11 is where a second argument was due; the second ";" of
// "СЛОЖЕНИЕ(1; 2; 3)" is at 14. A bare word such as "Возраст" is taken as an unknown function.
TEST(EngineExpression, ReportsSyntaxFaultsWithPosition)
{
    struct Case {
        const char *text;
        int position;
        const char *inMessage;
    } cases[] = {
        {"", 1, "пусто"},
        {"   ", 1, "пусто"},
        {"2 +", 4, "обрывается"},
        {"(1 + 2", 7, "закрывающей скобки"},
        {"1 + 2)", 6, "лишняя закрывающая"},
        {"1 2", 3, "знак действия"},
        {"[Возраст", 1, "не закрыта"},
        {"[]", 1, "пустая ссылка"},
        {"КОРЕНЬ(4)", 1, "неизвестная функция"},
        {"СЛОЖЕНИЕ(1)", 11, "два аргумента"},
        {"СЛОЖЕНИЕ(1; 2; 3)", 14, "только два"},
        {"СЛОЖЕНИЕ 1; 2", 10, "ожидалась «(»"},
        {"1;2", 2, "«;»"},
        {"3,", 3, "нет цифр"},
        {"1 # 2", 3, "знак действия"},
        {"Возраст + 1", 1, "неизвестная функция"},
    };
    // Each text must fail to parse, report its position and carry the message fragment. The
    // fragment is matched against error(); errorText() is only printed when a check fails.
    for (const Case &c : cases) {
        const engine::Expression e = engine::Expression::parse(QString::fromUtf8(c.text));
        EXPECT_FALSE(e.ok()) << c.text;
        EXPECT_EQ(e.errorPosition(), c.position) << c.text << ": " << e.errorText().toStdString();
        EXPECT_TRUE(e.error().contains(QString::fromUtf8(c.inMessage))) << c.text << ": " << e.errorText().toStdString();
        // A failed parse still gives an Expression, and evaluating it throws EvalError even with
        // an empty resolver. A caller that skips ok() gets an exception, not a number.
        EXPECT_THROW(e.evaluate({}), engine::EvalError) << c.text;
    }
}

// All four texts parse; the faults appear only at evaluation. They are a literal zero divisor, a
// reference that resolves to 0, a function argument that computes to 0, and a reference the
// resolver refuses.
TEST(EngineExpression, EvaluationFaults)
{
    // Resolves only "Ноль", to 0. Every other name throws with its own message, which evaluate()
    // lets through as an EvalError.
    auto resolve = [](const QString &name) -> double {
        if (name == "Ноль")
            return 0;
        throw engine::EvalError("ссылка [" + name + "] неизвестна");
    };
    for (const char *text : {"1 / 0", "1 / [Ноль]", "ДЕЛЕНИЕ(1; 2 - 2)", "[Нет] + 1"}) {
        const engine::Expression e = engine::Expression::parse(QString::fromUtf8(text));
        ASSERT_TRUE(e.ok()) << text;
        EXPECT_THROW(e.evaluate(resolve), engine::EvalError) << text;
    }
    // The division-by-zero message is compared whole. The same text («деление на ноль») shows up
    // later inside rule explanations.
    try {
        engine::Expression::parse("1 / 0").evaluate(resolve);
    } catch (const engine::EvalError &e) {
        EXPECT_EQ(e.message(), "деление на ноль");
    }
}

TEST(EngineExpression, DeepOrLongTextsAreRefusedNotFatal)
{
    // 1000 nested parentheses are refused at parse time with the nesting message instead of being
    // descended that deep. 150 levels still parse, so the depth limit lies between those counts.
    const engine::Expression deep = engine::Expression::parse(QString(1000, '(') + "1" + QString(1000, ')'));
    EXPECT_FALSE(deep.ok());
    EXPECT_TRUE(deep.error().contains("вложенность")) << deep.errorText().toStdString();
    // 300 unary minuses are refused as well, although the text has no parenthesis.
    EXPECT_FALSE(engine::Expression::parse(QString(300, '-') + "1").ok());
    EXPECT_TRUE(engine::Expression::parse(QString(150, '(') + "1" + QString(150, ')')).ok());
    // "1" plus 5000 copies of "+1" is 10001 characters and is refused with the length message. The
    // 1501-term sum (3001 characters) parses and, having no references, evaluates without a
    // resolver to 1 + 1500 = 1501.
    const engine::Expression longSum = engine::Expression::parse("1" + QString("+1").repeated(5000));
    EXPECT_FALSE(longSum.ok());
    EXPECT_TRUE(longSum.error().contains("длиннее")) << longSum.errorText().toStdString();
    const engine::Expression sum = engine::Expression::parse("1" + QString("+1").repeated(1500));
    ASSERT_TRUE(sum.ok());
    EXPECT_EQ(sum.evaluate({}), 1501);
}

TEST(EngineExpression, EveryStepOutOfRangeIsAFault)
{
    // A height of 309 nines is finite as an answer; its square is not, and a weight divided
    // by it must not come out as 0.
    const QMap<QString, double> known{{"Вес", 81}, {"Рост", 9.99e307}, {"Мало", 1e-300}, {"Ноль", 0}};
    // Names outside the map throw, so each case uses only Вес 81, Рост 9.99e307, Мало 1e-300 and
    // Ноль 0.
    auto resolve = [&](const QString &name) -> double {
        if (!known.contains(name))
            throw engine::EvalError("нет " + name);
        return known[name];
    };
    // "huge" is 1 followed by 400 zeros, 10^400, far beyond the largest double (about 1.8e308).
    // Even as a bare literal it must be a fault. So must huge − huge and 0 × huge, where an
    // infinity would otherwise cancel into a NaN or a 0.
    const QString huge = "1" + QString(400, '0');
    // Each product or sum with Рост that overflows makes its case a fault: Рост² (≈1e615), Рост ×
    // 10 (9.99e308), Рост + Рост (1.998e308). So 1 / (Рост × 10) must not give 0. Accepted cases
    // stay finite at every step: Рост + Рост / 2 ≈ 1.4985e308, then minus Рост leaves 4.995e307.
    // 1e-300 squared underflows to 0, which counts as a result. 81 / 1e-300 = 8.1e301, and times
    // 1e-300 gives 81 back.
    struct Case {
        QString text;
        bool fault;
        double value;
    } cases[] = {
        {"[Вес] / ([Рост] * [Рост])", true, 0},
        {"ДЕЛЕНИЕ([Вес]; УМНОЖЕНИЕ([Рост]; [Рост]))", true, 0},
        {"1 / ([Рост] * 10)", true, 0},
        {"[Рост] * 10 - [Рост] * 10", true, 0},
        {"-([Рост] + [Рост]) + [Рост]", true, 0},
        {"0 * ([Рост] * [Рост])", true, 0},
        {huge, true, 0},
        {huge + " - " + huge, true, 0},
        {"0 * " + huge, true, 0},
        // Near the ends of the range, but every step finite.
        {"[Рост] / [Рост]", false, 1},
        {"[Рост] + [Рост] / 2 - [Рост]", false, 9.99e307 / 2},
        {"[Мало] * [Мало]", false, 0},
        {"[Вес] / [Мало] * [Мало]", false, 81},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const engine::Expression e = engine::Expression::parse(c.text);
        ASSERT_TRUE(e.ok()) << e.errorText().toStdString();
        // A value returned where a fault is due is reported with the number. A fault must carry
        // exactly the range message, not some other evaluation message.
        if (c.fault) {
            try {
                const double v = e.evaluate(resolve);
                ADD_FAILURE() << "evaluated to " << v;
            } catch (const engine::EvalError &err) {
                EXPECT_EQ(err.message(), "результат вне допустимого диапазона чисел");
            }
        } else {
            EXPECT_DOUBLE_EQ(e.evaluate(resolve), c.value);
        }
    }
}

TEST(EngineExpression, CheckForEditors)
{
    // The names an editor offers as numeric entities; references are checked against this list.
    const QStringList numeric{"Возраст", "Вес"};
    int pos = -1;
    // References match the list in any letter case. On success the result is an empty text and the
    // position is 0.
    EXPECT_EQ(engine::checkExpression("[возраст] * 2", &numeric, &pos), "");
    EXPECT_EQ(pos, 0);
    // A reference outside the list gives a message that quotes it in brackets. The position stays
    // 0 because this fault has no syntax position.
    EXPECT_TRUE(engine::checkExpression("[Рост] * 2", &numeric, &pos).contains("[Рост]"));
    EXPECT_EQ(pos, 0);
    // A syntax fault's message starts with its position counted from 1, and the same number comes
    // back through the pointer.
    EXPECT_TRUE(engine::checkExpression("2 *", &numeric, &pos).startsWith("позиция 4"));
    EXPECT_EQ(pos, 4);
    // Without a list no reference is checked, so any bracketed name passes.
    EXPECT_EQ(engine::checkExpression("[Что угодно] + 1"), "");
    // The four function names, upper case, in this fixed order.
    EXPECT_EQ(engine::functionNames(), QStringList({"СЛОЖЕНИЕ", "ВЫЧИТАНИЕ", "УМНОЖЕНИЕ", "ДЕЛЕНИЕ"}));
}

// parseDecimal accepts a comma or a point as the decimal mark, a leading minus and surrounding
// spaces. It refuses an empty text, letters, a second separator, a separator with no digits after
// it, exponent notation, inner spaces and a lone minus.
TEST(EngineExpression, DecimalAnswers)
{
    double v = 0;
    EXPECT_TRUE(engine::parseDecimal("38,5", &v));
    EXPECT_DOUBLE_EQ(v, 38.5);
    EXPECT_TRUE(engine::parseDecimal(" -2.25 ", &v));
    EXPECT_DOUBLE_EQ(v, -2.25);
    for (const char *bad : {"", "abc", "1,2,3", "3,", "1e5", "12 3", "-"})
        EXPECT_FALSE(engine::parseDecimal(QString::fromUtf8(bad), &v)) << bad;
}

// ---------------------------------------------------------------------------------------
// Knowledge bases built by name, consultations run by the engine core.

namespace {

// Builds a task by names: entities by short name, values by "short:mean", rules by label.
class Builder {
public:
    // Every Builder makes a fresh topic and task. The 30 is the task's threshold, the certainty
    // under which the command-line cases below leave results out.
    Builder()
    {
        topic_ = topic("Тема");
        task_ = task(topic_, "Задача", 30);
    }
    // goalId() is 0 until an entity is declared as the goal. If more than one is declared, the
    // last one wins.
    int taskId() const { return task_; }
    int goalId() const { return goal_; }

    // Subtask ids are kept by name. rule() looks names up with QMap::value, so an unregistered
    // name such as "" gives subtask id 0.
    int sub(const QString &name, int turn)
    {
        const int id = subtask(task_, name, turn);
        subtasks_[name] = id;
        return id;
    }
    // values: the symbolic entity's values ("" for a numeric entity).
    void entity(const QString &shortName, const QStringList &values, bool isGoal = false, int multy = 0,
                int normal = 0, int nonDet = 0)
    {
        // An empty value list makes a numeric entity (type "N"), otherwise a symbolic one ("C").
        // multy, normal and nonDet pass through unchanged. The cases use multy 1 for entities that
        // keep several values, normal 1 for certainties scaled to a sum of 100, and nonDet 1 for
        // entities whose answers keep a certainty of their own.
        const int id = fact(task_, "Сущность " + shortName, shortName, values.isEmpty() ? "N" : "C",
                            isGoal ? 1 : 0, multy, normal, nonDet, "Каково значение " + shortName + "?");
        // Ids are kept in both directions: facts_ for building by short name, shortById_ for
        // naming the rows the engine writes back.
        facts_[shortName] = id;
        shortById_[id] = shortName;
        if (isGoal)
            goal_ = id;
        // Values are keyed "short:mean", so two entities can each have a value «да» without
        // clashing.
        for (const QString &v : values) {
            const int vid = value(id, v);
            values_[shortName + ":" + v] = vid;
            meanById_[vid] = v;
        }
    }
    // A symbolic conclusion "short = mean", or a numeric one with an expression ("short := expr").
    void rule(const QString &label, const QString &subtaskName, const QString &conclusion, int trust)
    {
        // A conclusion with ":=" is numeric: the rule's value is -1 and the text after ":="
        // becomes its expression. Otherwise the right side names a value. A full "short:mean" key
        // is used as written, which lets a rule conclude another entity's value on purpose. An
        // unknown value gives id 0. Symbolic rules get " " as their expression text.
        int ruleId = 0;
        if (conclusion.contains(":=")) {
            const QString f = conclusion.section(":=", 0, 0).trimmed();
            ruleId = testing_kb::rule(task_, subtasks_.value(subtaskName), facts_.value(f), -1, trust,
                                      conclusion.section(":=", 1).trimmed());
        } else {
            const QString f = conclusion.section('=', 0, 0).trimmed();
            const QString v = conclusion.section('=', 1).trimmed();
            // "Г = Б:б1" names a value of another entity.
            ruleId = testing_kb::rule(task_, subtasks_.value(subtaskName), facts_.value(f),
                                      values_.value(values_.contains(v) ? v : f + ":" + v), trust, " ");
        }
        // Labels are kept in both directions so readRows() can turn the rule ids in TRFACT
        // comments and TDIALOG rows back into labels.
        rules_[label] = ruleId;
        labelById_[ruleId] = label;
    }
    // A condition "short rel value": rel one of = (2), != (5), > (1), >= (3), < (4), <= (6),
    // ? (0), or a digit for any code. A numeric entity's value is an expression; "short:mean"
    // names a value of another entity.
    void cond(const QString &owner, const QString &text)
    {
        // The alternation lists ">=" and "<=" before ">" and "<". In the other order, "Т >= 38"
        // would match ">" and leave "= 38" as the value text. "#" followed by digits passes any
        // relation code, even one outside 0..6.
        static const QRegularExpression re("^(\\S+)\\s+(=|!=|>=|<=|>|<|\\?|#\\d+)\\s*(.*)$");
        const auto m = re.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const QString f = m.captured(1);
        const QString op = m.captured(2);
        const QString v = m.captured(3).trimmed();
        const QMap<QString, int> codes{{"=", 2}, {"!=", 5}, {">", 1}, {">=", 3}, {"<", 4}, {"<=", 6}, {"?", 0}};
        // For example, "Т != 38" gives code 5 and "Т #9 1" gives code 9.
        const int code = op.startsWith('#') ? op.mid(1).toInt() : codes[op];
        // The right side is a symbolic value only when it, or "short:value", is a known key.
        // Anything else, an expression included, becomes a numeric comparand with value id -1. A
        // misspelt symbolic value therefore turns into a numeric condition.
        const QString key = values_.contains(v) ? v : f + ":" + v;
        const bool numeric = !values_.contains(key);
        const int valueId = numeric ? -1 : values_[key];
        // A metarule's conditions are stored with rule id -1 and the metarule's id. Rule
        // conditions take no metarule argument.
        if (metas_.contains(owner))
            condition(-1, facts_.value(f), valueId, code, numeric ? v : "", metas_[owner]);
        else
            condition(rules_.value(owner), facts_.value(f), valueId, code, numeric ? v : "");
    }
    void metarule(const QString &label, const QString &from, const QString &to)
    {
        // The label is stored under the negated id, so a metarule and a rule with the same number
        // keep separate labels.
        metas_[label] = meta(task_, subtasks_.value(from), subtasks_.value(to));
        labelById_[-metas_[label]] = label;
    }

    int factId(const QString &shortName) const { return facts_.value(shortName); }
    int valueId(const QString &shortMean) const { return values_.value(shortMean); }
    int ruleId(const QString &label) const { return rules_.value(label); }
    int metaId(const QString &label) const { return metas_.value(label); }
    QString shortOf(int factId) const { return shortById_.value(factId); }
    // Unknown ids fall back to their own digits, so an unexpected rule or value still shows up
    // when rows are compared.
    QString label(int ruleId) const { return labelById_.value(ruleId, QString::number(ruleId)); }
    QString mean(int valueId) const { return meanById_.value(valueId, QString::number(valueId)); }

private:
    int topic_ = 0, task_ = 0, goal_ = 0;
    QMap<QString, int> subtasks_, facts_, values_, rules_, metas_;
    QMap<int, QString> shortById_, labelById_, meanById_;
};

// Rounds to two decimals, then drops trailing zeros and a trailing point. For example 40 → "40.00"
// → "40", 37.5 → "37.50" → "37.5", and 17.2185 → "17.22".
QString cfText(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

// The sitting's rows in a form that names things: TRFACT "short=value cf [source]",
// TDIALOG "label+" (fired) or "label-" (rejected), TNextver the short names asked.
struct Rows {
    QStringList facts, dialog, steps;
    // Whole ordered lists are compared, so an extra, missing or reordered row fails the
    // comparison.
    bool operator==(const Rows &o) const { return facts == o.facts && dialog == o.dialog && steps == o.steps; }
};

Rows readRows(const Builder &b, int sitting)
{
    // TRFACT rows come in insertion order (trfact_id). A comment equal to the user-answer text
    // becomes "ответ". Any other comment is reduced to its runs of digits, each turned into a rule
    // label, so "[r1,r3]" means both rules contributed to the row; the comment's words are
    // dropped.
    Rows r;
    const QString s = QString::number(sitting);
    for (const QString &line : rows("SELECT FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT FROM TRFACT WHERE SITTING_ID=" +
                                    s + " ORDER BY trfact_id")) {
        const QStringList f = line.split('\t');
        // valueId -1 marks a numeric row. Its number is printed with 12 significant digits, so 81
        // / 3.24 prints "25" and 1.8 prints "1.8", without binary noise.
        const int valueId = f[1].toInt();
        QString source = f[4];
        if (source == "ответ пользователя") {
            source = "ответ";
        } else {
            QStringList labels;
            static const QRegularExpression num("\\d+");
            for (auto it = num.globalMatch(source); it.hasNext();)
                labels << b.label(it.next().captured().toInt());
            source = labels.join(',');
        }
        r.facts << QString("%1=%2 %3 [%4]")
                       .arg(b.shortOf(f[0].toInt()),
                            valueId == -1 ? QString::number(f[2].toDouble(), 'g', 12) : b.mean(valueId),
                            cfText(f[3].toDouble()), source);
    }
    for (const QString &line : rows("SELECT RULE_ID, LRES, LOUT FROM TDIALOG WHERE SITTING_ID=" + s + " ORDER BY rowid")) {
        const QStringList f = line.split('\t');
        // A fired rule is stored as LRES 1 with LOUT "F", a rejected one as LRES 0 with LOUT "T".
        // Any other pair is flagged here, though still listed as rejected.
        const bool fired = f[1] == "1" && f[2] == "F";
        EXPECT_TRUE(fired || (f[1] == "0" && f[2] == "T")) << line.toStdString();
        r.dialog << b.label(f[0].toInt()) + (fired ? "+" : "-");
    }
    for (const QString &line : rows("SELECT NVER, OBJ_ID FROM TNextver WHERE SITTING_ID=" + s + " ORDER BY NVER")) {
        const QStringList f = line.split('\t');
        // NVER must run 1, 2, 3 … without gaps or repeats. Each row names the entity asked at that
        // step.
        EXPECT_EQ(f[0].toInt(), r.steps.size() + 1);
        r.steps << b.shortOf(f[1].toInt());
    }
    return r;
}

// Writes an answer row the way the dialogue does; the engine reads it on the next dial(). valueId
// -1 marks a numeric answer carried in nnum. Every field, ids included, is bound with setFloat.
void insertAnswer(int sitting, int fact, int valueId, int trust, double number)
{
    kb::Query q("INSERT INTO questions (SITTING_ID, FACT_ID, value_ans, TRUST, nnum) VALUES (:P0, :P1, :P2, :P3, :P4)");
    q.setFloat("P0", sitting);
    q.setFloat("P1", fact);
    q.setFloat("P2", valueId);
    q.setFloat("P3", trust);
    q.setFloat("P4", number);
    q.exec();
}

// Answers as "short=mean", "short=38,5" or "short=mean;75".
struct Consultation {
    // sitting is the id initBase() returned. asked lists every question the engine put, including
    // a last one left unanswered. last is the Step from the final dial().
    int sitting = 0;
    QStringList asked;
    QStringList stepTexts;  // as the dialogue keeps them: "" first, then each answer's step
    engine::Engine::Step last;
};

// Runs a consultation with the core engine the way the dialogue does.
Consultation consult(engine::Engine &eng, const Builder &b, const QStringList &answers, int maxAnswers = 1000)
{
    // Answers are indexed by short name, so of two answers for one entity the later wins. The
    // order written does not matter because the engine chooses the questions' order.
    QMap<QString, QString> byShort;
    for (const QString &a : answers)
        byShort[a.section('=', 0, 0).trimmed()] = a.section('=', 1).trimmed();
    Consultation c;
    // cleanTable() comes first. initBase() then opens the sitting, and the first dial() gives the
    // first question, or 0 when none is needed.
    eng.cleanTable();
    c.sitting = eng.initBase(b.taskId(), b.goalId());
    c.last = eng.dial(c.sitting);
    c.stepTexts << "";
    // The loop ends when the engine asks nothing more, when maxAnswers questions have been asked,
    // or when no answer is given for the question put. In the last case the question stays in
    // asked and the sitting waits on it.
    while (c.last.nextFact && c.asked.size() < maxAnswers) {
        const QString shortName = b.shortOf(c.last.nextFact);
        c.asked << shortName;
        if (!byShort.contains(shortName))
            break;
        QString answer = byShort[shortName];
        int trust = 100;
        // "short=mean;75" gives the answer certainty 75; without ";" the certainty is 100.
        if (answer.contains(';')) {
            trust = answer.section(';', 1).toInt();
            answer = answer.section(';', 0, 0);
        }
        // A text that names no value of the entity is taken as a number. If parseDecimal fails,
        // the test fails, but the answer is still written with number 0.
        const int valueId = b.valueId(shortName + ":" + answer);
        double number = 0;
        if (!valueId) {
            EXPECT_TRUE(engine::parseDecimal(answer, &number)) << answer.toStdString();
        }
        insertAnswer(c.sitting, c.last.nextFact, valueId ? valueId : -1, trust, number);
        // Each dial() after an answer returns the next question and the name of the step just
        // taken. The explanation tests pass those names back to explain().
        c.last = eng.dial(c.sitting);
        c.stepTexts << c.last.stepText;
    }
    return c;
}

// The same answers for the in-memory run, in the order written (the run takes them by entity).
std::vector<engine::Answer> answersOf(const Builder &b, const QStringList &answers)
{
    std::vector<engine::Answer> out;
    for (const QString &a : answers) {
        const QString shortName = a.section('=', 0, 0).trimmed();
        QString answer = a.section('=', 1).trimmed();
        // Unlike consult(), every answer is passed in the order written, including answers the
        // engine never asks for; the in-memory run picks them by entity. Without ";" the trust is
        // left at engine::Answer's own initial value.
        engine::Answer r;
        r.factId = b.factId(shortName);
        if (answer.contains(';')) {
            r.trust = answer.section(';', 1).toInt();
            answer = answer.section(';', 0, 0);
        }
        r.valueId = b.valueId(shortName + ":" + answer);
        // A missed value lookup (id 0) becomes -1 with the parsed number, the same numeric marker
        // the stored answers use.
        if (!r.valueId) {
            r.valueId = -1;
            EXPECT_TRUE(engine::parseDecimal(answer, &r.number)) << answer.toStdString();
        }
        out.push_back(r);
    }
    return out;
}

// An in-memory run named as readRows() names a sitting's rows.
Rows memoryRows(const Builder &b, const engine::RunResult &run)
{
    Rows r;
    // Formats the in-memory result exactly as readRows() formats stored rows, so the two can be
    // compared with ==. run.dialog holds (rule, fired) pairs and run.asked the entities asked, in
    // order.
    for (const engine::ResultRow &row : run.facts) {
        QString source = row.comment;
        if (source == "ответ пользователя") {
            source = "ответ";
        } else {
            QStringList labels;
            static const QRegularExpression num("\\d+");
            for (auto it = num.globalMatch(source); it.hasNext();)
                labels << b.label(it.next().captured().toInt());
            source = labels.join(',');
        }
        r.facts << QString("%1=%2 %3 [%4]")
                       .arg(b.shortOf(int(row.factId)),
                            row.valueId == -1 ? QString::number(row.number, 'g', 12) : b.mean(int(row.valueId)),
                            cfText(row.trust), source);
    }
    for (const auto &[rule, fired] : run.dialog)
        r.dialog << b.label(int(rule)) + (fired ? "+" : "-");
    for (const qint64 fact : run.asked)
        r.steps << b.shortOf(int(fact));
    return r;
}

// A named case: a builder for the knowledge, answers in consult()'s format, and the expected
// questions, TRFACT rows and TDIALOG rows.
struct EngineCase {
    const char *name;
    std::function<void(Builder &)> build;
    QStringList answers;
    QStringList asked;   // the questions in the order asked
    QStringList facts;   // TRFACT rows
    QStringList dialog;  // TDIALOG rows
};

// The KbTest fixture with nothing added; it gives these tests their knowledge base and their dir_
// and configDir() paths.
class EngineTest : public KbTest {};

}  // namespace

// Each case states one rule of inference, then checks both the stored sitting and the in-memory
// run against the same expected rows.
TEST_F(EngineTest, RulesOfInference)
{
    const EngineCase cases[] = {
        {"a rule without conditions fires with its own certainty",
         [](Builder &b) {
             // A rule with no conditions has premise 100, so its certainty is its TRUST: 70 × 100
             // / 100 = 70. Nothing is asked.
             b.sub("S", 1);
             b.entity("Г", {"да", "нет"}, true);
             b.rule("r1", "S", "Г = да", 70);
         },
         {}, {}, {"Г=да 70 [r1]"}, {"r1+"}},

        {"premise is the minimum of the conditions; conclusion CF = TRUST x premise / 100",
         [](Builder &b) {
             // The premise is min(75, 50) = 50, so the conclusion's certainty is 80 × 50 / 100 =
             // 40. А and Б have nonDet 1, so the given 75 and 50 are kept.
             b.sub("S", 1);
             b.entity("Г", {"да", "нет"}, true);
             b.entity("А", {"a1", "a2"}, false, 0, 0, 1);
             b.entity("Б", {"b1", "b2"}, false, 0, 0, 1);
             b.rule("r1", "S", "Г = да", 80);
             b.cond("r1", "А = a1");
             b.cond("r1", "Б = b2");
         },
         {"А=a1;75", "Б=b2;50"}, {"А", "Б"},
         {"А=a1 75 [ответ]", "Б=b2 50 [ответ]", "Г=да 40 [r1]"}, {"r1+"}},

        {"two rules for the same value combine as a + b - ab/100, in any order",
         [](Builder &b) {
             // Г is multi-valued, so every rule is tried. For «да», r1 and r3 give 80 + 60 −
             // 80·60/100 = 92, then r4 gives 92 + 50 − 92·50/100 = 96. The row's comment lists all
             // three rules; «нет» keeps r2's 30 in a row of its own.
             b.sub("S", 1);
             b.entity("Г", {"да", "нет"}, true, 1);
             b.rule("r1", "S", "Г = да", 80);
             b.rule("r2", "S", "Г = нет", 30);
             b.rule("r3", "S", "Г = да", 60);
             b.rule("r4", "S", "Г = да", 50);
         },
         {}, {}, {"Г=да 96 [r1,r3,r4]", "Г=нет 30 [r2]"}, {"r1+", "r2+", "r3+", "r4+"}},

        {"below 20 a condition fails and later conditions are not asked; exactly 20 fires",
         [](Builder &b) {
             // П is concluded by p1, not asked, and its 19 is below the 20 a condition needs. So
             // r1 is rejected and its condition on Л is never asked. q1 gives Q exactly 20 and М
             // is answered at 100, so r2's premise is min(20, 100) = 20 and its certainty 50 × 20
             // / 100 = 10. Each entity's rules are settled just before the rule that needed it: p1
             // before r1, q1 before r2.
             b.sub("S", 1);
             b.entity("Г", {"да", "нет", "может"}, true, 1);
             b.entity("П", {"p"});
             b.entity("Q", {"q"});
             b.entity("Л", {"l1", "l2"});
             b.entity("М", {"m1", "m2"});
             b.rule("p1", "S", "П = p", 19);  // CF 19: too weak to be used
             b.rule("q1", "S", "Q = q", 20);  // CF 20: just strong enough
             b.rule("r1", "S", "Г = да", 100);
             b.cond("r1", "П = p");
             b.cond("r1", "Л = l1");  // never asked: the first condition failed
             b.rule("r2", "S", "Г = нет", 50);
             b.cond("r2", "Q = q");
             b.cond("r2", "М = m1");
         },
         {"Л=l1", "М=m1"}, {"М"},
         {"П=p 19 [p1]", "Q=q 20 [q1]", "М=m1 100 [ответ]", "Г=нет 10 [r2]"},
         {"p1+", "r1-", "q1+", "r2+"}},

        {"«Не принимает» takes the highest CF among the other values",
         [](Builder &b) {
             // «не принимает» takes the highest certainty among the other values. For r1, Х != x1
             // looks at x2 (30) and x3 (none), giving 30. For r2, Х != x3 looks at x1 (60) and x2
             // (30), giving 60. Н's only rule is rejected, so r3's Н != n1 finds no value and
             // scores 0. r4 needs x3, which nothing concludes. Х and Н are concluded by rules, so
             // neither is asked.
             b.sub("S", 1);
             b.entity("Г", {"g1", "g2", "g3", "g4"}, true, 1);
             b.entity("Х", {"x1", "x2", "x3"}, false, 1);
             b.entity("Н", {"n1", "n2"}, false, 1);
             b.rule("x1", "S", "Х = x1", 60);
             b.rule("x2", "S", "Х = x2", 30);
             b.rule("r1", "S", "Г = g1", 100);
             b.cond("r1", "Х != x1");  // x2: 30
             b.rule("r2", "S", "Г = g2", 100);
             b.cond("r2", "Х != x3");  // x1: 60
             b.rule("r3", "S", "Г = g3", 100);
             b.cond("r3", "Н != n1");  // no values at all: 0
             b.rule("r4", "S", "Г = g4", 100);
             b.cond("r4", "Х = x3");  // 0
             b.rule("n", "S", "Н = n2", 100);  // Н is concluded (so not asked) but gets nothing
             b.cond("n", "Х = x3");
         },
         {}, {},
         {"Х=x1 60 [x1]", "Х=x2 30 [x2]", "Г=g1 30 [r1]", "Г=g2 60 [r2]"},
         {"x1+", "x2+", "r1+", "r2+", "n-", "r3-", "r4-"}},

        {"numeric relations 1..6 compare the number with the highest CF; 0 is undefined",
         [](Builder &b) {
             // One answer, 38 at certainty 75, is checked against each relation. Each rule whose
             // condition holds fires at 100 × 75 / 100 = 75. The conditions > 37.5, = 38, >= 38,
             // <= 38.0 and = 37 + 1 hold; < 38, != 38 and > 38 do not; code 0 never holds. r9's
             // comparand is an expression, evaluated before the comparison.
             b.sub("S", 1);
             b.entity("Г", {"gt", "eq", "ge", "lt", "ne", "le", "u", "gt2", "eq2"}, true, 1);
             b.entity("Т", {});
             b.rule("r1", "S", "Г = gt", 100);
             b.cond("r1", "Т > 37,5");
             b.rule("r2", "S", "Г = eq", 100);
             b.cond("r2", "Т = 38");
             b.rule("r3", "S", "Г = ge", 100);
             b.cond("r3", "Т >= 38");
             b.rule("r4", "S", "Г = lt", 100);
             b.cond("r4", "Т < 38");
             b.rule("r5", "S", "Г = ne", 100);
             b.cond("r5", "Т != 38");
             b.rule("r6", "S", "Г = le", 100);
             b.cond("r6", "Т <= 38.0");
             b.rule("r7", "S", "Г = u", 100);
             b.cond("r7", "Т ? 38");
             b.rule("r8", "S", "Г = gt2", 100);
             b.cond("r8", "Т > 38");
             b.rule("r9", "S", "Г = eq2", 100);
             b.cond("r9", "Т = 37 + 1");
         },
         {"Т=38;75"}, {"Т"},
         {"Т=38 75 [ответ]", "Г=gt 75 [r1]", "Г=eq 75 [r2]", "Г=ge 75 [r3]", "Г=le 75 [r6]", "Г=eq2 75 [r9]"},
         {"r1+", "r2+", "r3+", "r4-", "r5-", "r6+", "r7-", "r8-", "r9+"}},

        {"numeric conclusions: expressions with references and functions; equal numbers combine",
         [](Builder &b) {
             // 81 / (1.8 × 1.8) = 25 comes from both r1 (80) and r2 (50). The numbers agree, so
             // they share one row at 80 + 50 − 40 = 90, with both rules in the comment. r3 gives
             // −(3.5 − 9.5) = 6 at 40, a separate row because the number differs.
             b.sub("S", 1);
             b.entity("ИМТ", {}, true, 1);
             b.entity("Вес", {});
             b.entity("Рост", {});
             b.rule("r1", "S", "ИМТ := ДЕЛЕНИЕ([Вес]; УМНОЖЕНИЕ([Рост]; [Рост]))", 80);
             b.rule("r2", "S", "ИМТ := [Вес] / ([Рост] * [Рост])", 50);
             b.rule("r3", "S", "ИМТ := -(СЛОЖЕНИЕ(1; 2,5) - ВЫЧИТАНИЕ(10; 0,5))", 40);
         },
         {"Вес=81", "Рост=1,8"}, {"Вес", "Рост"},
         {"Вес=81 100 [ответ]", "Рост=1.8 100 [ответ]", "ИМТ=25 90 [r1,r2]", "ИМТ=6 40 [r3]"},
         {"r1+", "r2+", "r3+"}},

        {"expression faults reject the rule or condition and the consultation goes on",
         [](Builder &b) {
             // With Н = 5: r1 divides by zero, r2 names an entity that does not exist, r3 does not
             // parse, and r4 uses the symbolic Ц in arithmetic. All four are rejected and only r5
             // concludes 10. c1's comparand is 5 / (5 − 5) and c2's does not parse, so Ц gets
             // nothing. c1 and c2 only appear after r5, so r4 was rejected without first running
             // Ц's rules.
             b.sub("S", 1);
             b.entity("Г", {}, true, 1);
             b.entity("Н", {});
             b.entity("Ц", {"c1", "c2"}, false, 1);
             b.rule("r1", "S", "Г := [Н] / 0", 100);
             b.rule("r2", "S", "Г := [Нет] + 1", 100);
             b.rule("r3", "S", "Г := 2 +", 100);
             b.rule("r4", "S", "Г := [Ц] + 1", 100);  // a symbolic entity in an expression
             b.rule("r5", "S", "Г := [Н] * 2", 100);
             b.rule("c1", "S", "Ц = c1", 100);
             b.cond("c1", "Н > [Н] / ([Н] - 5)");  // division by zero in a condition
             b.rule("c2", "S", "Ц = c2", 100);
             b.cond("c2", "Н > 2 *");
         },
         {"Н=5"}, {"Н"}, {"Н=5 100 [ответ]", "Г=10 100 [r5]"},
         {"r1-", "r2-", "r3-", "r4-", "r5+", "c1-", "c2-"}},

        {"a rule that looks at its own entity is tried after the others",
         [](Builder &b) {
             // A rule whose condition looks at its own conclusion's entity is tried after that
             // entity's other rules. r2 (x1 at 80) runs before r1, whose condition then sees x1 at
             // 80 and gives x2 at 90 × 80 / 100 = 72. g takes x2's 72 to Г = да 72. Likewise r4
             // sets Ч to 5 before r3 adds 1, and the multi-valued Ч keeps both 5 and 6.
             b.sub("S", 1);
             b.entity("Г", {"да", "нет"}, true);
             b.entity("Х", {"x1", "x2"}, false, 1);
             b.entity("Ч", {}, false, 1);
             b.rule("r1", "S", "Х = x2", 90);
             b.cond("r1", "Х = x1");
             b.rule("r2", "S", "Х = x1", 80);
             b.rule("r3", "S", "Ч := [Ч] + 1", 100);  // tried after r4: sees Ч = 5
             b.rule("r4", "S", "Ч := 5", 100);
             b.rule("g", "S", "Г = да", 100);
             b.cond("g", "Х = x2");
         },
         {}, {}, {"Х=x1 80 [r2]", "Х=x2 72 [r1]", "Г=да 72 [g]", "Ч=5 100 [r4]", "Ч=6 100 [r3]"},
         {"r2+", "r1+", "g+", "r4+", "r3+"}},

        {"entities that need each other do not loop",
         [](Builder &b) {
             // The goal needs А, А's rule needs Б, and Б's rule needs А again while А is still
             // being worked out. That condition is treated as unknown instead of being followed
             // round again. So rb, ra and g are rejected in that order. Nothing is asked, since
             // both entities are concluded by rules.
             b.sub("S", 1);
             b.entity("Г", {"да"}, true);
             b.entity("А", {"a"});
             b.entity("Б", {"b"});
             b.rule("ra", "S", "А = a", 100);
             b.cond("ra", "Б = b");
             b.rule("rb", "S", "Б = b", 100);
             b.cond("rb", "А = a");
             b.rule("g", "S", "Г = да", 100);
             b.cond("g", "А = a");
         },
         {}, {}, {}, {"rb-", "ra-", "g-"}},

        {"a single-valued entity stops at CF 100; a multi-valued one tries every rule",
         [](Builder &b) {
             // О is single-valued: o1 reaches 100, so o2 is never tried and Л never asked. М is
             // multi-valued, so m1 at 100 does not stop m2 at 40. g's premise is min(100, 40) = 40
             // and its certainty 100 × 40 / 100 = 40.
             b.sub("S", 1);
             b.entity("Г", {"да", "нет"}, true, 1);
             b.entity("О", {"o1", "o2"});
             b.entity("М", {"m1", "m2"}, false, 1);
             b.entity("Л", {"l"});
             b.rule("o1", "S", "О = o1", 100);
             b.rule("o2", "S", "О = o2", 100);
             b.cond("o2", "Л = l");  // never asked
             b.rule("m1", "S", "М = m1", 100);
             b.rule("m2", "S", "М = m2", 40);
             b.rule("g", "S", "Г = да", 100);
             b.cond("g", "О = o1");
             b.cond("g", "М = m2");
         },
         {}, {}, {"О=o1 100 [o1]", "М=m1 100 [m1]", "М=m2 40 [m2]", "Г=да 40 [g]"},
         {"o1+", "m1+", "m2+", "g+"}},

        {"a single-valued goal at CF 100 ends the consultation at once",
         [](Builder &b) {
             // g1 gives the single-valued goal 100 at once. The rest of S1 (g2, d) and all of S2
             // are skipped, and nothing is asked.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.entity("Г", {"да", "нет"}, true);
             b.entity("Л", {"l"});
             b.entity("Д", {"d"});
             b.rule("g1", "S1", "Г = да", 100);
             b.rule("g2", "S1", "Г = нет", 100);
             b.cond("g2", "Л = l");
             b.rule("d", "S1", "Д = d", 100);  // S1's other entity is not determined any more
             b.rule("s2", "S2", "Г = нет", 100);
         },
         {}, {}, {"Г=да 100 [g1]"}, {"g1+"}},

        {"normalisation scales the CFs of an entity to a sum of 100",
         [](Builder &b) {
             // Г is normalised: 80 + 60 + 20 = 160 > 100, so each certainty is scaled by 100/160,
             // giving 50, 37.5 and 12.5. Н is not normalised and keeps 80 and 60 although they sum
             // to 140.
             b.sub("S", 1);
             b.entity("Г", {"a", "b", "c"}, true, 1, 1);
             b.entity("Н", {"a", "b"}, false, 1, 0);  // not normalised
             b.rule("r1", "S", "Г = a", 80);
             b.rule("r2", "S", "Г = b", 60);
             b.rule("r3", "S", "Г = c", 20);
             b.rule("n1", "S", "Н = a", 80);
             b.rule("n2", "S", "Н = b", 60);
         },
         {}, {}, {"Г=a 50 [r1]", "Г=b 37.5 [r2]", "Г=c 12.5 [r3]", "Н=a 80 [n1]", "Н=b 60 [n2]"},
         {"r1+", "r2+", "r3+", "n1+", "n2+"}},

        {"subtasks in turn order; the goal first, then the others by FACT_ID; leaves asked once",
         [](Builder &b) {
             // Subtasks run by turn, not by creation order, so «Первый» comes first. In it the
             // goal comes first: g1 asks Л and gives 50. The other concluded entities follow by
             // FACT_ID: Б (created before А), then А, which asks К. In «Второй», g2 uses the known
             // Л and Б's kept 100, adding 50 to the goal: 50 + 50 − 25 = 75. This updates Г's
             // existing row, which keeps its place before Б's.
             b.sub("Второй", 2);
             b.sub("Первый", 1);
             b.entity("Б", {"b"});
             b.entity("Г", {"да"}, true, 1);
             b.entity("А", {"a"});
             b.entity("Л", {"l1", "l2"});
             b.entity("К", {"k"});
             b.rule("a", "Первый", "А = a", 100);
             b.cond("a", "К = k");
             b.rule("b", "Первый", "Б = b", 100);
             b.cond("b", "Л = l1");
             b.rule("g1", "Первый", "Г = да", 50);
             b.cond("g1", "Л = l1");
             b.rule("g2", "Второй", "Г = да", 50);
             b.cond("g2", "Л = l1");
             b.cond("g2", "Б = b");  // concluded in «Первый»: keeps its value, not asked
         },
         {"Л=l1", "К=k"}, {"Л", "К"},
         {"Л=l1 100 [ответ]", "Г=да 75 [g1,g2]", "Б=b 100 [b]", "К=k 100 [ответ]", "А=a 100 [a]"},
         {"g1+", "b+", "a+", "g2+"}},

        {"a metarule jumps ahead and skips subtasks; visited ones are never entered again",
         [](Builder &b) {
             // S1 runs r1, then its metarules. Р is asked for them; «да» makes m0 fail and m1 jump
             // to S3, skipping S2. From S3, m2 points back at the visited S1 and is passed over,
             // so S4 follows by turn. From S4, m3 leads into the skipped S2. From S2, m4 points at
             // the visited S3 and no unvisited subtask comes later, so the consultation ends with
             // four goal values.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.sub("S3", 3);
             b.sub("S4", 4);
             b.entity("Г", {"g1", "g2", "g3", "g4"}, true, 1);
             b.entity("Р", {"да", "нет"});
             b.rule("r1", "S1", "Г = g1", 100);
             b.rule("r2", "S2", "Г = g2", 100);
             b.rule("r3", "S3", "Г = g3", 100);
             b.rule("r4", "S4", "Г = g4", 100);
             b.metarule("m0", "S1", "S4");  // its condition fails
             b.cond("m0", "Р = нет");
             b.metarule("m1", "S1", "S3");  // a leaf in a metarule is asked
             b.cond("m1", "Р = да");
             b.metarule("m2", "S3", "S1");  // back to a visited subtask: passed over, S4 by turn
             b.metarule("m3", "S4", "S2");  // S2 was skipped but a metarule may lead there
             b.metarule("m4", "S2", "S3");  // visited; and no subtask follows S2 unvisited
         },
         {"Р=да"}, {"Р"},
         {"Г=g1 100 [r1]", "Г=g3 100 [r3]", "Г=g4 100 [r4]", "Г=g2 100 [r2]", "Р=да 100 [ответ]"},
         {"r1+", "r3+", "r4+", "r2+"}},

        {"without a metarule the next subtask by turn comes; a concluded entity in a metarule counts as known",
         [](Builder &b) {
             // m1's condition needs Р, which only rp in S3 concludes. Р is a concluded entity, so
             // it is not asked, and with no value yet the condition fails. S2 then comes by turn,
             // and S3 after it.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.sub("S3", 3);
             b.entity("Г", {"g1", "g2", "g3"}, true, 1);
             b.entity("Р", {"да"});
             b.rule("r1", "S1", "Г = g1", 100);
             b.rule("r2", "S2", "Г = g2", 100);
             b.rule("r3", "S3", "Г = g3", 100);
             b.rule("rp", "S3", "Р = да", 100);  // concluded only later
             b.metarule("m1", "S1", "S3");
             b.cond("m1", "Р = да");  // nothing known of Р yet: fails, and Р is not asked
         },
         {}, {}, {"Г=g1 100 [r1]", "Г=g2 100 [r2]", "Г=g3 100 [r3]", "Р=да 100 [rp]"},
         {"r1+", "r2+", "r3+", "rp+"}},
    };

    // Each case runs in a base emptied of all knowledge and sitting tables inside one transaction,
    // so its ids and orders depend on that case alone.
    for (const EngineCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a knowledge base of its own.
        kb::Transaction tx;
        for (const char *t : {"TTOPIC", "TTASK", "TSUBTASK", "TFACT", "TVALUE", "TRULE", "TCONDITION", "TMETA",
                              "TDIALOG", "TRFACT", "TNextver", "questions", "TSitting"})
            kb::execSql(QString("DELETE FROM ") + t);
        Builder b;
        c.build(b);
        tx.commit();
        // The engine must reach the end (nextFact 0) after exactly the expected questions, and
        // TNextver's steps must list the same questions.
        engine::Engine eng(kb::defaultDb());
        const Consultation run = consult(eng, b, c.answers);
        EXPECT_EQ(run.last.nextFact, 0) << "the consultation did not come to its end";
        EXPECT_EQ(run.asked, c.asked);
        const Rows r = readRows(b, run.sitting);
        EXPECT_EQ(r.facts, c.facts);
        EXPECT_EQ(r.dialog, c.dialog);
        EXPECT_EQ(r.steps, c.asked);

        // The in-memory run of the same answers: the same questions, rules and values, with
        // nothing written (the stored sitting is the only one).
        const qint64 sittings = kb::scalarInteger("SELECT COUNT(*) FROM TSitting");
        // The same knowledge loaded into memory and run on the same answers must give rows
        // identical to the stored sitting. pending 0 matches the stored run ending with no
        // question open. The unchanged TSitting count shows runAnswers() opens no sitting.
        const engine::Knowledge k = engine::Knowledge::load(kb::defaultDb(), b.taskId());
        const engine::RunResult memory = engine::runAnswers(k, b.goalId(), answersOf(b, c.answers));
        EXPECT_EQ(memory.pending, 0);
        EXPECT_TRUE(memoryRows(b, memory) == r) << memoryRows(b, memory).facts.join(" | ").toStdString();
        EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM TSitting"), sittings);
    }
}

// ---------------------------------------------------------------------------------------
// Sittings: steps, step back, restarts, explanations.

namespace {

// A small diagnosis: three questions, two subtasks and a metarule, a numeric entity.
void buildDiagnosis(Builder &b)
{
    // With Т = 38.5 and Кашель «есть» at 75, r1's premise is min(100, 75) = 75, so грипп gets 80 ×
    // 75 / 100 = 60, and r2 fails on Т < 38. The metarule fires on the cough and moves to
    // «Уточнение», where r3 asks Боль. «есть» adds 50: 60 + 50 − 30 = 80. Only Кашель is nonDet,
    // so only its answer keeps a given certainty.
    b.sub("Симптомы", 1);
    b.sub("Уточнение", 2);
    b.entity("Диагноз", {"грипп", "простуда"}, true, 1);
    b.entity("Т", {});
    b.entity("Кашель", {"есть", "нет"}, false, 0, 0, 1);
    b.entity("Боль", {"есть", "нет"});
    b.rule("r1", "Симптомы", "Диагноз = грипп", 80);
    b.cond("r1", "Т >= 38");
    b.cond("r1", "Кашель = есть");
    b.rule("r2", "Симптомы", "Диагноз = простуда", 60);
    b.cond("r2", "Т < 38");
    b.rule("r3", "Уточнение", "Диагноз = грипп", 50);
    b.cond("r3", "Боль = есть");
    b.metarule("m", "Симптомы", "Уточнение");
    b.cond("m", "Кашель = есть");
}

}  // namespace

TEST_F(EngineTest, StepBackRestoresTheEarlierRowsExactly)
{
    Builder b;
    buildDiagnosis(b);
    engine::Engine eng(kb::defaultDb());
    // Two answers leave the sitting waiting on Боль, the third question.
    Consultation c = consult(eng, b, {"Т=38,5", "Кашель=есть;75"});
    ASSERT_EQ(c.asked, QStringList({"Т", "Кашель", "Боль"}));
    const Rows afterTwo = readRows(b, c.sitting);
    EXPECT_EQ(afterTwo.facts, QStringList({"Т=38.5 100 [ответ]", "Кашель=есть 75 [ответ]", "Диагноз=грипп 60 [r1]"}));
    EXPECT_EQ(afterTwo.steps, QStringList({"Т", "Кашель", "Боль"}));

    // The third answer, then a step back.
    insertAnswer(c.sitting, b.factId("Боль"), b.valueId("Боль:есть"), 100, 0);
    // The third answer ends the consultation, and the returned step is named as step 3 of the
    // sitting.
    const engine::Engine::Step done = eng.dial(c.sitting);
    EXPECT_EQ(done.nextFact, 0);
    EXPECT_EQ(done.stepText, engine::Engine::stepName(c.sitting, 3));
    EXPECT_EQ(readRows(b, c.sitting).facts,
              QStringList({"Т=38.5 100 [ответ]", "Кашель=есть 75 [ответ]", "Диагноз=грипп 80 [r1,r3]", "Боль=есть 100 [ответ]"}));

    // backStep() removes the last answer and puts its question again, named as the step before it.
    // The rows must equal the snapshot taken before that answer, not just contain the same facts,
    // and only two answer rows may remain.
    const engine::Engine::Step back = eng.backStep(c.sitting);
    EXPECT_EQ(back.nextFact, b.factId("Боль"));
    EXPECT_EQ(back.stepText, engine::Engine::stepName(c.sitting, 2));
    EXPECT_EQ(readRows(b, c.sitting), afterTwo);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM questions WHERE SITTING_ID=" + QString::number(c.sitting)), QStringList({"2"}));

    // Two more steps back reach the first question; one more changes nothing.
    EXPECT_EQ(eng.backStep(c.sitting).nextFact, b.factId("Кашель"));
    EXPECT_EQ(eng.backStep(c.sitting).nextFact, b.factId("Т"));
    // Back at the first question no fact rows remain, but TNextver still records that Т is being
    // asked.
    EXPECT_EQ(readRows(b, c.sitting).facts, QStringList());
    EXPECT_EQ(readRows(b, c.sitting).steps, QStringList({"Т"}));
    // A step back with no answer left to remove keeps the sitting on Т and names step 0.
    const engine::Engine::Step again = eng.backStep(c.sitting);
    EXPECT_EQ(again.nextFact, b.factId("Т"));
    EXPECT_EQ(again.stepText, engine::Engine::stepName(c.sitting, 0));
}

// A sitting's answers are taken in the order the questions come and taken back from the last
// question, not in the order their rows lie (here written last question first, so the last
// row written is the first answer): alike on both engines, and on a server whether or not
// `questions` has the row-number column the server's tables used to be given.
TEST_F(EngineTest, AnswersGoByTheQuestionsNotByTheRowsOrder)
{
    Builder b;
    buildDiagnosis(b);
    engine::Engine eng(kb::defaultDb());
    // On PostgreSQL the case runs a second time after questions.rowid is dropped, so the engine
    // may not depend on that column.
    const QStringList layouts = testing_kb::onPostgres() ? QStringList{"as created", "without rowid"}
                                                         : QStringList{"as created"};
    for (const QString &layout : layouts) {
        SCOPED_TRACE(layout.toStdString());
        if (layout == "without rowid")
            kb::execSql("ALTER TABLE questions DROP COLUMN rowid");
        // Each layout gets a new sitting on the same engine, without cleanTable(). The answers are
        // written as Боль, Кашель, Т, the reverse of the order the engine asks them.
        const int sitting = int(eng.initBase(b.taskId(), b.goalId()));
        insertAnswer(sitting, b.factId("Боль"), b.valueId("Боль:есть"), 100, 0);
        insertAnswer(sitting, b.factId("Кашель"), b.valueId("Кашель:есть"), 75, 0);
        insertAnswer(sitting, b.factId("Т"), -1, 100, 38.5);
        // One dial() takes all three answers and finishes. The values follow buildDiagnosis's
        // worked case: грипп 60 after the cough, then 80 with the pain.
        const engine::Engine::Step done = eng.dial(sitting);
        EXPECT_EQ(done.nextFact, 0);
        EXPECT_EQ(readRows(b, sitting).facts, QStringList({"Т=38.5 100 [ответ]", "Кашель=есть 75 [ответ]",
                                                           "Диагноз=грипп 80 [r1,r3]", "Боль=есть 100 [ответ]"}));
        EXPECT_EQ(readRows(b, sitting).steps, QStringList({"Т", "Кашель", "Боль"}));

        // The names are sorted, so only which answers remain is compared, not the order of their
        // rows.
        auto answered = [&] {
            QStringList names;
            for (const QString &f : rows("SELECT FACT_ID FROM questions WHERE SITTING_ID=" + QString::number(sitting) +
                                         " ORDER BY FACT_ID"))
                names << b.shortOf(f.toInt());
            names.sort();
            return names;
        };
        // Боль's answer is removed first although its row was written first: the last question
        // asked, not the last row, decides what a step back takes. A fourth step back, with
        // nothing left, stays on Т.
        EXPECT_EQ(eng.backStep(sitting).nextFact, b.factId("Боль"));
        EXPECT_EQ(answered(), QStringList({"Кашель", "Т"}));
        EXPECT_EQ(eng.backStep(sitting).nextFact, b.factId("Кашель"));
        EXPECT_EQ(answered(), QStringList({"Т"}));
        EXPECT_EQ(eng.backStep(sitting).nextFact, b.factId("Т"));
        EXPECT_EQ(answered(), QStringList());
        EXPECT_EQ(eng.backStep(sitting).nextFact, b.factId("Т"));
    }
}

TEST_F(EngineTest, SameAnswersGiveTheSameRowsAfterARestart)
{
    Builder b;
    buildDiagnosis(b);
    Rows first;
    int sitting = 0;
    {
        // The first engine exists only in this block, so nothing it holds in memory carries over
        // to the fresh engine.
        engine::Engine eng(kb::defaultDb());
        // Т = 39 and Кашель at 75 give грипп 60 and lead into «Уточнение». Боль «нет» rejects r3,
        // leaving four rows: three answers and the diagnosis.
        const Consultation c = consult(eng, b, {"Т=39", "Кашель=есть;75", "Боль=нет"});
        sitting = c.sitting;
        first = readRows(b, sitting);
        EXPECT_EQ(first.facts.size(), 4);
    }
    // A fresh engine (as after a restart) answers the sitting's next call the same way, and a
    // second sitting with the same answers gets the same rows.
    engine::Engine fresh(kb::defaultDb());
    // A fresh engine on the finished sitting asks nothing and writes the same rows again.
    EXPECT_EQ(fresh.dial(sitting).nextFact, 0);
    EXPECT_EQ(readRows(b, sitting), first);
    // consult() cleans up and opens a new sitting on the same engine. Its rows, named rather than
    // numbered, must equal the first sitting's.
    const Consultation second = consult(fresh, b, {"Т=39", "Кашель=есть;75", "Боль=нет"});
    EXPECT_NE(second.sitting, sitting);
    EXPECT_EQ(readRows(b, second.sitting), first);
}

TEST_F(EngineTest, CleanTableAndNewSittings)
{
    Builder b;
    buildDiagnosis(b);
    engine::Engine eng(kb::defaultDb());
    // Т = 36.6 fails r1 at once and fires r2. The metarule then needs Кашель, which has no answer,
    // so the sitting waits on it.
    const Consultation c = consult(eng, b, {"Т=36,6"});
    // TSitting holds one row, with the task and goal the sitting was opened for.
    EXPECT_EQ(rows("SELECT SITTING_ID, TASK_ID, GOAL_ID FROM TSitting"),
              QStringList({QString("%1\t%2\t%3").arg(c.sitting).arg(b.taskId()).arg(b.goalId())}));
    EXPECT_FALSE(rows("SELECT * FROM TNextver").isEmpty());
    // cleanTable() empties TNextver; the next check shows it leaves TRFACT as it was.
    eng.cleanTable();
    EXPECT_TRUE(rows("SELECT * FROM TNextver").isEmpty());
    // TDIALOG and TRFACT of the sitting stay for the network and the results.
    EXPECT_FALSE(rows("SELECT * FROM TRFACT").isEmpty());
    // Sitting numbers keep growing after a clean-up.
    EXPECT_GT(eng.initBase(b.taskId(), b.goalId()), c.sitting);

    // After the sittings were emptied and renumbered, rows left under a reused number do not
    // leak into the new sitting.
    kb::execSql("DELETE FROM TSitting");
    // PostgreSQL restarts the identity column. On SQLite, removing the table's sqlite_sequence row
    // makes AUTOINCREMENT start again from 1.
    kb::execSql(kb::isPostgres(kb::defaultDb()) ? "ALTER TABLE TSitting ALTER COLUMN SITTING_ID RESTART WITH 1"
                                                : "DELETE FROM sqlite_sequence WHERE name='TSitting'");
    // Leftover rows under sitting 1: an answer of 40 for Т and a fired dialogue row.
    insertAnswer(1, b.factId("Т"), -1, 100, 40);
    kb::execSql("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES (1, 1, 1, 'F')");
    // initBase() must give number 1 again and clear those leftover rows. The first dial() then
    // asks Т instead of taking the stale 40.
    const int reused = eng.initBase(b.taskId(), b.goalId());
    ASSERT_EQ(reused, 1);
    EXPECT_TRUE(rows("SELECT * FROM questions WHERE SITTING_ID=1").isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM TDIALOG WHERE SITTING_ID=1").isEmpty());
    EXPECT_EQ(eng.dial(reused).nextFact, b.factId("Т"));
}

TEST_F(EngineTest, TheConsultationEndsWithoutAResult)
{
    Builder b;
    buildDiagnosis(b);
    engine::Engine eng(kb::defaultDb());
    // A cold without cough: «простуда» is found...
    Consultation c = consult(eng, b, {"Т=37", "Кашель=нет", "Боль=нет"});
    // Т = 37 fires r2 (простуда 60). Without a cough the metarule fails and «Уточнение» follows by
    // turn, so Боль is still asked. The result makes the last step a named step 3.
    EXPECT_EQ(c.asked, QStringList({"Т", "Кашель", "Боль"}));
    EXPECT_EQ(c.last.nextFact, 0);
    EXPECT_EQ(c.last.stepText, engine::Engine::stepName(c.sitting, 3));
    // ... a fever without cough gives nothing: the last step text is empty.
    c = consult(eng, b, {"Т=39", "Кашель=нет", "Боль=нет"});
    // With Т = 39 and no cough, r1 and r2 both fail, and Боль «нет» fails r3. The goal gets
    // nothing, and stepText is empty.
    EXPECT_EQ(c.asked, QStringList({"Т", "Кашель", "Боль"}));
    EXPECT_EQ(c.last.nextFact, 0);
    EXPECT_EQ(c.last.stepText, "");
    // The step still has a name of its own, in the second text, and explains as itself, not
    // as the start of the consultation that the empty text stands for.
    EXPECT_EQ(c.last.secondText, engine::Engine::stepName(c.sitting, 3));
    EXPECT_NE(eng.explain(c.last.secondText), eng.explain(QString()));

    // The dialogue keeps that name in its step list, so the results show the last step.
    consultation::CoreEngine core;
    // The dialogue's consultation over the core engine: start, the number for Т, then «нет» for
    // Кашель and Боль in the order asked. over and noResult mark an ending without a goal value.
    // steps() holds four names, the start and three answers, and the last is named although the
    // engine's stepText was empty.
    consultation::Consultation dialogue(core);
    auto outcome = dialogue.start(b.taskId(), b.goalId());
    outcome = dialogue.acceptNumber("39", 100);
    for (const char *name : {"Кашель", "Боль"}) {
        ASSERT_FALSE(outcome.over);
        outcome = dialogue.acceptValue(b.valueId(QString(name) + ":нет"), 100);
    }
    ASSERT_TRUE(outcome.over);
    EXPECT_TRUE(outcome.noResult);
    ASSERT_EQ(dialogue.steps().size(), 4);
    EXPECT_EQ(dialogue.steps().last(), engine::Engine::stepName(dialogue.sitting(), 3));
}

TEST_F(EngineTest, UnknownSittingAndTaskWithoutRules)
{
    engine::Engine eng(kb::defaultDb());
    // A sitting id with no row makes dial() and backStep() throw EngineError.
    EXPECT_THROW(eng.dial(12345), engine::EngineError);
    EXPECT_THROW(eng.backStep(12345), engine::EngineError);

    // A task with no subtasks, entities or rules: initBase() accepts goal 0, and the first dial()
    // asks nothing and returns an empty step text. Explaining the start says the task has no
    // rules.
    const int t = task(topic("Т"), "Пустая");
    const int sitting = eng.initBase(t, 0);
    const engine::Engine::Step s = eng.dial(sitting);
    EXPECT_EQ(s.nextFact, 0);
    EXPECT_EQ(s.stepText, "");
    EXPECT_TRUE(eng.explain("").contains("В задаче нет правил"));
}

TEST_F(EngineTest, TaskWithoutSubtasksUsesAllItsRules)
{
    Builder b;
    b.entity("Г", {"да"}, true);
    b.entity("Л", {"l"});
    // The subtask name "" was never registered, so the rule gets subtask id 0. A task without
    // subtasks still runs every one of its rules.
    b.rule("r1", "", "Г = да", 90);
    b.cond("r1", "Л = l");
    engine::Engine eng(kb::defaultDb());
    const Consultation c = consult(eng, b, {"Л=l"});
    EXPECT_EQ(c.asked, QStringList({"Л"}));
    EXPECT_EQ(readRows(b, c.sitting).facts, QStringList({"Л=l 100 [ответ]", "Г=да 90 [r1]"}));
}

TEST_F(EngineTest, AVeryLongChainOfRulesIsCutNotFatal)
{
    // Е0 <- Е1 <- ... <- Е1499 <- the leaf Л: far deeper than any real knowledge base.
    const int n = 1500;
    Builder b;
    {
        // The whole chain is written in one transaction and committed before the engine reads it.
        kb::Transaction tx;
        b.sub("S", 1);
        // Е0 is the goal. Each rule ri concludes Еi from Е(i+1), and the last one from the leaf Л,
        // the only entity asked.
        for (int i = 0; i < n; ++i)
            b.entity(QString("Е%1").arg(i), {"да"}, i == 0);
        b.entity("Л", {"да"});
        for (int i = 0; i < n; ++i) {
            b.rule(QString("r%1").arg(i), "S", QString("Е%1 = да").arg(i), 100);
            b.cond(QString("r%1").arg(i), i + 1 < n ? QString("Е%1 = да").arg(i + 1) : QString("Л = да"));
        }
        tx.commit();
    }
    engine::Engine eng(kb::defaultDb());
    // The engine stops following the chain after kMaxChain entities instead of descending without
    // bound. It still ends with nextFact 0, and the start's explanation carries the cut message
    // with the limit.
    const Consultation c = consult(eng, b, {"Л=да"});
    EXPECT_EQ(c.asked, QStringList({"Л"}));
    EXPECT_EQ(c.last.nextFact, 0);
    EXPECT_TRUE(eng.explain("").contains(QString("Цепочка правил длиннее %1 сущностей").arg(engine::kMaxChain)));
    // The entities below the cut are determined in their own turn (with the leaf's answer);
    // those above it, the goal among them, get nothing.
    const QString sitting = QString::number(c.sitting);
    // The rows are those of the entities deeper than the cut plus Л's answer, n − kMaxChain + 1 in
    // all, and none is for the goal.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TRFACT WHERE SITTING_ID=" + sitting),
              QStringList({QString::number(n - engine::kMaxChain + 1)}));
    EXPECT_TRUE(rows("SELECT * FROM TRFACT WHERE SITTING_ID=" + sitting + " AND FACT_ID=" +
                     QString::number(b.goalId())).isEmpty());
}

TEST_F(EngineTest, AnswersThatCannotBeTakenAreReportedNotFatal)
{
    Builder b;
    b.sub("S", 1);
    b.entity("Г", {"да"}, true);
    b.entity("Л", {"l"});
    b.entity("Д", {"d"});
    b.rule("r1", "S", "Г = да", 90);
    b.cond("r1", "Л = l");
    engine::Engine eng(kb::defaultDb());
    eng.cleanTable();
    // The first dial() asks Л.
    const int sitting = eng.initBase(b.taskId(), b.goalId());
    ASSERT_EQ(eng.dial(sitting).nextFact, b.factId("Л"));
    // A value of another entity: the question counts as asked, the entity has no value.
    insertAnswer(sitting, b.factId("Л"), b.valueId("Д:d"), 100, 0);
    // The consultation ends with no fact rows. When stepText is empty the step is looked up by
    // name as step 1, and its explanation must say the answer was not taken.
    const engine::Engine::Step s = eng.dial(sitting);
    EXPECT_EQ(s.nextFact, 0);
    EXPECT_TRUE(readRows(b, sitting).facts.isEmpty());
    EXPECT_TRUE(eng.explain(s.stepText.isEmpty() ? engine::Engine::stepName(sitting, 1) : s.stepText)
                    .contains("Ответ не принят"));
}

TEST_F(EngineTest, ExplanationsTellTheCourseInRussian)
{
    Builder b;
    buildDiagnosis(b);
    // r4 concludes a number for the symbolic goal through an expression that divides by zero. Its
    // fault must appear in step 3's explanation without stopping the consultation.
    b.rule("r4", "Уточнение", "Диагноз := 1 / 0", 50);  // a conclusion with a fault (symbolic goal)
    engine::Engine eng(kb::defaultDb());
    const Consultation c = consult(eng, b, {"Т=38,5", "Кашель=есть;75", "Боль=есть"});
    // Four step texts: "" for the start, then one per answer.
    ASSERT_EQ(c.stepTexts.size(), 4);

    // explain("") describes the start of the latest sitting: its number, task, goal, first subtask
    // and first question.
    const QString start = eng.explain("");
    EXPECT_TRUE(start.contains(QString("Начало консультации (сеанс %1).").arg(c.sitting))) << start.toStdString();
    EXPECT_TRUE(start.contains("Задача: «Задача».")) << start.toStdString();
    EXPECT_TRUE(start.contains("Цель: «Сущность Диагноз».")) << start.toStdString();
    EXPECT_TRUE(start.contains("Первая подзадача: «Симптомы».")) << start.toStdString();
    EXPECT_TRUE(start.contains("Следующий вопрос: о сущности «Сущность Т».")) << start.toStdString();

    // Step 1 gives the question, the numeric answer with its certainty, and ends with the next
    // question.
    const QString one = eng.explain(c.stepTexts[1]);
    EXPECT_TRUE(one.startsWith("Шаг 1.\nВопрос: Каково значение Т? (сущность «Сущность Т»)\nОтвет: 38.5, КД 100."))
        << one.toStdString();
    EXPECT_TRUE(one.endsWith("Следующий вопрос: о сущности «Сущность Кашель».\n")) << one.toStdString();

    // Step 2: r2 is rejected on Т (degree 0, under 20), and the cough at 75 fires r1 with premise
    // 75 and certainty 60. Then the subtask ends and the metarule moves on. Rule numbers are the
    // ids the Builder received.
    const QString two = eng.explain(c.stepTexts[2]);
    EXPECT_TRUE(two.contains("Правило № " + QString::number(b.ruleId("r2")) +
                             " отвергнуто: условие «Сущность Т» меньше 38 имеет степень 0 (меньше 20)."))
        << two.toStdString();
    EXPECT_TRUE(two.contains("Ответ: «есть», КД 75.")) << two.toStdString();
    EXPECT_TRUE(two.contains("Правило № " + QString::number(b.ruleId("r1")) +
                             " сработало (посылка 75): «Сущность Диагноз» = «грипп», КД 60."))
        << two.toStdString();
    EXPECT_TRUE(two.contains("Подзадача «Симптомы» завершена.")) << two.toStdString();
    EXPECT_TRUE(two.contains("сработало: переход на подзадачу «Уточнение».")) << two.toStdString();

    // Step 3: r3's 50 combines with the earlier 60 into 80. r4's division fault is named, and the
    // goal's final value is listed.
    const QString three = eng.explain(c.stepTexts[3]);
    EXPECT_TRUE(three.contains("КД 50. Вместе с прежними выводами КД значения 80.")) << three.toStdString();
    EXPECT_TRUE(three.contains("деление на ноль")) << three.toStdString();
    EXPECT_TRUE(three.contains("Консультация окончена.")) << three.toStdString();
    EXPECT_TRUE(three.contains("Значения цели «Сущность Диагноз»: «грипп» (КД 80).")) << three.toStdString();

    // A step taken back no longer exists; a text that names no step comes back as it is.
    eng.backStep(c.sitting);
    // After a step back, step 3's name explains as cancelled. A text that names no step is
    // returned unchanged, which is how error texts pass through explain().
    EXPECT_TRUE(eng.explain(c.stepTexts[3]).contains("отменён"));
    EXPECT_EQ(eng.explain("Ошибка машины вывода: диск полон"), "Ошибка машины вывода: диск полон");
}

TEST(EngineRelations, WordsOfTheRulesListing)
{
    // Codes 0..6 map to these words in code order; any other code, a negative one included, gives
    // "?".
    const QStringList words{"не определено", "больше", "принимает", "больше или равно", "меньше", "не принимает",
                            "меньше или равно"};
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(engine::Engine::relations(code), words[code]);
    EXPECT_EQ(engine::Engine::relations(7), "?");
    EXPECT_EQ(engine::Engine::relations(-1), "?");
}

// ---------------------------------------------------------------------------------------
// The engine library as the program loads it.

namespace {

// Loads the engine's shared library from the build's binary directory and resolves its C entry
// points by name. decltype of the declarations in quorbbde.h keeps each pointer's type identical
// to the header's.
struct Library {
    QLibrary lib{QString(ZELMORA_BIN_DIR) + "/libquorbbde.so"};
    decltype(&::Clean_table) clean = nullptr;
    decltype(&::Init_base) init = nullptr;
    decltype(&::Dial) dial = nullptr;
    decltype(&::BackStep) back = nullptr;
    decltype(&::Explain) explain = nullptr;
    decltype(&::Relations) relations = nullptr;
    decltype(&::Free_text) freeText = nullptr;

    // Fails if the file does not load or any of the seven symbols is missing. It can be called
    // again after unload() to resolve fresh pointers.
    bool load()
    {
        if (!lib.load())
            return false;
        clean = reinterpret_cast<decltype(clean)>(lib.resolve("Clean_table"));
        init = reinterpret_cast<decltype(init)>(lib.resolve("Init_base"));
        dial = reinterpret_cast<decltype(dial)>(lib.resolve("Dial"));
        back = reinterpret_cast<decltype(back)>(lib.resolve("BackStep"));
        explain = reinterpret_cast<decltype(explain)>(lib.resolve("Explain"));
        relations = reinterpret_cast<decltype(relations)>(lib.resolve("Relations"));
        freeText = reinterpret_cast<decltype(freeText)>(lib.resolve("Free_text"));
        return clean && init && dial && back && explain && relations && freeText;
    }
    // A text the library returns is copied as UTF-8, then handed back to its Free_text, so the
    // memory goes back to the library that allocated it.
    QString take(char *text)
    {
        const QString s = QString::fromUtf8(text);
        freeText(text);
        return s;
    }
    // The library writes two texts through the char** arguments and the next question's fact id
    // through &next. Both texts are taken and freed; the second is returned only when asked for.
    // The remaining arguments are the same on every call here.
    long long callDial(long long sitting, QString *step, QString *second = nullptr)
    {
        char *a = nullptr;
        char *b = nullptr;
        long long next = -1;
        dial(&a, &b, sitting, 0, 100, &next, 0.0, 1);
        *step = take(a);
        const QString s2 = take(b);
        if (second)
            *second = s2;
        return next;
    }
};

}  // namespace

TEST_F(EngineTest, LibraryGivesTheSameRowsAsTheCore)
{
    Library lib;
    ASSERT_TRUE(lib.load()) << lib.lib.errorString().toStdString();
    Builder b;
    buildDiagnosis(b);

    engine::Engine core(kb::defaultDb());
    // The core engine's rows for these answers are the reference the library's run must match.
    const Consultation viaCore = consult(core, b, {"Т=38,5", "Кашель=есть;75", "Боль=есть"});
    const Rows expected = readRows(b, viaCore.sitting);

    // Clean up, then open a new sitting through the library. Its number must exceed the core's,
    // since both write to the same base.
    lib.clean();
    const int sitting = lib.init(b.taskId(), b.goalId(), 1);
    ASSERT_GT(sitting, viaCore.sitting);
    QString step;
    int next = lib.callDial(sitting, &step);
    // Each entry: entity, value («» for a number), number, trust.
    const QStringList answers[] = {{"Т", "", "38.5", "100"}, {"Кашель", "есть", "", "75"}, {"Боль", "есть", "", "100"}};
    QStringList steps{""};
    for (const QStringList &a : answers) {
        // The library must ask the questions in the core engine's order.
        ASSERT_EQ(next, b.factId(a[0]));
        const int valueId = a[1].isEmpty() ? -1 : b.valueId(a[0] + ":" + a[1]);
        insertAnswer(sitting, next, valueId, a[3].toInt(), a[2].toDouble());
        next = lib.callDial(sitting, &step);
        steps << step;
    }
    EXPECT_EQ(next, 0);
    EXPECT_EQ(readRows(b, sitting), expected);

    // Step back through the library: the sitting stays, the last question comes again.
    long long id = sitting;
    char *text = nullptr;
    // BackStep takes the sitting id by pointer and leaves it unchanged. It returns Боль's id
    // again, with step 2's name as its text.
    EXPECT_EQ(lib.back(&id, &text), b.factId("Боль"));
    EXPECT_EQ(id, sitting);
    EXPECT_EQ(lib.take(text), engine::Engine::stepName(sitting, 2));

    // Unloading and loading the library again (a restart) changes nothing.
    ASSERT_TRUE(lib.lib.unload());
    // After a reload, answering Боль again gives the same rows as the core, so nothing the sitting
    // needs was held only inside the unloaded library.
    ASSERT_TRUE(lib.load());
    insertAnswer(sitting, b.factId("Боль"), b.valueId("Боль:есть"), 100, 0);
    EXPECT_EQ(lib.callDial(sitting, &step), 0);
    EXPECT_EQ(readRows(b, sitting), expected);

    // Explain turns a step name into its text, and "" into the start. Relations with code 5 gives
    // «не принимает», as Engine::relations() does.
    lib.explain(&text, steps[1].toUtf8().constData());
    EXPECT_TRUE(lib.take(text).startsWith("Шаг 1.\nВопрос: Каково значение Т?"));
    lib.explain(&text, "");
    EXPECT_TRUE(lib.take(text).contains("Начало консультации"));
    lib.relations(&text, 5, 0);
    EXPECT_EQ(lib.take(text), "не принимает");
}

TEST_F(EngineTest, LibraryReportsDatabaseFaultsInsteadOfCrashing)
{
    Library lib;
    ASSERT_TRUE(lib.load());
    // The alias points at a directory without a knowledge base.
    const QString empty = dir_.path() + "/empty";
    // An empty directory becomes the alias target, and every call must come back with a readable
    // error. init returns 0, and dial returns 0 with the error, which names the directory, in both
    // texts. BackStep and Explain return error texts of the same kind.
    QDir().mkpath(empty);
    dbengine::RegisterAlias(dbengine::kAliasName, empty, dbengine::kDriverParadox);
    lib.clean();
    EXPECT_EQ(lib.init(1, 1, 1), 0);
    QString step, second;
    EXPECT_EQ(lib.callDial(1, &step, &second), 0);
    EXPECT_TRUE(step.startsWith("Ошибка машины вывода: ")) << step.toStdString();
    EXPECT_TRUE(step.contains(empty)) << step.toStdString();
    EXPECT_EQ(second, step);
    long long id = 1;
    char *text = nullptr;
    EXPECT_EQ(lib.back(&id, &text), 0);
    EXPECT_TRUE(lib.take(text).startsWith("Ошибка машины вывода: "));
    lib.explain(&text, "Сеанс 1, шаг 1");
    EXPECT_TRUE(lib.take(text).startsWith("Ошибка машины вывода: "));

    // Pointing the alias back: the library opens the right base again on its next call.
    dbengine::RegisterAlias(dbengine::kAliasName, kbSource());
    // With the alias pointing back at the knowledge base, the next init opens it again without
    // reloading the library, and the first dial asks Т.
    Builder b;
    buildDiagnosis(b);
    const int sitting = lib.init(b.taskId(), b.goalId(), 1);
    EXPECT_GT(sitting, 0);
    EXPECT_EQ(lib.callDial(sitting, &step), b.factId("Т"));
    // An unknown sitting is a readable error too.
    EXPECT_EQ(lib.callDial(sitting + 100, &step), 0);
    // Through the C interface an unknown sitting gives 0 and a «не найден» text.
    EXPECT_TRUE(step.contains("не найден")) << step.toStdString();
}

// The library follows the alias from one knowledge base to another on the same engine (two
// directories, or two databases of one server): the second base's task is consulted there.
TEST_F(EngineTest, LibraryFollowsTheAliasToAnotherKnowledgeBase)
{
    Library lib;
    ASSERT_TRUE(lib.load());
    Builder b;
    buildDiagnosis(b);
    // A sitting in the first base, opened before the alias moves.
    const int first = lib.init(b.taskId(), b.goalId(), 1);
    ASSERT_GT(first, 0);

    // A new, empty base becomes the alias target, and its first sitting is 1. The first base,
    // which rows() reads through the default connection, still has only its own sitting.
    const dbengine::Source other = newSource("other");
    dbengine::createKnowledgeBase(other);
    dbengine::RegisterAlias(dbengine::kAliasName, other);
    // The other base has no task yet: the library looks there, not at the first base.
    EXPECT_EQ(lib.init(b.taskId(), b.goalId(), 1), 1) << "a first sitting of its own";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TSitting"), QStringList{"1"}) << "the first base has only its own sitting";

    // With the alias back, the next sitting continues the first base's numbering: first + 1.
    dbengine::RegisterAlias(dbengine::kAliasName, kbSource());
    EXPECT_EQ(lib.init(b.taskId(), b.goalId(), 1), first + 1);
}

// ---------------------------------------------------------------------------------------
// zelmora-cli consult: the same consultation without a display.

namespace {

using testing_kb::CliRun;
using testing_kb::runCli;

// Truncates any earlier file at the path, so cases can reuse one name. A failed open fails the
// test, and the path is returned anyway.
QString writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    return path;
}

}  // namespace

TEST_F(EngineTest, CliConsultPrintsQuestionsResultsAndExplanations)
{
    Builder b;  // the task's threshold is 30
    b.sub("S", 1);
    b.entity("Н", {}, true, 1);
    b.entity("Л", {"да", "нет"}, false, 0, 0, 1);
    b.entity("Т", {});
    b.entity("Д", {"да", "нет"});  // deterministic: a certainty given for it is ignored
    // Л «да» at 75 counts because Л is nonDet, Т is 36.6, and Д's 50 is dropped because Д is
    // deterministic, leaving 100. r1 gives 40 × 75 / 100 = 30, exactly the threshold, so it is
    // kept. r2 gives 36.6 × 2 = 73.2 at 90, and r3 gives 3.5 at 70 × 75 / 100 = 52.5. r4 gives 20
    // × 100 / 100 = 20, under 30, so it is not printed. Results are sorted by certainty: 90, 52.5,
    // 30.
    b.rule("r1", "S", "Н := 1", 40);
    b.cond("r1", "Л = да");
    b.rule("r2", "S", "Н := [Т] * 2", 90);
    b.rule("r3", "S", "Н := 3,5", 70);
    b.cond("r3", "Л = да");
    b.rule("r4", "S", "Н := 4", 20);  // below the threshold
    b.cond("r4", "Д = да");
    const QString task = QString::number(b.taskId());
    // The answers file allows "#" comment lines, blank lines, and spaces around "=" and ";".
    const QString answers = writeFile(dir_.path() + "/case.answers",
                                      "# a comment\nЛ = да ; 75\n\nТ = 36,6\nД = да ; 50\n");
    // Each question is printed as "? " plus the entity's name, each result as "= value", a tab,
    // then its certainty.
    CliRun r = runCli({"--db", kbSource().text(), "consult", "--task", task, "--answers", answers}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Numeric results by certainty, the one exactly at the threshold included.
    EXPECT_EQ(r.out, "? Сущность Л\n? Сущность Т\n? Сущность Д\n= 73.2\t90\n= 3.5\t52.5\n= 1\t30\n");
    EXPECT_TRUE(r.err.contains("достоверность 50 не учтена")) << r.err.toStdString();

    // With --explain the explanations follow the results after a blank line. Step 3 shows Д's
    // answer at certainty 100, confirming that the given 50 was dropped.
    r = runCli({"--db", kbSource().text(), "consult", "--task", task, "--answers", answers, "--explain"}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("= 1\t30\n\nНачало консультации")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Шаг 3.\nВопрос: Каково значение Д? (сущность «Сущность Д»)\nОтвет: «да», КД 100."))
        << r.out.toStdString();
}

TEST_F(EngineTest, CliConsultRefusesMissingAndUnknownAnswers)
{
    Builder b;
    b.sub("S", 1);
    b.entity("Г", {"да", "нет"}, true);
    b.entity("Л", {"да", "нет"});
    b.entity("Т", {});
    b.rule("r1", "S", "Г = да", 100);
    b.cond("r1", "Л = да");
    b.cond("r1", "Т > 37");
    const QString task = QString::number(b.taskId());
    // Exit code 3 means the file ran out of answers: the questions asked so far are printed and
    // the error names the unanswered entity. Exit code 2 means the file was refused: an unknown
    // value, a non-number, an unknown entity, a line without "=", a certainty over 100, or a
    // repeated answer. Nothing goes to standard output then. In the last case 37.5 > 37 lets r1
    // fire at 100, exiting 0.
    struct Case {
        const char *answers;
        int code;
        const char *out;
        const char *inErr;
    } cases[] = {
        {"Л = да\n", 3, "? Сущность Л\n? Сущность Т\n", "«Сущность Т»"},
        {"Л = может\nТ = 38\n", 2, "", "у сущности «Сущность Л» нет значения «может» (её значения: да, нет)"},
        {"Л = да\nТ = много\n", 2, "", "«много» — не число"},
        {"Х = да\n", 2, "", "нет сущности с кратким названием «Х»"},
        {"Л да\n", 2, "", ":1: ожидается строка «краткое название = ответ»"},
        {"Л = да ; 120\n", 2, "", "достоверность"},
        {"Л = да\nЛ = нет\n", 2, "", "ответ дан дважды"},
        {"Л = да\nТ = 37,5\n", 0, "? Сущность Л\n? Сущность Т\n= да\t100\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers);
        const QString file = writeFile(dir_.path() + "/case.answers", QString::fromUtf8(c.answers));
        const CliRun r = runCli({"--db", kbSource().text(), "consult", "--task", task, "--answers", file}, configDir());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
    }
    // A task number with no task gives a nonzero exit code and an error that names the number.
    const CliRun noTask = runCli({"--db", kbSource().text(), "consult", "--task", "999", "--answers", "x"}, configDir());
    EXPECT_NE(noTask.code, 0);
    EXPECT_TRUE(noTask.err.contains("Задача № 999 не найдена")) << noTask.err.toStdString();
}

// ---------------------------------------------------------------------------------------
// Knowledge bases, values and other programs that must not bend a result or crash.

namespace {

// All the steps of a sitting explained, one after another.
QString explainAll(engine::Engine &eng, const Consultation &c)
{
    // Starts from step 0 by name rather than "", so the text is this sitting's own start even if
    // other sittings began later. Each empty step text after the first is replaced by the last
    // step's second text.
    QString text = eng.explain(engine::Engine::stepName(c.sitting, 0));
    for (int i = 1; i < c.stepTexts.size(); ++i)
        text += eng.explain(c.stepTexts[i].isEmpty() ? c.last.secondText : c.stepTexts[i]);
    return text;
}

// Deletes every row of the knowledge and sitting tables the engine uses. Callers that need this
// atomic wrap it in a transaction.
void emptyKnowledge()
{
    for (const char *t : {"TTOPIC", "TTASK", "TSUBTASK", "TFACT", "TVALUE", "TRULE", "TCONDITION", "TMETA",
                          "TDIALOG", "TRFACT", "TNextver", "questions", "TSitting"})
        kb::execSql(QString("DELETE FROM ") + t);
}

}  // namespace

TEST_F(EngineTest, DeepChainsOfNumericReferencesEndInAFaultTextNeverACrash)
{
    // Е0 <- Е1 <- ... <- Е(n-1) <- the numeric leaf Л, each link a reference in an expression
    // of up to 255 characters: in the conclusion (Еi := f([Еi+1])) or in a condition's
    // comparand (Еi := 1 if Л <= f([Еi+1])). Every expression is worth 1.
    enum Shape { Plain, ReferenceDeepest, ReferenceFirstToRun, Parentheses };
    // Builds one link's expression, at most 255 characters. For "[Е12]" (5 characters),
    // ReferenceDeepest appends (255 − 5) / 2 = 125 copies of "+0", 255 characters in all.
    // ReferenceFirstToRun puts 125 copies of "0+" before the reference. Parentheses wraps it in
    // 125 levels, within the 150 the parser accepts. Every shape evaluates to the referenced
    // value.
    auto expression = [](Shape shape, const QString &ref) {
        const QString r = "[" + ref + "]";
        switch (shape) {
        case Plain: return r;
        case ReferenceDeepest: return r + QString("+0").repeated((255 - r.size()) / 2);
        case ReferenceFirstToRun: return QString("0+").repeated((255 - r.size()) / 2) + r;
        case Parentheses: {
            const int depth = (255 - r.size()) / 2;
            return QString(depth, '(') + r + QString(depth, ')');
        }
        }
        return r;
    };
    struct Case {
        int length;
        Shape shape;
        bool inCondition;
    };
    // 2 lengths × 4 shapes × 2 placements = 16 cases. 300 links stays within kMaxChain; kMaxChain
    // + 500 goes past it.
    std::vector<Case> cases;
    for (int length : {300, engine::kMaxChain + 500})
        for (Shape shape : {Plain, ReferenceDeepest, ReferenceFirstToRun, Parentheses})
            for (bool inCondition : {false, true})
                cases.push_back({length, shape, inCondition});
    // Each build empties the base and writes the chain in one transaction. The Builder is returned
    // by value, its name maps included.
    auto build = [&](const Case &c) {
        kb::Transaction tx;
        emptyKnowledge();
        Builder b;
        b.sub("S", 1);
        for (int i = 0; i < c.length; ++i)
            b.entity(QString("Е%1").arg(i), {}, i == 0);
        b.entity("Л", {});
        for (int i = 0; i < c.length; ++i) {
            const QString label = QString("r%1").arg(i);
            const QString ref = i + 1 < c.length ? QString("Е%1").arg(i + 1) : QString("Л");
            const QString expr = expression(c.shape, ref);
            EXPECT_LE(expr.size(), 255);
            // In a condition, rule i concludes 1 outright but only holds if Л (answered 1) is at
            // most the linked expression. In a conclusion, each Еi equals Е(i+1) and finally Л.
            // Either way every link, the goal included, comes out as 1 at 100.
            if (c.inCondition) {
                b.rule(label, "S", QString("Е%1 := 1").arg(i), 100);
                b.cond(label, "Л <= " + expr);
            } else {
                b.rule(label, "S", QString("Е%1 := %2").arg(i).arg(expr), 100);
            }
        }
        tx.commit();
        return b;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("length %1, shape %2, %3")
                         .arg(c.length)
                         .arg(int(c.shape))
                         .arg(c.inCondition ? "in a condition" : "in the conclusion")
                         .toStdString());
        const Builder b = build(c);
        engine::Engine eng(kb::defaultDb());
        // Only Л is asked, and the run must end whatever the depth.
        const Consultation run = consult(eng, b, {"Л=1"});
        EXPECT_EQ(run.last.nextFact, 0);
        const QString explained = explainAll(eng, run);
        const QStringList goal = rows(QString("SELECT VALUE_NUMBER, TRUST FROM TRFACT WHERE SITTING_ID=%1 AND FACT_ID=%2")
                                          .arg(run.sitting)
                                          .arg(b.goalId()));
        // Within the limit the goal has exactly one row, 1 at 100, and no cut is reported. Beyond
        // it the goal has no row and one of the two cut messages appears.
        if (c.length <= engine::kMaxChain) {
            EXPECT_EQ(goal, QStringList{"1\t100"});
            EXPECT_FALSE(explained.contains("Цепочка правил длиннее"));
        } else {
            EXPECT_TRUE(goal.isEmpty());
            // Cut at the limit, or earlier where the build's frames are large (a sanitizer's).
            EXPECT_TRUE(explained.contains(QString("Цепочка правил длиннее %1 сущностей").arg(engine::kMaxChain)) ||
                        explained.contains("Цепочка правил слишком длинна для стека"));
        }
    }

    // A thread with a small stack: the chain is cut when the stack runs low, before the limit.
    const Builder plain = build({engine::kMaxChain + 500, Plain, false});
    const int task = plain.taskId();
    const int goal = plain.goalId();
    QString smallStack;
    // The consultation runs in a thread with a 512 KiB stack. A Qt database connection may only be
    // used in the thread that opened it, so the thread opens its own through the alias. The inner
    // block ends the engine and the handle before removeDatabase(), so the connection is no longer
    // in use.
    QThread *thread = QThread::create([&] {
        {
            QSqlDatabase db = dbengine::openAlias(dbengine::kAliasName, "small stack");
            engine::Engine eng(db);
            const int sitting = eng.initBase(task, goal);
            // The first question is the leaf, and the answer 1 is written through the thread's own
            // connection.
            const int leaf = eng.dial(sitting).nextFact;
            kb::Query q("INSERT INTO questions (SITTING_ID, FACT_ID, value_ans, TRUST, nnum) VALUES (:P0, :P1, -1, 100, 1)",
                        db);
            q.setFloat("P0", sitting);
            q.setFloat("P1", leaf);
            q.exec();
            eng.dial(sitting);
            smallStack = eng.explain(engine::Engine::stepName(sitting, 0)) + eng.explain(engine::Engine::stepName(sitting, 1));
        }
        QSqlDatabase::removeDatabase("small stack");
    });
    // The stack size takes effect only if set before start().
    thread->setStackSize(512 * 1024);
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_TRUE(smallStack.contains("Цепочка правил слишком длинна для стека машины вывода")) << smallStack.left(300).toStdString();

    // zelmora-cli consult, which the deepest of these used to kill, ends normally.
    const QString answers = dir_.path() + "/chain.answers";
    QFile f(answers);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Л = 1\n");
    f.close();
    // The command line consults the last task built, the plain chain beyond the limit. It must
    // exit 0 and mention the cut in its explanation.
    const CliRun r = testing_kb::runCli({"--db", kbSource().text(), "consult", "--task", rows("SELECT MAX(TASK_ID) FROM TTASK")[0],
                                         "--answers", answers, "--explain"},
                                        configDir());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Цепочка правил")) << r.out.right(500).toStdString();
}

TEST_F(EngineTest, AValueOutOfRangeOnTheWayRejectsTheRule)
{
    // The body-mass index of a height of 309 nines: the square of the height is no number,
    // so the rules using it are rejected with the range message instead of concluding 0.
    const QString height = QString(308, '9');  // as typed; the engine reads it as 9.99…e307
    // Each case has either r1 with a conclusion or r2 with a condition. With Вес 81 and Рост
    // ≈9.99e307, the squared height overflows wherever it is computed, so the one rule is
    // rejected, the goal gets no row, and the explanation has the range message. Unchecked, the
    // last case would compare 81 > 1 / inf = 0 and fire.
    struct Case {
        const char *name;
        QString conclusion;  // of r1 ("" for none)
        QString condition;   // of r2, which concludes ИМТ := 1 ("" for none)
    } cases[] = {
        {"in a conclusion", "ИМТ := [Вес] / ([Рост] * [Рост])", ""},
        {"in a function of a conclusion", "ИМТ := ДЕЛЕНИЕ([Вес]; УМНОЖЕНИЕ([Рост]; [Рост]))", ""},
        {"in a condition's comparand", "", "Вес < [Рост] * [Рост]"},
        {"a quotient of it in a condition's comparand", "", "Вес > 1 / ([Рост] * [Рост])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kb::Transaction tx;
        emptyKnowledge();
        Builder b;
        {
            b.sub("S", 1);
            b.entity("ИМТ", {}, true, 1);
            b.entity("Вес", {});
            b.entity("Рост", {});
            if (!c.conclusion.isEmpty())
                b.rule("r1", "S", c.conclusion, 100);
            if (!c.condition.isEmpty()) {
                b.rule("r2", "S", "ИМТ := 1", 100);
                b.cond("r2", c.condition);
            }
        }
        tx.commit();
        engine::Engine eng(kb::defaultDb());
        const Consultation run = consult(eng, b, {"Вес=81", "Рост=" + height});
        EXPECT_EQ(run.last.nextFact, 0);
        EXPECT_TRUE(rows(QString("SELECT * FROM TRFACT WHERE SITTING_ID=%1 AND FACT_ID=%2")
                             .arg(run.sitting)
                             .arg(b.goalId()))
                        .isEmpty());
        EXPECT_EQ(readRows(b, run.sitting).dialog, QStringList{c.conclusion.isEmpty() ? "r2-" : "r1-"});
        EXPECT_TRUE(explainAll(eng, run).contains("результат вне допустимого диапазона чисел"));
    }
}

TEST_F(EngineTest, CertaintiesOutOfRangeAreClampedNotWrapped)
{
    // TRUST as another tool may have stored it: the whole value is clamped to 0..100.
    // A server's whole-number column cannot hold the numbers beyond 64 bits at all.
    struct Case {
        const char *stored;
        const char *cf;
        bool beyond64Bits = false;
    } cases[] = {
        {"1000000000000", "100"},  // 10^12: its low 32 bits are negative
        {"-4294967196", "0"},      // its low 32 bits are 100
        {"4294967346", "100"},     // 2^32 + 50
        {"1e300", "100", true},
        {"-1e300", "0", true},
        {"9e999", "100", true},  // stored as infinity
        {"75.6", "76"},
        {"-0.4", "0"},
    };
    // Л is nonDet, so a changed answer certainty reaches r1's premise.
    Builder b;
    b.sub("S", 1);
    b.entity("Г", {"да"}, true, 1);
    b.entity("Л", {"l"}, false, 0, 0, 1);
    b.rule("r1", "S", "Г = да", 100);
    b.cond("r1", "Л = l");
    engine::Engine eng(kb::defaultDb());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // A server's integer column cannot store values past 64 bits, so those cases run only on
        // SQLite.
        if (c.beyond64Bits && testing_kb::onPostgres())
            continue;
        // In a rule.
        kb::execSql(QString("UPDATE TRULE SET TRUST=%1 WHERE RULE_ID=%2").arg(c.stored).arg(b.ruleId("r1")));
        // With the rule's TRUST stored out of range and the answer at 100, Г's certainty is the
        // clamped TRUST. 10^12 gives 100, not what its low 32 bits would make; −4294967196 gives
        // 0, not the 100 in its low bits; 75.6 becomes 76.
        Consultation run = consult(eng, b, {"Л=l"});
        EXPECT_EQ(readRows(b, run.sitting).facts,
                  QStringList({"Л=l 100 [ответ]", QString("Г=да %1 [r1]").arg(c.cf)}));
        // In an answer.
        kb::execSql(QString("UPDATE TRULE SET TRUST=100 WHERE RULE_ID=%1").arg(b.ruleId("r1")));
        run = consult(eng, b, {"Л=l"});
        // With the rule back at 100, the answer's stored TRUST is overwritten and the sitting
        // dialled again, so the engine rereads it. The answer row shows the clamped value. Г fires
        // at 100 × cf / 100 = cf only when cf is at least 20, the least a condition accepts; at 0,
        // Г has no row.
        kb::execSql(QString("UPDATE questions SET TRUST=%1 WHERE SITTING_ID=%2").arg(c.stored).arg(run.sitting));
        eng.dial(run.sitting);
        const QString cf = QString(c.cf);
        const QStringList expected = cf.toDouble() >= 20
                                         ? QStringList({QString("Л=l %1 [ответ]").arg(cf), QString("Г=да %1 [r1]").arg(cf)})
                                         : QStringList({QString("Л=l %1 [ответ]").arg(cf)});
        EXPECT_EQ(readRows(b, run.sitting).facts, expected);
    }
}

TEST_F(EngineTest, EachSittingExplainsItsOwnStartWhateverOthersStart)
{
    // Two programs (two connections) consult two tasks; their sittings interleave.
    Builder first;
    buildDiagnosis(first);
    // A second task whose only entity is its goal. Its sittings interleave with the diagnosis
    // sittings on another connection.
    const int otherTask = task(topic("Другая тема"), "Другая задача");
    const int otherGoal = fact(otherTask, "Другая цель", "ДЦ", "C", 1);
    QSqlDatabase second = dbengine::openAlias(dbengine::kAliasName, "second program");
    {
        engine::Engine mine(kb::defaultDb());
        engine::Engine theirs(second);
        struct Case {
            const char *order;  // m: mine starts, t: theirs starts, e: both explain
        } cases[] = {{"mte"}, {"tme"}, {"mtte"}, {"mtemte"}};
        // In each order, m means mine opens a sitting and dials once, t means theirs does the
        // same, and e means both explain step 0 of their latest sitting. Each explanation must
        // name its own sitting and task however the starts interleave.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.order);
            int own = 0;
            int others = 0;
            for (const char *o = c.order; *o; ++o) {
                if (*o == 'm') {
                    own = mine.initBase(first.taskId(), first.goalId());
                    mine.dial(own);
                } else if (*o == 't') {
                    others = theirs.initBase(otherTask, otherGoal);
                    theirs.dial(others);
                } else {
                    const QString a = mine.explain(engine::Engine::stepName(own, 0));
                    EXPECT_TRUE(a.contains(QString("Начало консультации (сеанс %1).").arg(own))) << a.toStdString();
                    EXPECT_TRUE(a.contains("Задача: «Задача».")) << a.toStdString();
                    const QString b = theirs.explain(engine::Engine::stepName(others, 0));
                    EXPECT_TRUE(b.contains(QString("Начало консультации (сеанс %1).").arg(others))) << b.toStdString();
                    EXPECT_TRUE(b.contains("Задача: «Другая задача».")) << b.toStdString();
                }
            }
        }

        // The dialogue keeps its opening step as an empty text; the results still tell its
        // own start, also when another program started a consultation after it.
        consultation::CoreEngine core;
        // The dialogue answers Т, then the other connection opens a later sitting. resultsReport()
        // must still explain the dialogue's opening step, kept as "", as the dialogue's own start.
        // explain("") on an engine keeps meaning the latest sitting.
        consultation::Consultation dialogue(core);
        dialogue.start(first.taskId(), first.goalId());
        dialogue.acceptNumber("38,5", 100);
        const int later = theirs.initBase(otherTask, otherGoal);
        ASSERT_GT(later, dialogue.sitting());
        const QStringList report =
            consultation::resultsReport(first.taskId(), first.goalId(), dialogue.sitting(), dialogue.steps(), core)
                .texts();
        EXPECT_TRUE(report.contains(QString("Начало консультации (сеанс %1).").arg(dialogue.sitting())))
            << report.join('\n').toStdString();
        EXPECT_TRUE(report.contains("Задача: «Задача».")) << report.join('\n').toStdString();
        // Other callers keep the empty text's meaning: the latest sitting.
        EXPECT_TRUE(mine.explain("").contains(QString("(сеанс %1)").arg(later)));
    }
    // The handle is released before removeDatabase(), so the connection is no longer in use when
    // it is removed.
    second = QSqlDatabase();
    QSqlDatabase::removeDatabase("second program");
}

TEST_F(EngineTest, AnEditByAnotherConnectionIsSeenByTheNextStep)
{
    QSqlDatabase second = dbengine::openAlias(dbengine::kAliasName, "workbench");
    // Edits the workbench makes while a consultation runs; most change no row count and no
    // highest identifier.
    using Edit = std::function<QStringList(const Builder &)>;
    // r1's id as text, shared by the edits aimed at that rule.
    auto r1 = [](const Builder &b) { return QString::number(b.ruleId("r1")); };
    struct Case {
        const char *name;
        Edit sql;
    } cases[] = {
        {"a rule's certainty", [&](const Builder &b) { return QStringList{"UPDATE TRULE SET TRUST=40 WHERE RULE_ID=" + r1(b)}; }},
        {"a condition's comparand",
         [&](const Builder &b) {
             // r1's numeric condition (VALUE_ID -1) gets the comparand 39, so Т = 38.5 no longer
             // passes it.
             return QStringList{"UPDATE TCONDITION SET ACTION='39' WHERE VALUE_ID=-1 AND RULE_ID=" + r1(b)};
         }},
        {"a condition's relation",
         [&](const Builder &b) {
             // Relation 4 turns r1's ">= 38" into "< 38", which 38.5 fails.
             return QStringList{"UPDATE TCONDITION SET NOTEQUAL=4 WHERE VALUE_ID=-1 AND RULE_ID=" + r1(b)};
         }},
        {"a value's text",
         [](const Builder &b) {
             // Only the value's text changes. TRFACT keeps the value id, so the rows read by name
             // stay the same and the difference must show in the explanations.
             return QStringList{QString("UPDATE TVALUE SET VALUE_MEAN='инфлюэнца' WHERE VALUE_ID=%1")
                                    .arg(b.valueId("Диагноз:грипп"))};
         }},
        {"an entity's type",
         [](const Builder &b) {
             // Кашель's type becomes numeric while its answer and conditions are still symbolic.
             return QStringList{QString("UPDATE TFACT SET TYPE='N' WHERE FACT_ID=%1").arg(b.factId("Кашель"))};
         }},
        {"the subtasks' order",
         [](const Builder &b) {
             // Turns 1 and 2 swap, so «Уточнение» becomes the first subtask.
             return QStringList{QString("UPDATE TSUBTASK SET TURN=3-TURN WHERE TASK_ID=%1").arg(b.taskId())};
         }},
        {"the task renamed",
         [](const Builder &b) {
             // Only the task's name changes, which only the explanations show.
             return QStringList{QString("UPDATE TTASK SET TASK_NAME='Переименована' WHERE TASK_ID=%1").arg(b.taskId())};
         }},
        {"a condition deleted and another added",
         [&](const Builder &b) {
             // r1's symbolic condition is deleted, then its remaining numeric condition is copied
             // with relation 1 (">") and comparand 40. r1 now needs Т >= 38 and Т > 40, so 38.5
             // fails.
             return QStringList{"DELETE FROM TCONDITION WHERE VALUE_ID<>-1 AND RULE_ID=" + r1(b),
                                "INSERT INTO TCONDITION (FACT_ID, VALUE_ID, RULE_ID, META_ID, NOTEQUAL, ACTION) "
                                "SELECT FACT_ID, -1, RULE_ID, META_ID, 1, '40' FROM TCONDITION WHERE RULE_ID=" +
                                    r1(b)};
         }},
    };
    // Per case: a fresh base, the diagnosis answered up to Боль, and a snapshot of rows and
    // explanations. Then comes the edit through the second connection, a dial on the running
    // engine, and one on a fresh engine. Both engines must agree, and something must differ from
    // the snapshot, or the case would not show that the running engine sees the edit.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kb::Transaction tx;
        emptyKnowledge();
        Builder b;
        buildDiagnosis(b);
        tx.commit();
        engine::Engine running(kb::defaultDb());
        const Consultation run = consult(running, b, {"Т=38,5", "Кашель=есть;75"});
        const Rows before = readRows(b, run.sitting);
        const QString explainedBefore = explainAll(running, run);
        for (const QString &sql : c.sql(b))
            kb::execSql(second, sql);
        // The running engine's next step, then a fresh engine's, on the same answers.
        running.dial(run.sitting);
        const Rows seen = readRows(b, run.sitting);
        const QString explainedSeen = explainAll(running, run);
        engine::Engine fresh(kb::defaultDb());
        fresh.dial(run.sitting);
        EXPECT_EQ(seen, readRows(b, run.sitting));
        EXPECT_EQ(explainedSeen, explainAll(fresh, run));
        EXPECT_TRUE(!(seen == before) || explainedSeen != explainedBefore) << "the edit changed nothing to see";
    }
    second = QSqlDatabase();
    QSqlDatabase::removeDatabase("workbench");
}

namespace {

// One consultation run step by step through an engine of its own connection, as a program
// runs it: the clean-up and a new sitting at the start, then one answer per step.
class Sitting {
public:
    // Answers are keyed by the text before "=", untrimmed.
    Sitting(engine::Engine &eng, const Builder &b, const QStringList &answers) : eng_(eng), b_(b)
    {
        for (const QString &a : answers)
            answers_[a.section('=', 0, 0)] = a.section('=', 1);
    }
    // over() is false before the start, so a new Sitting always takes at least one action.
    bool over() const { return started_ && !last_.nextFact; }
    int id() const { return sitting_; }

    // The next action: the start, or the answer to the pending question. False when there is
    // no answer for the question.
    bool act()
    {
        // The first action cleans up and opens the sitting. Later ones write the answer to the
        // pending question through the engine's own connection, so each program writes on its own
        // connection. Every action ends with dial(), whose Step is kept for the next action.
        if (!started_) {
            eng_.cleanTable();
            sitting_ = eng_.initBase(b_.taskId(), b_.goalId());
            started_ = true;
        } else {
            const QString shortName = b_.shortOf(last_.nextFact);
            const QString answer = answers_.value(shortName);
            // With no answer for the question, or with the sitting finished, act() returns false
            // without writing anything.
            if (answer.isEmpty() || over())
                return false;
            const int valueId = b_.valueId(shortName + ":" + answer);
            double number = 0;
            // A missed value lookup means a numeric answer; the parse result is not checked here.
            if (!valueId)
                engine::parseDecimal(answer, &number);
            kb::Query q("INSERT INTO questions (SITTING_ID, FACT_ID, value_ans, TRUST, nnum) "
                        "VALUES (:P0, :P1, :P2, 100, :P3)",
                        eng_.database());
            q.setFloat("P0", sitting_);
            q.setFloat("P1", last_.nextFact);
            q.setFloat("P2", valueId ? valueId : -1);
            q.setFloat("P3", number);
            q.exec();
        }
        last_ = eng_.dial(sitting_);
        return true;
    }

    // What the sitting looks like now: its rows, its answers and the engine's last word.
    QStringList state() const
    {
        // The state names everything: the rows, the answers in row order, the next question's
        // short name ("" when none), and whether the last step was named.
        const Rows r = readRows(b_, sitting_);
        QStringList answered;
        for (const QString &f : rows("SELECT FACT_ID FROM questions WHERE SITTING_ID=" + QString::number(sitting_) +
                                     " ORDER BY rowid"))
            answered << b_.shortOf(f.toInt());
        return QStringList{"facts: " + r.facts.join("; "), "dialog: " + r.dialog.join(" "),
                           "steps: " + r.steps.join(" "), "answers: " + answered.join(" "),
                           "next: " + b_.shortOf(last_.nextFact),
                           "result: " + QString(last_.stepText.isEmpty() ? "none" : "named")};
    }

private:
    engine::Engine &eng_;
    const Builder &b_;
    QMap<QString, QString> answers_;
    int sitting_ = 0;
    bool started_ = false;
    engine::Engine::Step last_;
};

}  // namespace

TEST_F(EngineTest, InterleavedConsultationsKeepToTheirOwnSittings)
{
    // Two programs on one knowledge base, each with its own connection, consult the same task
    // with different answers. Step by step, in every order, each sitting looks exactly as it
    // does when it runs alone, also when the other starts (and cleans) in the middle of it.
    Builder b;
    buildDiagnosis(b);
    const QStringList flu{"Т=39", "Кашель=есть", "Боль=нет"};
    const QStringList cold{"Т=36,6", "Кашель=нет", "Боль=есть"};
    QSqlDatabase secondDb = dbengine::openAlias(dbengine::kAliasName, "second program");
    {
        engine::Engine mine(kb::defaultDb());
        engine::Engine theirs(secondDb);

        // The course of each alone: its state after every action.
        auto alone = [&](engine::Engine &eng, const QStringList &answers) {
            // Runs one consultation alone and records its state after each action. "stuck" records
            // a refused action, and ten actions cap a run that never ends.
            Sitting s(eng, b, answers);
            QList<QStringList> states;
            do
                states << (s.act() ? s.state() : QStringList{"stuck"});
            while (!s.over() && states.size() < 10);
            return states;
        };
        const QList<QStringList> fluAlone = alone(mine, flu);
        const QList<QStringList> coldAlone = alone(theirs, cold);
        ASSERT_EQ(fluAlone.size(), 4) << "the start and three answers";
        ASSERT_EQ(coldAlone.size(), 4);
        // Flu (Т 39, cough, no pain) ends with грипп 80 from r1 alone. Cold (36.6, no cough, pain)
        // ends with простуда 60 and грипп 50 from r3. The final states must differ, or the
        // interleaving checks would prove little.
        ASSERT_NE(fluAlone.last(), coldAlone.last());

        // Orders of the actions: f the flu consultation, c the cold one; each consultation's
        // first action is its start, with the clean-up.
        const char *orders[] = {"fcfcfcfc", "ffcfcfcc", "fffcccfc", "cffcffcc", "fccccfff", "ccfcfcff"};
        // Each order has four f and four c actions, and each sitting's first action is its start,
        // with cleanTable(). After every action, both sittings must look exactly as they did alone
        // after the same number of their own actions. So neither program's clean-up or start may
        // touch the other's rows.
        for (const char *order : orders) {
            SCOPED_TRACE(order);
            Sitting fluRun(mine, b, flu);
            Sitting coldRun(theirs, b, cold);
            int fluDone = 0, coldDone = 0;
            for (const char *o = order; *o; ++o) {
                const bool ok = *o == 'f' ? fluRun.act() : coldRun.act();
                ASSERT_TRUE(ok);
                ++(*o == 'f' ? fluDone : coldDone);
                // Both sittings, after every action of either.
                if (fluDone) {
                    EXPECT_EQ(fluRun.state(), fluAlone[fluDone - 1]) << "flu after " << fluDone;
                }
                if (coldDone) {
                    EXPECT_EQ(coldRun.state(), coldAlone[coldDone - 1]) << "cold after " << coldDone;
                }
            }
            EXPECT_TRUE(fluRun.over() && coldRun.over());
            EXPECT_NE(fluRun.id(), coldRun.id());
        }
    }
    secondDb = QSqlDatabase();
    QSqlDatabase::removeDatabase("second program");
}

// A task's conditions are read along the rule numbers in one sweep when its rules lie close
// together, passing over the conditions of another task's rules in between, and the
// expression columns are read only when some rule or condition has an expression: each rule
// must still get exactly its own conditions, in the order entered, expressions and all.
TEST_F(EngineTest, EachRuleGetsItsOwnConditionsWhateverLiesBetweenItsRules)
{
    struct Case {
        const char *name;
        int othersBetween;  // rules of the other task entered after each rule of this one
        bool numericHere, numericThere;
    };
    const Case cases[] = {
        {"no other rules, no expressions", 0, false, false},
        {"no other rules, expressions", 0, true, false},
        {"one rule of the other task between, expressions only there", 1, false, true},
        {"one rule of the other task between, expressions on both sides", 1, true, true},
        {"the other task's rules many more than this one's", 5, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyKnowledge();
        const int t = topic("Тема");
        // Two tasks under one topic. Rules of «Там» are entered between those of «Здесь», so when
        // othersBetween is above 0 the tested task's rule ids are not consecutive.
        const int here = task(t, "Здесь"), there = task(t, "Там");
        struct Side {
            int task, subtask, symbolic, yes, no, number;
        };
        // Each side has a symbolic entity with «да» and «нет», one subtask and a numeric entity.
        auto side = [](int taskId) {
            const int a = fact(taskId, "Сущность " + QString::number(taskId), "С" + QString::number(taskId));
            return Side{taskId, subtask(taskId, "П", 1), a, value(a, "да"), value(a, "нет"),
                        fact(taskId, "Число " + QString::number(taskId), "Ч" + QString::number(taskId), "N")};
        };
        const Side h = side(here), o = side(there);
        // Rule by rule: "rule: conclusion | condition; condition ..." with ids as entered.
        QStringList expected;
        // Rule i gets TRUST 50 + i. When numeric, odd i concludes the number through
        // "[Ч<task>]+i"; other rules conclude «да». Conditions are entered in order: = (code 2) on
        // «нет» for odd i or «да» for even, then < (code 4) against 10 + i when numeric, then !=
        // (code 5) on «да». The line records exactly what was entered.
        auto addRule = [](const Side &s, int i, bool numeric, QStringList *record) {
            const bool numericConclusion = numeric && i % 2 == 1;
            const QString conclusion = QString("[%1]+%2").arg("Ч" + QString::number(s.task)).arg(i);
            const int r = rule(s.task, s.subtask, numericConclusion ? s.number : s.symbolic,
                               numericConclusion ? -1 : s.yes, 50 + i, numericConclusion ? conclusion : QString());
            QString line = QString("%1: %2").arg(r).arg(numericConclusion ? conclusion : QString());
            auto add = [&](int factId, int valueId, int relation, const QString &expression) {
                condition(r, factId, valueId, relation, expression);
                line += QString(" | %1 %2 %3 %4").arg(factId).arg(valueId).arg(relation).arg(expression);
            };
            // The third rule of this task has no conditions: those of the rules before it
            // must not become its own.
            if (!(record && i == 2)) {
                add(s.symbolic, i % 2 ? s.no : s.yes, 2, {});
                if (numeric)
                    add(s.number, -1, 4, QString::number(10 + i));
                add(s.symbolic, s.yes, 5, {});
            }
            if (record)
                *record << line;
        };
        // Four rules of this task, each followed by othersBetween rules of the other. The other
        // task's index i × 10 + k sets its TRUST and parity, and with no record its rules always
        // get conditions.
        for (int i = 0; i < 4; ++i) {
            addRule(h, i, c.numericHere, &expected);
            for (int k = 0; k < c.othersBetween; ++k)
                addRule(o, i * 10 + k, c.numericThere, nullptr);
        }
        // Loads only «Здесь» and prints each rule with its conditions in the same format. The
        // lists must match line for line, including the third rule, which has no conditions.
        const engine::Knowledge k = engine::Knowledge::load(kb::defaultDb(), here);
        QStringList actual;
        for (const engine::Rule &r : k.rules) {
            QString line = QString("%1: %2").arg(r.id).arg(r.expression.text());
            for (const engine::Condition &cond : r.conditions)
                line += QString(" | %1 %2 %3 %4").arg(cond.factId).arg(cond.valueId).arg(cond.relation).arg(cond.expression.text());
            actual << line;
        }
        EXPECT_EQ(actual, expected);
    }
}

// ---------------------------------------------------------------------------------------
// Keys: whole 64-bit numbers everywhere, and values that belong to their entity.

namespace {

// The key columns the engine reads.
enum KeyColumn { TaskKey, SubtaskKey, FactKey, ValueKey, RuleKey, CondKey, MetaKey, SittingKey, KeyColumnCount };
// Names for the trace, in KeyColumn order.
const char *const kKeyColumnNames[KeyColumnCount] = {"TTASK.TASK_ID",     "TSUBTASK.SUBTASK_ID", "TFACT.FACT_ID",
                                                     "TVALUE.VALUE_ID",   "TRULE.RULE_ID",       "TCONDITION.COND_ID",
                                                     "TMETA.META_ID",     "TSitting.SITTING_ID"};

// A task whose keys in one column are `high` + 200 + i; every other column has keys 1000 + i.
// Beside it lie decoys with the keys 200 + i in the column under test, which a key cut to 32
// bits takes for the task's own rows (2^32 + 201 cut is 201; 2^31 + 201 becomes negative).
//
// The task: the goal Г (single-valued: г1, г2, г3), the asked А (а1, а2) and Б (б1, б2);
// subtasks S1, S2, S3 in turn;
//   r1 (S1): Г = г1 [90] if А = а1;   r2 (S1): Г = г2 [80] if А = а2;
//   r3 (S2): Г = г3 [60] if Б = б1;   r4 (S3): Г = г2 [50];
//   m1: from S1 to S3 if А = а2 (with А = а1 it does not switch, so S2 comes next).
struct KeyedTask {
    // column is the one column whose keys start at high + 200; for the small-key run it is
    // KeyColumnCount and high is 0.
    KeyColumn column;
    qint64 high;
    qint64 task = 0, s1 = 0, s2 = 0, s3 = 0, g = 0, a = 0, b = 0, g1 = 0, g2 = 0, g3 = 0, a1 = 0, a2 = 0, b1 = 0,
           b2 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0, m1 = 0;

    // With high = 2^32 the column's keys are 4294967496, 4294967497, …, whose low 32 bits are 200,
    // 201, … — the decoys' keys. With high = 2^31 they start at 2147483848, negative when cut to a
    // signed 32-bit number. Every other column uses 1000 + i.
    qint64 key(KeyColumn c, int i) const { return (c == column ? high + 200 : 1000) + i; }

    static void put(const QString &sql) { kb::execSql(sql); }
    // Quotes a text for inline SQL; none of the texts written here contains a quote.
    static QString q(const QString &text) { return "'" + text + "'"; }
    // Rows are written with explicit ids so each key lands where the case needs it. Every entity
    // is symbolic and single-valued.
    static void fact(qint64 id, qint64 taskId, const QString &shortName, int goal)
    {
        put(QString("INSERT INTO TFACT (FACT_ID, FACT_NAME, FACT_SHORT, FACT_QUESTION, TASK_ID, GOAL, COMPLEX, "
                    "NON_DET, ALIAS, MULTY, FACT_TEXT, NORMAL, TYPE) VALUES (%1, %2, %3, %4, %5, %6, 0, 0, '', 0, '', 0, 'C')")
                .arg(id)
                .arg(q("Сущность " + shortName), q(shortName), q("Каково значение " + shortName + "?"))
                .arg(taskId)
                .arg(goal));
    }
    static void value(qint64 id, qint64 factId, const QString &mean)
    {
        put(QString("INSERT INTO TVALUE (VALUE_ID, FACT_ID, VALUE_MEAN, VALUE_TEXT) VALUES (%1, %2, %3, '')")
                .arg(id)
                .arg(factId)
                .arg(q(mean)));
    }
    static void subtask(qint64 id, qint64 taskId, const QString &name, int turn)
    {
        put(QString("INSERT INTO TSUBTASK (SUBTASK_ID, SUBTASK_NAME, COMMENTS, TURN, TASK_ID) VALUES (%1, %2, '', %3, %4)")
                .arg(id)
                .arg(q(name))
                .arg(turn)
                .arg(taskId));
    }
    static void rule(qint64 id, qint64 taskId, qint64 subtaskId, qint64 factId, qint64 valueId, int trust)
    {
        put(QString("INSERT INTO TRULE (RULE_ID, FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, RULE_SOURCE, ACTION) "
                    "VALUES (%1, %2, %3, %4, %5, %6, '', ' ')")
                .arg(id)
                .arg(factId)
                .arg(valueId)
                .arg(taskId)
                .arg(trust)
                .arg(subtaskId));
    }
    // META is 'F' for a rule's condition (metaId -1) and 'T' for a metarule's. Every condition is
    // "=" (NOTEQUAL 2).
    static void cond(qint64 id, qint64 ruleId, qint64 metaId, qint64 factId, qint64 valueId)
    {
        put(QString("INSERT INTO TCONDITION (COND_ID, FACT_ID, VALUE_ID, BOOL, RULE_ID, META_ID, META, NOTEQUAL, ACTION) "
                    "VALUES (%1, %2, %3, 'F', %4, %5, %6, 2, '')")
                .arg(id)
                .arg(factId)
                .arg(valueId)
                .arg(ruleId)
                .arg(metaId)
                .arg(metaId == -1 ? "'F'" : "'T'"));
    }
    static void meta(qint64 id, qint64 taskId, qint64 from, qint64 to)
    {
        put(QString("INSERT INTO TMETA (META_ID, OLDSUBTASK_ID, SUBTASK_ID, TASK_ID) VALUES (%1, %2, %3, %4)")
                .arg(id)
                .arg(from)
                .arg(to)
                .arg(taskId));
    }

    // Writes the task described above with its keys, then the decoys for the column under test.
    // The other task, 600, has a subtask, goal and value of its own and holds the decoys that need
    // a task.
    KeyedTask(KeyColumn c, qint64 h) : column(c), high(h)
    {
        const int topicId = testing_kb::topic("Тема");
        task = key(TaskKey, 0);
        put(QString("INSERT INTO TTASK (TASK_ID, TASK_NAME, GOALFACT_ID, TRUSTLIMIT, DESCRIPTION, TOPIC_ID) "
                    "VALUES (%1, 'Задача', 0, 30, '', %2)")
                .arg(task)
                .arg(topicId));
        s1 = key(SubtaskKey, 0), s2 = key(SubtaskKey, 1), s3 = key(SubtaskKey, 2);
        subtask(s1, task, "S1", 1);
        subtask(s2, task, "S2", 2);
        subtask(s3, task, "S3", 3);
        g = key(FactKey, 0), a = key(FactKey, 1), b = key(FactKey, 2);
        fact(g, task, "Г", 1);
        fact(a, task, "А", 0);
        fact(b, task, "Б", 0);
        g1 = key(ValueKey, 0), g2 = key(ValueKey, 1), g3 = key(ValueKey, 2);
        a1 = key(ValueKey, 3), a2 = key(ValueKey, 4), b1 = key(ValueKey, 5), b2 = key(ValueKey, 6);
        value(g1, g, "г1");
        value(g2, g, "г2");
        value(g3, g, "г3");
        value(a1, a, "а1");
        value(a2, a, "а2");
        value(b1, b, "б1");
        value(b2, b, "б2");
        r1 = key(RuleKey, 0), r2 = key(RuleKey, 1), r3 = key(RuleKey, 2), r4 = key(RuleKey, 3);
        rule(r1, task, s1, g, g1, 90);
        rule(r2, task, s1, g, g2, 80);
        rule(r3, task, s2, g, g3, 60);
        rule(r4, task, s3, g, g2, 50);
        m1 = key(MetaKey, 0);
        meta(m1, task, s1, s3);
        cond(key(CondKey, 0), r1, -1, a, a1);
        cond(key(CondKey, 1), r2, -1, a, a2);
        cond(key(CondKey, 2), r3, -1, b, b1);
        cond(key(CondKey, 3), -1, m1, a, a2);

        // The decoys of the column under test.
        // Another task, to hold what needs a task of its own.
        const qint64 other = 600;
        // 600 is below 1000 and below kMiddle + 200, so the other task's rows never share a key
        // with the task under test.
        put(QString("INSERT INTO TTASK (TASK_ID, TASK_NAME, GOALFACT_ID, TRUSTLIMIT, DESCRIPTION, TOPIC_ID) "
                    "VALUES (%1, 'Другая', 0, 30, '', %2)")
                .arg(other)
                .arg(topicId));
        subtask(600, other, "Другая", 1);
        fact(600, other, "Д", 1);
        value(600, 600, "д");
        switch (column) {
        case TaskKey:  // an empty task: consulted instead, it would ask nothing
            put(QString("INSERT INTO TTASK (TASK_ID, TASK_NAME, GOALFACT_ID, TRUSTLIMIT, DESCRIPTION, TOPIC_ID) "
                        "VALUES (200, 'Приманка', 0, 30, '', %1)")
                    .arg(topicId));
            break;
        // Turns 10 and 11 come after the task's turns 1–3, and turn 0 before them; none of these
        // subtasks has rules.
        case SubtaskKey:  // subtasks without rules, one before the task's own, two after
            for (int i = 0; i < 3; ++i)
                subtask(200 + i, task, QString("Приманка %1").arg(i), i == 2 ? 0 : 10 + i);
            break;
        case FactKey:  // entities of the task that nothing names
            for (int i = 0; i < 3; ++i)
                fact(200 + i, task, QString("П%1").arg(i), 0);
            break;
        case ValueKey:  // values of an entity of the task that nothing names
            fact(500, task, "П", 0);
            for (int i = 0; i < 7; ++i)
                value(200 + i, 500, QString("п%1").arg(i));
            break;
        case RuleKey:  // rules of the other task
            for (int i = 0; i < 4; ++i)
                rule(200 + i, other, 600, 600, 600, 100);
            break;
        case CondKey:  // conditions of a rule of the other task
            rule(601, other, 600, 600, 600, 100);
            for (int i = 0; i < 4; ++i)
                cond(200 + i, 601, -1, 600, 600);
            break;
        case MetaKey:  // a metarule of the task out of S3, with a condition that does not hold
            meta(200, task, s3, s1);
            cond(700, -1, 200, b, b2);
            break;
        // A sitting of the other task at 200 and one at high + 199, so initBase() numbers the next
        // sitting high + 200. On PostgreSQL the serial sequence is moved there as well.
        case SittingKey: {  // the next sitting is numbered high + 200; sitting 200 is of the other task
            put(QString("INSERT INTO TSitting (SITTING_ID, TASK_ID, GOAL_ID, STARTED) VALUES (200, %1, 600, '')").arg(other));
            put(QString("INSERT INTO TSitting (SITTING_ID, TASK_ID, GOAL_ID, STARTED) VALUES (%1, %2, %3, '')")
                    .arg(high + 199)
                    .arg(task)
                    .arg(g));
            if (kb::isPostgres(kb::defaultDb()))
                put(QString("SELECT setval(pg_get_serial_sequence('tsitting', 'sitting_id'), %1)").arg(high + 199));
            break;
        }
        case KeyColumnCount:
            break;
        }
    }

    // The sitting's rows by name: TRFACT "short=mean cf comment", TDIALOG "label+" or "label-",
    // TNextver the entities asked.
    QStringList results(qint64 sitting) const
    {
        // Joining TVALUE on both VALUE_ID and FACT_ID drops any row whose value belongs to another
        // entity. Rule ids in comments are replaced by labels, TDIALOG is read by LRES alone, and
        // the asked entities are А and Б by name, anything else by raw id.
        QStringList out;
        const QMap<qint64, QString> labels{{r1, "r1"}, {r2, "r2"}, {r3, "r3"}, {r4, "r4"}};
        for (const QString &line : rows(QString("SELECT F.FACT_SHORT, V.VALUE_MEAN, R.TRUST, R.COMMENT FROM TRFACT R "
                                                "JOIN TFACT F ON F.FACT_ID=R.FACT_ID JOIN TVALUE V ON "
                                                "V.VALUE_ID=R.VALUE_ID AND V.FACT_ID=R.FACT_ID "
                                                "WHERE R.SITTING_ID=%1 ORDER BY R.trfact_id")
                                            .arg(sitting))) {
            const QStringList f = line.split('\t');
            QString comment = f[3];
            for (auto it = labels.cbegin(); it != labels.cend(); ++it)
                comment.replace(QString::number(it.key()), it.value());
            out << QString("%1=%2 %3 %4").arg(f[0], f[1], cfText(f[2].toDouble()), comment);
        }
        QStringList dialog;
        for (const QString &line : rows(QString("SELECT RULE_ID, LRES FROM TDIALOG WHERE SITTING_ID=%1 ORDER BY rowid")
                                            .arg(sitting))) {
            const QStringList f = line.split('\t');
            dialog << labels.value(f[0].toLongLong(), f[0]) + (f[1] == "1" ? "+" : "-");
        }
        out << dialog.join(' ');
        QStringList asked;
        for (const QString &line : rows(QString("SELECT OBJ_ID FROM TNextver WHERE SITTING_ID=%1 ORDER BY NVER").arg(sitting)))
            asked << (line.toLongLong() == a ? "А" : line.toLongLong() == b ? "Б" : line);
        out << asked.join(' ');
        return out;
    }
};

// Binds the ids with setInteger, so keys above 32 bits reach the table as whole numbers.
void insertKeyedAnswer(qint64 sitting, qint64 fact, qint64 valueId)
{
    kb::Query q("INSERT INTO questions (SITTING_ID, FACT_ID, value_ans, TRUST, nnum) VALUES (:P0, :P1, :P2, 100, 0)");
    q.setInteger("P0", sitting);
    q.setInteger("P1", fact);
    q.setInteger("P2", valueId);
    q.exec();
}

}  // namespace

TEST_F(EngineTest, KeysBeyond32BitsAreKeptWholeInEveryColumn)
{
    // Expected for every key layout. А = а1 fires r1 (90) and rejects r2; the single-valued goal
    // stays under 100, so the search goes on. m1 needs а2 and does not switch, so S2 asks Б and r3
    // adds г3 at 60. S3 then gives r4's г2 at 50.
    const QStringList expected{"А=а1 100 ответ пользователя",
                               "Г=г1 90 правило r1",
                               "Г=г3 60 правило r3",
                               "Г=г2 50 правило r4",
                               "Б=б1 100 ответ пользователя",
                               "r1+ r2- r3+ r4+",
                               "А Б"};
    Library lib;
    ASSERT_TRUE(lib.load()) << lib.lib.errorString().toStdString();
    // The task with small keys first, then each column with keys from 2^31 and from 2^32, each
    // after a run of the same column with keys that fit any integer (kMiddle + 200 and on):
    // what the network, the listings and the analysis say of the large keys must be what they
    // say of those, key for key, and never name a decoy with the large keys' low bits.
    constexpr qint64 kMiddle = 10000;
    // The small-key run first, then each column with high = kMiddle, 2^31 and 2^32 in that order.
    // The kMiddle outputs are therefore on hand when the large keys follow.
    std::vector<std::pair<KeyColumn, qint64>> cases{{KeyColumnCount, 0}};
    for (int column = 0; column < KeyColumnCount; ++column)
        for (const qint64 high : {kMiddle, qint64(1) << 31, qint64(1) << 32})
            cases.emplace_back(KeyColumn(column), high);
    QList<std::pair<QString, QString>> referenceOutputs;  // (what, output with the keys as labels)
    for (const auto &[column, high] : cases) {
        {
            SCOPED_TRACE(column == KeyColumnCount
                             ? std::string("small keys")
                             : QString("%1 from %2").arg(kKeyColumnNames[column]).arg(high + 200).toStdString());
            emptyKnowledge();
            const KeyedTask t(column, high);
            // Through the engine's core, as the command line consults.
            [&] {
                // Inside a lambda, so a failed ASSERT leaves only this part of the case.
                engine::Engine eng(kb::defaultDb());
                eng.cleanTable();
                const qint64 sitting = eng.initBase(t.task, t.g);
                // For SittingKey the new sitting must be exactly high + 200, the number prepared
                // in TSitting.
                if (column == SittingKey) {
                    EXPECT_EQ(sitting, high + 200);
                }
                engine::Engine::Step step = eng.dial(sitting);
                ASSERT_EQ(step.nextFact, t.a);
                insertKeyedAnswer(sitting, t.a, t.a1);
                step = eng.dial(sitting);
                EXPECT_EQ(step.stepText, engine::Engine::stepName(sitting, 1));
                ASSERT_EQ(step.nextFact, t.b);
                insertKeyedAnswer(sitting, t.b, t.b1);
                step = eng.dial(sitting);
                EXPECT_EQ(step.nextFact, 0);
                EXPECT_EQ(t.results(sitting), expected);
                const QString two = eng.explain(step.stepText);
                EXPECT_TRUE(two.contains(QString("Правило № %1 сработало").arg(t.r3))) << two.toStdString();
                EXPECT_TRUE(eng.explain(engine::Engine::stepName(sitting, 1))
                                .contains(QString("Метаправило № %1 не сработало").arg(t.m1)));
                // A step back keeps the sitting and asks Б again.
                EXPECT_EQ(eng.backStep(sitting).nextFact, t.b);
            }();
            // Through the library's C interface, as the program consults.
            [&] {
                // The library run repeats the core run on the same base and must write the same
                // rows.
                lib.clean();
                const long long sitting = lib.init(t.task, t.g, 1);
                ASSERT_GT(sitting, 0);
                QString step;
                ASSERT_EQ(lib.callDial(sitting, &step), t.a);
                insertKeyedAnswer(sitting, t.a, t.a1);
                ASSERT_EQ(lib.callDial(sitting, &step), t.b);
                insertKeyedAnswer(sitting, t.b, t.b1);
                EXPECT_EQ(lib.callDial(sitting, &step), 0);
                EXPECT_EQ(t.results(sitting), expected);
                long long id = sitting;
                char *text = nullptr;
                EXPECT_EQ(lib.back(&id, &text), t.b);
                EXPECT_EQ(id, sitting);
                EXPECT_EQ(lib.take(text), engine::Engine::stepName(sitting, 1));
            }();
            // Through the command line.
            {
                const QString answers = writeFile(dir_.path() + "/keys.answers", "А = а1\nБ = б1\n");
                const CliRun r = runCli({"--db", kbSource().text(), "consult", "--task", QString::number(t.task),
                                         "--answers", answers},
                                        configDir());
                EXPECT_EQ(r.code, 0) << r.err.toStdString();
                QStringList lines = r.out.split('\n');
                // The two question lines keep their order. The result lines, with the empty string
                // after the final newline, are sorted before the comparison.
                std::sort(lines.begin() + std::min<qsizetype>(2, lines.size()), lines.end());  // results: any order
                EXPECT_EQ(lines, QStringList({"? Сущность А", "? Сущность Б", "", "= г1\t90", "= г2\t50", "= г3\t60"}));
            }
            // The small-key run has no column under test, so it has no labels and no reference
            // outputs.
            if (column == KeyColumnCount)
                continue;
            // Findings that name rules and metarules, added after the consultations, which they
            // would change: a rule that repeats r1 and a metarule that leads to its own subtask.
            KeyedTask::rule(t.key(RuleKey, 4), t.task, t.s1, t.g, t.g1, 90);
            // A fifth rule repeating r1's conclusion and condition, and a metarule from S2 back to
            // S2, give the analyses rules and metarules to name. They are added after the
            // consultations, so those runs are unaffected.
            KeyedTask::cond(t.key(CondKey, 4), t.key(RuleKey, 4), -1, t.a, t.a1);
            KeyedTask::meta(t.key(MetaKey, 1), t.task, t.s2, t.s2);
            // The keys of the column under test written as labels ({0}, {1}, ...): any other
            // number, a cut key's included, stays as it is.
            const auto labelled = [&t, column = column](const QString &text) {
                // Numbers in [key(column, 0), key(column, 8)) become {offset}. With high = 2^32,
                // r2's 4294967497 becomes {1}, just as 10201 does in the kMiddle run. A key cut to
                // 32 bits (201) is left as written and so shows up as a difference.
                static const QRegularExpression number("-?[0-9]+");
                QString out;
                qsizetype at = 0;
                for (auto it = number.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    const qint64 n = m.captured().toLongLong();
                    out += text.mid(at, m.capturedStart() - at);
                    out += n >= t.key(column, 0) && n < t.key(column, 8) ? QString("{%1}").arg(n - t.key(column, 0))
                                                                         : m.captured();
                    at = m.capturedEnd();
                }
                return out + text.mid(at);
            };
            QList<std::pair<QString, QString>> outputs;
            const QString task = QString::number(t.task);
            // Each command's exit code and labelled output is recorded. Standard error must be
            // empty and standard output not.
            const QList<QStringList> commands{{"network", "--task", task},
                                              {"listing", "--task", task},
                                              {"listing", "--task", task, "--rules"},
                                              {"verify", "--task", task, "--test", "completeness"},
                                              {"verify", "--task", task, "--test", "consistency"},
                                              {"verify", "--task", task, "--test", "connectivity"},
                                              {"verify", "--task", task, "--test", "analysis"},
                                              {"verify", "--task", task, "--test", "analysis", "--format", "tsv"}};
            for (const QStringList &command : commands) {
                const CliRun r = runCli(QStringList{"--db", kbSource().text()} + command, configDir());
                EXPECT_TRUE(r.err.isEmpty()) << command.join(' ').toStdString() << ": " << r.err.toStdString();
                EXPECT_FALSE(r.out.isEmpty()) << command.join(' ').toStdString();
                outputs.append({command.join(' '), QString::number(r.code) + "\n" + labelled(r.out)});
            }
            // The same in the process: the network as the picture loads it, and the analysis's
            // findings with the objects they name.
            {
                // The network as loaded in-process: vertices as R<id>/S<subtask> or F<id>, the
                // goal, and the vertices found for r3 by its number and for Б by its full name.
                // Those must carry the real ids.
                const network::LoadedNetwork net = network::loadNetwork(t.task, t.g);
                QStringList vertices;
                for (const network::DVer &v : net.vertices)
                    vertices << (v.rule ? QString("R%1/S%2").arg(v.id).arg(v.subtask) : QString("F%1").arg(v.id));
                const QHash<qint64, QString> names = network::loadFullNames(t.task, net.goal);
                const int rule = network::findVertex(net, names, QString::number(t.r3));
                const int entity = network::findVertex(net, names, "Сущность Б");
                vertices << QString("goal %1; r3 at %2, Б at %3; %4 names").arg(net.goal).arg(rule).arg(entity).arg(names.size());
                EXPECT_EQ(rule >= 0 ? net.vertices[rule].id : -1, t.r3);
                EXPECT_EQ(entity >= 0 ? net.vertices[entity].id : -1, t.b);
                outputs.append({"loadNetwork", labelled(vertices.join(' '))});
                QStringList findings;
                verification::analyse(t.task, [&](const verification::Finding &f) {
                    findings << f.kind + ' ' + f.objects + ' ' + f.text + ' ' + f.context;
                });
                outputs.append({"analyse", labelled(findings.join('\n'))});
                // For every column but the task, condition and sitting keys, the analysis output
                // must contain at least one label, or the comparison would not cover that column.
                if (column != TaskKey && column != CondKey && column != SittingKey) {
                    EXPECT_TRUE(outputs.back().second.contains('{')) << "the analysis names no record of the column";
                }
            }
            // The kMiddle outputs become the reference. The 2^31 and 2^32 outputs must match them
            // exactly, labels included.
            if (high == kMiddle) {
                referenceOutputs = outputs;
                continue;
            }
            ASSERT_EQ(outputs.size(), referenceOutputs.size());
            for (qsizetype i = 0; i < outputs.size(); ++i)
                EXPECT_EQ(outputs[i].second.toStdString(), referenceOutputs[i].second.toStdString()) << outputs[i].first.toStdString();
        }
    }
}

// A conclusion or a condition that names a value of another entity (or a value that no entity
// of the task has) rejects its rule with the reason, and the value reaches no row: the
// entity never gets a value that is not its own.
TEST_F(EngineTest, AValueOfAnotherEntityRejectsTheRuleWithItsReason)
{
    struct Case {
        const char *name;
        std::function<void(Builder &)> build;  // after Г, А, Б, В and the subtasks S1, S2, S3
        QStringList asked;
        QStringList facts;
        QStringList dialog;
        QString because;  // the rejection as the explanation gives it ({r1} the rule's number,
                          // {x} the value's); empty: nothing is rejected
    };
    const Case cases[] = {
        {"a conclusion naming a value of another entity of the task",
         [](Builder &b) {
             // "Г = А:а1" uses the builder's full-key form, so the rule stores a value of А as Г's
             // conclusion. It is rejected, and r2's «нет» is the only value.
             b.rule("r1", "S1", "Г = А:а1", 90);
             b.cond("r1", "Б = б1");
             b.rule("r2", "S1", "Г = нет", 50);
         },
         {}, {"Г=нет 50 [r2]"}, {"r1-", "r2+"},
         "Правило № {r1} отвергнуто: в заключении значение «а1» (№ {x}) принадлежит сущности «Сущность А», а не "
         "сущности «Сущность Г»."},
        {"a conclusion naming a value of an entity of another task",
         [](Builder &b) {
             // The value belongs to an entity of another task and is written straight into TRULE.
             const int other = task(topic("Другая тема"), "Другая задача");
             const int foreign = value(fact(other, "Чужая", "Ч"), "ч");
             b.rule("r1", "S1", "Г = да", 90);
             kb::execSql(QString("UPDATE TRULE SET VALUE_ID=%1 WHERE RULE_ID=%2").arg(foreign).arg(b.ruleId("r1")));
         },
         {}, {}, {"r1-"},
         "Правило № {r1} отвергнуто: в заключении значения № {x} нет среди значений сущности «Сущность Г» и других "
         "сущностей задачи."},
        {"a conclusion naming a value that does not exist",
         [](Builder &b) {
             b.rule("r1", "S1", "Г = да", 90);
             // 4294967297 is 2^32 + 1, a value id with no row; the message quotes it whole.
             kb::execSql(QString("UPDATE TRULE SET VALUE_ID=4294967297 WHERE RULE_ID=%1").arg(b.ruleId("r1")));
         },
         {}, {}, {"r1-"},
         "Правило № {r1} отвергнуто: в заключении значения № 4294967297 нет среди значений сущности «Сущность Г» и "
         "других сущностей задачи."},
        {"a condition naming a value of another entity: nobody is asked about it",
         [](Builder &b) {
             // r1's condition names Б's value «б1» for А. It fails with degree 0 without asking
             // anything; А is asked for r2.
             b.rule("r1", "S1", "Г = да", 90);
             b.cond("r1", "А = Б:б1");
             b.rule("r2", "S1", "Г = нет", 50);
             b.cond("r2", "А = а1");
         },
         {"А"}, {"А=а1 100 [ответ]", "Г=нет 50 [r2]"}, {"r1-", "r2+"},
         "Правило № {r1} отвергнуто: условие «Сущность А» принимает «б1» имеет степень 0 (меньше 20): значение «б1» "
         "(№ {x}) принадлежит сущности «Сущность Б», а не сущности «Сущность А»."},
        {"\"не принимает\" a value of another entity holds for no value either",
         [](Builder &b) {
             // "!=" against a foreign value is 0 as well, even though А's answer is «а1» and А has
             // no «б1».
             b.rule("r1", "S1", "Г = да", 90);
             b.cond("r1", "А = а1");
             b.cond("r1", "А != Б:б1");
         },
         {"А"}, {"А=а1 100 [ответ]"}, {"r1-"},
         "Правило № {r1} отвергнуто: условие «Сущность А» не принимает «б1» имеет степень 0 (меньше 20): значение "
         "«б1» (№ {x}) принадлежит сущности «Сущность Б», а не сущности «Сущность А»."},
        {"a metarule's condition naming a value of another entity does not switch",
         [](Builder &b) {
             // The metarule's condition asks В for a value of Г. It does not switch, so S2 comes
             // by turn and S3 after it.
             b.rule("r1", "S1", "В = в1", 100);
             b.metarule("m1", "S1", "S3");
             b.cond("m1", "В = Г:да");
             b.rule("r2", "S2", "Г = да", 70);
             b.rule("r3", "S3", "Г = нет", 70);
         },
         {}, {"В=в1 100 [r1]", "Г=да 70 [r2]", "Г=нет 70 [r3]"}, {"r1+", "r2+", "r3+"},
         "не сработало: условие «Сущность В» принимает «да» имеет степень 0 (меньше 20): значение «да» (№ {x}) "
         "принадлежит сущности «Сущность Г», а не сущности «Сущность В»."},
        {"the entity's own values are taken as always",
         [](Builder &b) {
             // Б != б2 with Б = б1 at 100 takes б1's 100, so r1 fires at 90.
             b.rule("r1", "S1", "Г = да", 90);
             b.cond("r1", "А = а1");
             b.cond("r1", "Б != б2");
         },
         {"А", "Б"}, {"А=а1 100 [ответ]", "Б=б1 100 [ответ]", "Г=да 90 [r1]"}, {"r1+"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyKnowledge();
        Builder b;
        b.sub("S1", 1);
        b.sub("S2", 2);
        b.sub("S3", 3);
        b.entity("Г", {"да", "нет"}, true, 1);
        b.entity("А", {"а1", "а2"});
        b.entity("Б", {"б1", "б2"});
        b.entity("В", {"в1"});
        c.build(b);
        engine::Engine eng(kb::defaultDb());
        // Answers for А and Б are offered in every case; each case asks only what its rules need.
        const Consultation run = consult(eng, b, {"А=а1", "Б=б1"});
        EXPECT_EQ(run.asked, c.asked);
        EXPECT_EQ(run.last.nextFact, 0);
        const Rows r = readRows(b, run.sitting);
        EXPECT_EQ(r.facts, c.facts);
        EXPECT_EQ(r.dialog, c.dialog);
        const QString explanation = explainAll(eng, run);
        if (c.because.isEmpty()) {
            EXPECT_FALSE(explanation.contains("отвергнуто")) << explanation.toStdString();
            continue;
        }
        // The value named is the one the rule's row holds.
        const QString ruleValue =
            rows(QString("SELECT VALUE_ID FROM TRULE WHERE RULE_ID=%1").arg(b.ruleId("r1"))).value(0);
        // {x} is the foreign value: a condition value outside its entity's values, or, when no
        // condition has one, the rule's VALUE_ID.
        const QStringList condValues = rows(QString("SELECT VALUE_ID FROM TCONDITION WHERE VALUE_ID NOT IN "
                                                    "(SELECT V.VALUE_ID FROM TVALUE V WHERE V.FACT_ID=TCONDITION.FACT_ID)"));
        QString because = c.because;
        because.replace("{r1}", QString::number(b.ruleId("r1")));
        because.replace("{x}", condValues.isEmpty() ? ruleValue : condValues.value(0));
        EXPECT_TRUE(explanation.contains(because)) << explanation.toStdString() << "\nwanted: " << because.toStdString();
    }
}

// ---------------------------------------------------------------------------------------
// Explanations: why a question is asked, why a value was not concluded.

namespace {

// "{r1}" in an expected text stands for the number of the rule (or metarule) labelled r1.
QString withNumbers(const Builder &b, QString text)
{
    // Replaces each "{label}" with the rule's id or, when no rule has that label, the metarule's.
    // The search restarts from the start after each replacement, since the text's length changes.
    // An unknown label fails and becomes "0".
    static const QRegularExpression label("\\{([^}]+)\\}");
    for (auto m = label.match(text); m.hasMatch(); m = label.match(text)) {
        const int id = b.ruleId(m.captured(1)) ? b.ruleId(m.captured(1)) : b.metaId(m.captured(1));
        EXPECT_NE(id, 0) << m.captured(1).toStdString();
        text.replace(m.capturedStart(), m.capturedLength(), QString::number(id));
    }
    return text;
}

// "Почему не" about "short=mean" or "short=number".
QString whyNotText(const engine::Explanation &x, const Builder &b, const QString &question)
{
    // "short=mean" asks why not that value. A text that is no value of the entity is parsed as a
    // number and asked through whyNotNumber(). Lines are joined with newlines so whole texts are
    // compared.
    const QString shortName = question.section('=', 0, 0);
    const QString value = question.section('=', 1);
    const int valueId = b.valueId(shortName + ":" + value);
    double number = 0;
    if (!valueId) {
        EXPECT_TRUE(engine::parseDecimal(value, &number)) << question.toStdString();
    }
    return (valueId ? x.whyNot(b.factId(shortName), valueId) : x.whyNotNumber(b.factId(shortName), number))
        .join('\n');
}

struct ExplainCase {
    const char *name;
    std::function<void(Builder &)> build;
    QStringList answers;
    QString question;  // "?short" (why, "?" alone: the question waiting) or "short=value" (why not)
    QStringList expected;
};

}  // namespace

TEST_F(EngineTest, ExplanationsOfWhyAndWhyNot)
{
    const ExplainCase cases[] = {
        {"single-valued goal: rejected by a symbolic and by a numeric condition, the rest stopped by "
         "the value that reached 100, a later subtask never reached",
         [](Builder &b) {
             // Л = l2 rejects r1 and Т = 37.5 rejects r2. r3 gives «да» at 100, so the
             // single-valued goal stops: r4 is never checked and the consultation ends before S2.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.entity("Г", {"да", "нет"}, true);
             b.entity("Л", {"l1", "l2"});
             b.entity("Т", {});
             b.rule("r1", "S1", "Г = нет", 80);
             b.cond("r1", "Л = l1");
             b.rule("r2", "S1", "Г = нет", 100);
             b.cond("r2", "Т > 38");
             b.rule("r3", "S1", "Г = да", 100);
             b.rule("r4", "S1", "Г = нет", 100);
             b.rule("r5", "S2", "Г = нет", 100);
         },
         {"Л=l2", "Т=37,5"}, "Г=нет",
         {"Почему не «Сущность Г» = «нет»?",
          "Сущность «Сущность Г» не получила значения «нет».",
          "Это значение выводят правила задачи (4):",
          "Правило № {r1} (подзадача «S1») отвергнуто: условие «Сущность Л» принимает «l1» не выполнено — "
          "степень 0 (меньше 20); у сущности «Сущность Л»: «l2», КД 100.",
          "Правило № {r2} (подзадача «S1») отвергнуто: условие «Сущность Т» больше 38 не выполнено — степень 0 "
          "(меньше 20); у сущности «Сущность Т»: 37.5, КД 100.",
          "Правило № {r4} (подзадача «S1») не проверялось: однозначная сущность «Сущность Г» уже получила значение "
          "«да» (правило № {r3}) с КД 100, и её остальные правила не проверялись.",
          "Правило № {r5} (подзадача «S2») не проверялось: консультация окончилась раньше, чем дошла до подзадачи "
          "«S2»: цель «Сущность Г» получила значение «да» с КД 100.",
          "Сущность «Сущность Г» однозначная: значение «да» (правило № {r3}) первым получило КД 100, и на этом "
          "поиск её значений окончился."}},

        {"multi-valued, normalised: fired with too small a certainty, certainties combined",
         [](Builder &b) {
             // r1 gives g1 20; r2's premise is Л's 75, so 10 × 75 / 100 = 7.5; together 20 + 7.5 −
             // 1.5 = 26. With g2 at 35 and g3 at 90 the sum is 151 > 100. So g1 becomes 26 × 100 /
             // 151 = 17.22 and g2 35 × 100 / 151 = 23.18, both under the threshold 30.
             b.sub("S", 1);
             b.entity("Г", {"g1", "g2", "g3", "g4"}, true, 1, 1);
             b.entity("Л", {"да", "нет"}, false, 0, 0, 1);
             b.rule("r1", "S", "Г = g1", 20);
             b.rule("r2", "S", "Г = g1", 10);
             b.cond("r2", "Л = да");
             b.rule("r3", "S", "Г = g2", 35);
             b.rule("r4", "S", "Г = g3", 90);
         },
         {"Л=да;75"}, "Г=g1",
         {"Почему не «Сущность Г» = «g1»?",
          "Сущность «Сущность Г» получила значение «g1» с КД 17.22 — меньше порога задачи (30).",
          "Это значение выводят правила задачи (2):",
          "Правило № {r1} (подзадача «S») сработало со слишком малой достоверностью: посылка 100, КД 20 × 100 / 100 "
          "= 20.",
          "Правило № {r2} (подзадача «S») сработало со слишком малой достоверностью: посылка 75, КД 10 × 75 / 100 = "
          "7.5.",
          "КД значения «g1»: правило № {r1} — 20; правило № {r2} — 7.5, вместе 20 + 7.5 − 20·7.5/100 = 26; "
          "нормализация: сумма КД значений «Сущность Г» (с «g2» КД 35, «g3» КД 90) — 151, больше 100, и КД значения "
          "умножен на 100/151: 17.22; итог 17.22 меньше порога задачи (30)."}},

        {"... fired and outweighed: the normalisation took the value below the threshold",
         [](Builder &b) {
             b.sub("S", 1);
             b.entity("Г", {"g1", "g2", "g3", "g4"}, true, 1, 1);
             b.entity("Л", {"да", "нет"}, false, 0, 0, 1);
             b.rule("r1", "S", "Г = g1", 20);
             b.rule("r2", "S", "Г = g1", 10);
             b.cond("r2", "Л = да");
             b.rule("r3", "S", "Г = g2", 35);
             b.rule("r4", "S", "Г = g3", 90);
         },
         {"Л=да;75"}, "Г=g2",
         {"Почему не «Сущность Г» = «g2»?",
          "Сущность «Сущность Г» получила значение «g2» с КД 23.18 — меньше порога задачи (30).",
          "Это значение выводит одно правило задачи:",
          "Правило № {r3} (подзадача «S») сработало, но значение перевешено: посылка 100, КД 35 × 100 / 100 = 35.",
          "КД значения «g2»: правило № {r3} — 35; нормализация: сумма КД значений «Сущность Г» (с «g1» КД 26, «g3» "
          "КД 90) — 151, больше 100, и КД значения умножен на 100/151: 23.18; итог 23.18 меньше порога задачи (30)."}},

        {"a value no rule concludes; a value of a leaf",
         [](Builder &b) {
             // No rule concludes g2. Л is a leaf asked of the user, and its «да» at 75 is
             // reported.
             b.sub("S", 1);
             b.entity("Г", {"g1", "g2"}, true, 1);
             b.entity("Л", {"да", "нет"}, false, 0, 0, 1);
             b.rule("r1", "S", "Г = g1", 100);
             b.cond("r1", "Л = да");
         },
         {"Л=да;75"}, "Г=g2",
         {"Почему не «Сущность Г» = «g2»?",
          "Сущность «Сущность Г» не получила значения «g2».",
          "Ни одно правило задачи не выводит значение «g2» сущности «Сущность Г»."}},
        {"... of a leaf",
         [](Builder &b) {
             b.sub("S", 1);
             b.entity("Г", {"g1", "g2"}, true, 1);
             b.entity("Л", {"да", "нет"}, false, 0, 0, 1);
             b.rule("r1", "S", "Г = g1", 100);
             b.cond("r1", "Л = да");
         },
         {"Л=да;75"}, "Л=нет",
         {"Почему не «Сущность Л» = «нет»?",
          "Сущность «Сущность Л» не получила значения «нет».",
          "Ни одно правило задачи не выводит значение «нет» сущности «Сущность Л».",
          "Сущность «Сущность Л» спрашивается у пользователя; ответ: «да», КД 75."}},

        {"a metarule leads away from the rule's subtask; an expression fault; a numeric comparand",
         [](Builder &b) {
             // r1's comparand divides by zero. m1 sends S1 to S3, so r2 in S2 is never checked. r3
             // compares 5 >= 2 × 3 = 6 and fails.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.sub("S3", 3);
             b.entity("Г", {"да", "нет"}, true, 1);
             b.entity("Р", {"да", "нет"});
             b.entity("Н", {});
             b.rule("r1", "S1", "Г = да", 60);
             b.cond("r1", "Н > 1 / 0");
             b.rule("r2", "S2", "Г = да", 100);
             b.rule("r3", "S3", "Г = да", 50);
             b.cond("r3", "Н >= 2 * 3");
             b.metarule("m1", "S1", "S3");
             b.cond("m1", "Р = да");
         },
         {"Н=5", "Р=да"}, "Г=да",
         {"Почему не «Сущность Г» = «да»?",
          "Сущность «Сущность Г» не получила значения «да».",
          "Это значение выводят правила задачи (3):",
          "Правило № {r1} (подзадача «S1») отвергнуто: условие «Сущность Н» больше 1 / 0 не выполнено — степень 0 "
          "(меньше 20): ошибка в выражении «1 / 0»: деление на ноль.",
          "Правило № {r2} (подзадача «S2») не проверялось: консультация не заходила в подзадачу «S2»: метаправило "
          "№ {m1} перевело её из подзадачи «S1» в подзадачу «S3».",
          "Правило № {r3} (подзадача «S3») отвергнуто: условие «Сущность Н» больше или равно 2 * 3 не выполнено — "
          "степень 0 (меньше 20); у сущности «Сущность Н»: 5, КД 100, а выражение 2 * 3 равно 6."}},

        {"numbers: another number, too small a certainty; a consultation that waits for an answer",
         [](Builder &b) {
             // No answers are given, so the consultation stops in S2, waiting on Л. Н is
             // multi-valued: r1 gives 5 at 100 and r2 gives 7 at 20 × 100 / 100 = 20, under 30. r3
             // and r4 are reported as not reached.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.entity("Н", {}, true, 1);
             b.entity("Л", {"да", "нет"});
             b.rule("r1", "S1", "Н := 5", 100);
             b.rule("r2", "S1", "Н := 7", 20);
             b.rule("r3", "S2", "Н := 7", 100);
             b.cond("r3", "Л = да");
             b.rule("r4", "S2", "Н := 7", 100);
         },
         {}, "Н=7",
         {"Почему не «Сущность Н» = 7?",
          "Сущность «Сущность Н» получила значение 7 с КД 20 — меньше порога задачи (30).",
          "Это значение выводят правила задачи (4):",
          "Правило № {r1} (подзадача «S1») сработало, но вывело другое число: 5 (посылка 100, КД 100 × 100 / 100 = "
          "100).",
          "Правило № {r2} (подзадача «S1») сработало со слишком малой достоверностью: посылка 100, КД 20 × 100 / 100 "
          "= 20.",
          "Правило № {r3} (подзадача «S2») не проверялось: консультация ещё не дошла до него: она ждёт ответа на "
          "вопрос о сущности «Сущность Л».",
          "Правило № {r4} (подзадача «S2») не проверялось: консультация ещё не дошла до него: она ждёт ответа на "
          "вопрос о сущности «Сущность Л».",
          "КД значения 7: правило № {r2} — 20; итог 20 меньше порога задачи (30)."}},

        {"why: a chain of three rules up to the goal, known conditions marked",
         [](Builder &b) {
             // Т = 36.6 and К «к» at 75 are known, and Л is the pending question. The explanation
             // climbs from r3, which needs Л, through r2 (needs Б) to r1 (needs А), the goal's
             // rule. Known conditions are marked with their values, and the one being checked is
             // marked too.
             b.sub("S1", 1);
             b.entity("Г", {"да", "нет"}, true);
             b.entity("А", {"а", "-"});
             b.entity("Б", {"б", "-"});
             b.entity("К", {"к", "-"}, false, 0, 0, 1);
             b.entity("Л", {"л", "-"});
             b.entity("Т", {});
             b.rule("r1", "S1", "Г = да", 100);
             b.cond("r1", "Т > 36");
             b.cond("r1", "А = а");
             b.rule("r2", "S1", "А = а", 80);
             b.cond("r2", "Б = б");
             b.cond("r2", "К = -");
             b.rule("r3", "S1", "Б = б", 90);
             b.cond("r3", "К = к");
             b.cond("r3", "Л = л");
         },
         {"Т=36,6", "К=к;75"}, "?",
         {"Вопрос о сущности «Сущность Л» нужен, чтобы проверить правило № {r3}.",
          "Правило № {r3}, подзадача «S1»:",
          "  если «Сущность К» принимает «к» [известно: «к», КД 75]",
          "  и «Сущность Л» принимает «л» ← об этом вопрос",
          "  то «Сущность Б» = «б», с достоверностью 90",
          "",
          "Правило № {r3} выводит сущность «Сущность Б», а она нужна, чтобы проверить правило № {r2}.",
          "Правило № {r2}, подзадача «S1»:",
          "  если «Сущность Б» принимает «б» ← проверяется сейчас",
          "  и «Сущность К» принимает «-» [известно: «к», КД 75]",
          "  то «Сущность А» = «а», с достоверностью 80",
          "",
          "Правило № {r2} выводит сущность «Сущность А», а она нужна, чтобы проверить правило № {r1}.",
          "Правило № {r1}, подзадача «S1»:",
          "  если «Сущность Т» больше 36 [известно: 36.6, КД 100]",
          "  и «Сущность А» принимает «а» ← проверяется сейчас",
          "  то «Сущность Г» = «да», с достоверностью 100",
          "",
          "Правило № {r1} выводит сущность «Сущность Г» — цель консультации.",
          "Подзадача «S1» — первая по очереди.",
          ""}},

        {"why: a question a metarule asks",
         [](Builder &b) {
             // Nothing is answered. After r1 finishes S1, metarule m1 asks Р, so the pending
             // question is explained through the metarule.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.sub("S3", 3);
             b.entity("Г", {"да", "нет"}, true, 1);
             b.entity("Р", {"да", "нет"});
             b.entity("Л", {"да", "нет"});
             b.entity("А", {"а"});
             b.rule("r1", "S1", "Г = нет", 10);
             b.rule("r2", "S3", "Г = да", 100);
             b.cond("r2", "Л = да");
             b.metarule("m1", "S1", "S3");
             b.cond("m1", "Р = да");
         },
         {}, "?",
         {"Вопрос о сущности «Сущность Р» нужен, чтобы проверить метаправило № {m1}.",
          "Метаправило № {m1}:",
          "  если «Сущность Р» принимает «да» ← об этом вопрос",
          "  то переход из подзадачи «S1» в подзадачу «S3»",
          "",
          "Подзадача «S1» пройдена; её метаправила решают, какая подзадача будет следующей.",
          "Подзадача «S1» — первая по очереди.",
          "Цель консультации — сущность «Сущность Г».",
          ""}},

        {"why: across a metarule",
         [](Builder &b) {
             // Р «да» moves the consultation to S3, where r2 asks Л; "?Л" asks why about Л by
             // name.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.sub("S3", 3);
             b.entity("Г", {"да", "нет"}, true, 1);
             b.entity("Р", {"да", "нет"});
             b.entity("Л", {"да", "нет"});
             b.rule("r1", "S1", "Г = нет", 10);
             b.rule("r2", "S3", "Г = да", 100);
             b.cond("r2", "Л = да");
             b.metarule("m1", "S1", "S3");
             b.cond("m1", "Р = да");
         },
         {"Р=да"}, "?Л",
         {"Вопрос о сущности «Сущность Л» нужен, чтобы проверить правило № {r2}.",
          "Правило № {r2}, подзадача «S3»:",
          "  если «Сущность Л» принимает «да» ← об этом вопрос",
          "  то «Сущность Г» = «да», с достоверностью 100",
          "",
          "Правило № {r2} выводит сущность «Сущность Г» — цель консультации.",
          "В подзадачу «S3» консультация перешла из подзадачи «S1» по метаправилу № {m1}.",
          ""}},

        {"why: the next subtask by turn, an entity other than the goal, a reference in an expression",
         [](Builder &b) {
             // Р «нет» keeps m1 from firing, so S2 follows by turn. r2's conclusion refers to В,
             // which is asked although А is not the goal.
             b.sub("S1", 1);
             b.sub("S2", 2);
             b.entity("Г", {"да", "нет"}, true, 1);
             b.entity("Р", {"да", "нет"});
             b.entity("А", {});
             b.entity("В", {});
             b.rule("r1", "S1", "Г = нет", 10);
             b.rule("r2", "S2", "А := [В] * 2", 100);
             b.metarule("m1", "S1", "S2");
             b.cond("m1", "Р = да");
         },
         {"Р=нет", "В=4"}, "?В",
         {"Вопрос о сущности «Сущность В» нужен, чтобы проверить правило № {r2}.",
          "Правило № {r2}, подзадача «S2»:",
          "  то «Сущность А» = [В] * 2, с достоверностью 100 ← проверяется сейчас",
          "",
          "Правило № {r2} выводит сущность «Сущность А», а подзадача «S2» определяет каждую сущность, которую "
          "выводят её правила.",
          "Подзадача «S2» идёт по очереди за подзадачей «S1»: ни одно метаправило из подзадачи «S1» не сработало.",
          "Цель консультации — сущность «Сущность Г».",
          ""}},
    };

    // Each case runs in an emptied base. "?" alone calls whyText(0), about the question now
    // waiting; "?short" names the entity; anything else is a why-not.
    for (const ExplainCase &c : cases) {
        SCOPED_TRACE(c.name);
        kb::Transaction tx;
        emptyKnowledge();
        Builder b;
        c.build(b);
        tx.commit();
        engine::Engine eng(kb::defaultDb());
        const Consultation run = consult(eng, b, c.answers);
        const engine::Explanation x = engine::Explanation::ofSitting(kb::defaultDb(), run.sitting);
        const QString text = c.question.startsWith('?')
                                 ? x.whyText(c.question.size() > 1 ? b.factId(c.question.mid(1)) : 0)
                                 : whyNotText(x, b, c.question);
        EXPECT_EQ(text.toStdString(), withNumbers(b, c.expected.join('\n')).toStdString());
    }
}

TEST_F(EngineTest, ExplanationsAreTheSittingsOwnAfterAStepBackAndWithoutTheDatabase)
{
    Builder b;
    buildDiagnosis(b);
    engine::Engine eng(kb::defaultDb());
    const Consultation c = consult(eng, b, {"Т=38,5", "Кашель=есть;75"});
    ASSERT_EQ(c.last.nextFact, b.factId("Боль"));
    // The waiting question's why, the whys for Т and Кашель, and the why-nots for both diagnoses,
    // read from the stored sitting.
    auto texts = [&] {
        const engine::Explanation x = engine::Explanation::ofSitting(kb::defaultDb(), c.sitting);
        return QStringList{x.whyText(), x.whyText(b.factId("Т")), x.whyText(b.factId("Кашель")),
                           x.whyNot(b.goalId(), b.valueId("Диагноз:грипп")).join('\n'),
                           x.whyNot(b.goalId(), b.valueId("Диагноз:простуда")).join('\n')};
    };
    const QStringList before = texts();
    EXPECT_EQ(before[0].section('\n', 0, 0), "Вопрос о сущности «Сущность Боль» нужен, чтобы проверить правило № " +
                                                 QString::number(b.ruleId("r3")) + ".");
    EXPECT_TRUE(before[4].contains("«Сущность Т» меньше 38 не выполнено")) << before[4].toStdString();

    // The last answer given and taken back: every explanation is what it was.
    insertAnswer(c.sitting, b.factId("Боль"), b.valueId("Боль:есть"), 100, 0);
    // After Боль's answer nothing is pending, so the why is empty, and грипп's why-not changes.
    // After backStep() all five texts must be the originals again.
    eng.dial(c.sitting);
    const QStringList after = texts();
    EXPECT_EQ(after[0], "");
    EXPECT_NE(after[3], before[3]);
    eng.backStep(c.sitting);
    EXPECT_EQ(texts(), before);

    // The same run from the knowledge and the answers alone, as a program that holds them
    // in memory makes it.
    const auto knowledge = std::make_shared<const engine::Knowledge>(engine::Knowledge::load(kb::defaultDb(), b.taskId()));
    // Each answer record lists entity, value id (-1 for a number), certainty and number. From
    // these alone the explanation must match the stored sitting's.
    const engine::Explanation inMemory(knowledge, b.goalId(),
                                       {{b.factId("Т"), -1, 100, 38.5}, {b.factId("Кашель"), b.valueId("Кашель:есть"), 75, 0}});
    EXPECT_EQ(inMemory.whyText(), before[0]);
    EXPECT_EQ(inMemory.whyNot(b.goalId(), b.valueId("Диагноз:простуда")).join('\n'), before[4]);
    // ... or from a run made elsewhere with the explanation's records.
    engine::Inference inference(*knowledge, b.goalId(), {{b.factId("Т"), -1, 100, 38.5}});
    // An inference with only Т answered, run with explaining on; its result feeds an Explanation
    // whose why for Т must match the stored one.
    inference.setExplaining(true);
    const engine::Explanation ofRun(knowledge, b.goalId(), inference.run());
    EXPECT_EQ(ofRun.whyText(b.factId("Т")), before[1]);
    // A sitting id with no row throws.
    EXPECT_THROW(engine::Explanation::ofSitting(kb::defaultDb(), 99999), engine::EngineError);
}

TEST_F(EngineTest, CliConsultTellsWhyEachQuestionAndWhyNotAValue)
{
    Builder b;
    b.sub("S", 1);
    b.entity("Г", {"да", "нет"}, true);
    b.entity("Л", {"да", "нет"});
    b.rule("r1", "S", "Г = да", 100);
    b.cond("r1", "Л = да");
    b.rule("r2", "S", "Г = нет", 100);
    b.cond("r2", "Л = нет");
    const QString task = QString::number(b.taskId());
    const QString answers = writeFile(dir_.path() + "/case.answers", "Л = да\n");
    const QStringList consult{"--db", kbSource().text(), "consult", "--task", task, "--answers", answers};
    // --why prints its explanation right after the question line. Each --why-not prints after the
    // results, in the order given, with the spaces around " Л = нет " trimmed.
    CliRun r = runCli(consult + QStringList{"--why-not", "Г=нет", "--why", "--why-not", " Л = нет "}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), withNumbers(b, QStringList{
        "? Сущность Л",
        "Вопрос о сущности «Сущность Л» нужен, чтобы проверить правило № {r1}.",
        "Правило № {r1}, подзадача «S»:",
        "  если «Сущность Л» принимает «да» ← об этом вопрос",
        "  то «Сущность Г» = «да», с достоверностью 100",
        "",
        "Правило № {r1} выводит сущность «Сущность Г» — цель консультации.",
        "Подзадача «S» — первая по очереди.",
        "",
        "= да\t100",
        "",
        "Почему не «Сущность Г» = «нет»?",
        "Сущность «Сущность Г» не получила значения «нет».",
        "Это значение выводит одно правило задачи:",
        "Правило № {r2} (подзадача «S») не проверялось: однозначная сущность «Сущность Г» уже получила значение "
        "«да» (правило № {r1}) с КД 100, и её остальные правила не проверялись.",
        "Сущность «Сущность Г» однозначная: значение «да» (правило № {r1}) первым получило КД 100, и на этом поиск "
        "её значений окончился.",
        "",
        "Почему не «Сущность Л» = «нет»?",
        "Сущность «Сущность Л» не получила значения «нет».",
        "Ни одно правило задачи не выводит значение «нет» сущности «Сущность Л».",
        "Сущность «Сущность Л» спрашивается у пользователя; ответ: «да», КД 100.",
        ""}.join('\n')).toStdString());

    // What the command refuses before it runs the consultation.
    struct Case {
        QStringList args;
        const char *inErr;
    } cases[] = {
        {{"--why-not", "Х=да"}, "--why-not «Х=да»: в задаче нет сущности с кратким названием «Х»"},
        {{"--why-not", "Л=может"}, "у сущности «Сущность Л» нет значения «может» (её значения: да, нет)"},
        {{"--why-not", "Л"}, "ожидается «краткое название=значение»"},
        {{"--why", "--why"}, "параметр --why задан дважды"},
        {{"--why-not"}, "у параметра --why-not нет значения"},
        {{"--why-nt", "Л=да"}, "неизвестный параметр «--why-nt»"},
    };
    // Every refusal exits with 2 and prints nothing to standard output, so the arguments are
    // checked before the consultation runs.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        r = runCli(consult + c.args, configDir());
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
    }
}

TEST_F(EngineTest, ExplanationsOfASittingCopiedToAServerAreTheSame)
{
    Builder b;
    buildDiagnosis(b);
    engine::Engine eng(kb::defaultDb());
    const Consultation c = consult(eng, b, {"Т=38,5", "Кашель=есть;75"});
    // Three whys and three why-nots read through the given connection: a symbolic value that was
    // not concluded, the pending question, and a leaf.
    auto texts = [&](QSqlDatabase db) {
        const engine::Explanation x = engine::Explanation::ofSitting(db, c.sitting);
        QStringList out;
        for (const char *asked : {"Т", "Кашель", "Боль"})
            out << x.whyText(b.factId(asked));
        for (const char *value : {"Диагноз:грипп", "Диагноз:простуда", "Кашель:нет"})
            out << x.whyNot(b.factId(QString(value).section(':', 0, 0)), b.valueId(value)).join('\n');
        return out;
    };
    const QStringList here = texts(kb::defaultDb());
    // Боль is the pending question, so its why must not be empty.
    EXPECT_FALSE(here[2].isEmpty());

    // A knowledge base on a PostgreSQL server, as a team keeps it: from SQLite onto the test
    // server when there is one, otherwise (and on PostgreSQL) on the test's own engine.
    dbengine::Source target = newSource("copy");
    // On SQLite with the test server reachable, the copy goes to a new database on that server
    // named with the process id; otherwise to a new source of the test's own engine. The admin
    // connection is closed in the inner block before it is dropped, and the database's name is
    // added to moreDatabases_.
    if (!testing_kb::onPostgres() && testing_kb::postgresUnavailable().isEmpty()) {
        target = testing_kb::testServer();
        target.database = QString("zt_%1_explain").arg(QCoreApplication::applicationPid());
        const QString admin = "zelmora-test-explain-admin";
        {
            QSqlDatabase server = dbengine::connectServer(testing_kb::testServer(), admin);
            kb::execSql(server, QString("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(target.database));
        }
        dbengine::dropConnection(admin);
        moreDatabases_ << target.database;
    }
    // The command line copies the whole base, sittings included. The explanations read from the
    // copy must equal the original's, text for text.
    const CliRun r = runCli({"copy", "--from", kbSource().text(), "--to", target.text()}, configDir());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        QSqlDatabase copied = dbengine::openSource(target, "explain-copy");
        EXPECT_EQ(texts(copied), here);
    }
    dbengine::dropConnection("explain-copy");
}
