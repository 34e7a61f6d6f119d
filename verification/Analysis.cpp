/*
 * Looks for anomalies in the rules and metarules of one task and reports each one as a Finding:
 * rules that depend on themselves, duplicate, absorbed and conflicting rule pairs, conditions that
 * can never hold, entities and values that nothing uses, metarules that cannot switch the
 * consultation, and combinations of tested values that no rule covers. analyse loads the task's
 * knowledge and hands it to Analyser. The Analyser constructor classifies every condition once
 * into Cond records, and all the phases share them. run calls the phases in a fixed order: the
 * first two mark the rules that never fire, and the later phases leave those rules out. Findings
 * from these phases are buffered, sorted by class and objects, and only then passed to the sink,
 * while the coverage regions, found last, go to the sink as they are found. analysisTest turns
 * findings into headed report lines, analysisReport gathers those lines into a kb::Report, and
 * tsvLine writes one finding as a tab-separated line.
 */
#include "verification/Analysis.h"

#include "engine/Knowledge.h"
#include "kb/Sql.h"
#include "kb/Tsv.h"
#include "verification/Gaps.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace verification {

using kb::quoted;

namespace {

// The order of the classes is the order of the output: run sorts buffered findings by this value,
// and the value indexes both kClassNames and kClassTitles, so all three must stay in step.
enum Class { Circular, Redundant, Subsumed, Conflict, Unsatisfiable, DeadCondition, DeadEnd, UnusedValue, Meta, Gap,
             ClassCount };

// The class codes put in Finding::kind and in the tab-separated output; analysisTest maps a code
// back to its title through its position in this array.
const char *const kClassNames[ClassCount] = {"CIRCULAR",     "REDUNDANT",  "SUBSUMED",     "CONFLICT", "UNSATISFIABLE",
                                             "DEAD-CONDITION", "DEAD-END", "UNUSED-VALUE", "METARULE", "GAP"};

// Headings for the readable report, one per class, in the same order as the codes above.
const char *const kClassTitles[ClassCount] = {
    "Циклические зависимости",
    "Дублирующие правила",
    "Поглощённые правила",
    "Противоречащие правила",
    "Невыполнимые условия",
    "Условия, которые никогда не выполнятся",
    "Тупиковые сущности",
    "Неиспользуемые значения",
    "Метаправила и подзадачи",
    "Непокрытые области",
};

// An object a finding names: kinds in the order R, M, F, V, S.
enum ObjKind { ObjRule, ObjMeta, ObjFact, ObjValue, ObjSubtask };
// Indexed by ObjKind, so the letter order must match the enum: a rule becomes R, a metarule M, an
// entity F, a value V and a subtask S.
const char kKindLetters[] = "RMFVS";
using Objects = std::vector<std::pair<int, qint64>>;  // (kind, identifier)

// Sorting the pairs orders them by kind first (R before M before F before V before S), then by
// identifier, and duplicates are dropped; for example, an entity 7 and a rule 3 give "R3,F7".
QString objectsText(Objects objects)
{
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    QStringList parts;
    for (const auto &[kind, id] : objects)
        parts << QLatin1Char(kKindLetters[kind]) + QString::number(id);
    return parts.join(QLatin1Char(','));
}

// One buffered finding; cls and the sorted key are what run sorts on before anything reaches the
// sink.
struct Item {
    int cls;
    Objects key;  // sorted
    Finding finding;
};

// Relative tolerance of 1e-9 with a floor of 1.0, so near zero the test becomes absolute: 1e-10
// and 0 compare equal, and so do 1000000 and 1000000.0005.
bool sameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A number as the knowledge engineer writes it: a decimal comma.
QString numberText(double v)
{
    // Up to 12 significant digits in the shortest 'g' form, so 2.5 becomes "2,5" and 1e20 keeps
    // its exponent.
    QString s = QString::number(v, 'g', 12);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// The relation codes the whole file uses: 1 is >, 2 is =, 3 is ≥, 4 is <, 5 is ≠ and 6 is ≤; any
// other code prints as "?".
QString relationSign(int relation)
{
    switch (relation) {
    case 1: return QStringLiteral(">");
    case 2: return QStringLiteral("=");
    case 3: return QStringLiteral("≥");
    case 4: return QStringLiteral("<");
    case 5: return QStringLiteral("≠");
    case 6: return QStringLiteral("≤");
    default: return QStringLiteral("?");
    }
}

// Identifiers separated by a comma and a blank, in the order given; callers pass them already
// sorted.
QString joinNumbers(const std::vector<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

// A condition as the analysis sees it.
struct Cond {
    // Only Symbolic and Numeric conditions are modelled exactly by the contradiction check, the
    // dead-condition check and the coverage sweep; Unknown is treated as possibly holding and
    // Never as never holding.
    enum Kind {
        Symbolic,  // "Принимает"/"Не принимает" a value of a symbolic entity
        Numeric,   // a numeric entity compared with a constant
        Unknown,   // compared with an expression that names entities: any outcome
        Never,     // never holds: the engine rejects it
    } kind = Unknown;
    qint64 factId = 0;
    // -1 means a comparison with an expression, not a value from a list.
    qint64 valueId = -1;
    int relation = 0;
    double number = 0;
    // Built by packedKey; pairs() compares rule conditions as sets of these keys, and
    // deadConditions uses them to report a repeated condition once. Never conditions leave it
    // empty.
    QString key;     // equal for conditions that say the same
    QString reason;  // Never: why
    const engine::Condition *source = nullptr;
    // Symbolic: how many values the entity has, and where the condition's value stands among
    // them (-1 when it is not one of them).
    int values = 0;
    // Set only when the value belongs to the condition's own entity; symbolicSet relies on -1 to
    // give an empty set for "=" and a full set for "≠".
    int position = -1;
};

// A key that conditions saying the same share: the numbers packed as characters, never shown.
// Made for every condition of a base, so without formatting. Each number is written whole, 15
// bits a character, low bits first, every character but its last with the top bit set: the
// small identifiers most bases have take one character, and no two lists of numbers share a
// key, however far apart their identifiers lie.
QString packedKey(char16_t kind, std::initializer_list<quint64> numbers, const QString &rest = {})
{
    // 1 kind character plus 4 numbers of at most 5 characters each: 64 bits at 15 bits per
    // character need 5 characters, so a double's bit pattern fits.
    char16_t packed[1 + 5 * 4];  // at most five characters a number, at most four numbers
    Q_ASSERT(numbers.size() <= 4);
    char16_t *d = packed;
    *d++ = kind;
    // Example: 5 is written as the single character 5; 32768 (0x8000) is written as 0x8000 (the
    // low 15 bits, which are zero, with the top bit set) followed by 1. A character without the
    // top bit always ends a number, which keeps keys unambiguous.
    for (quint64 n : numbers) {
        for (; n >= 0x8000; n >>= 15)
            *d++ = char16_t(0x8000 | (n & 0x7fff));
        *d++ = char16_t(n);
    }
    // The expression text, when there is one, follows the numbers, so two keys match only when
    // entity, relation and text all match.
    QString key(reinterpret_cast<const QChar *>(packed), qsizetype(d - packed));
    return rest.isEmpty() ? key : key + rest;
}

// A numeric entity's line cut by comparands: piece 2i is the open stretch below cut i,
// piece 2i+1 the cut itself, piece 2k everything above the last cut.
struct Line {
    // Sorted and distinct under sameNumber; every Line method relies on this.
    std::vector<double> cuts;

    // Example: 20, 10, 10.0000000001 gives the cuts {10, 20}, because the near-equal number is
    // merged into the earlier cut.
    static Line of(std::vector<double> numbers)
    {
        std::sort(numbers.begin(), numbers.end());
        Line l;
        for (double n : numbers)
            if (l.cuts.empty() || !sameNumber(l.cuts.back(), n))
                l.cuts.push_back(n);
        return l;
    }
    // k cuts give 2k+1 pieces; with cuts {10, 20} there are 5: below 10, exactly 10, between 10
    // and 20, exactly 20, and above 20.
    int pieces() const { return int(cuts.size()) * 2 + 1; }
    int cutIndex(double n) const
    {
        for (int i = 0; i < int(cuts.size()); ++i)
            if (sameNumber(cuts[size_t(i)], n))
                return i;
        return -1;
    }
    // The pieces where "x REL n" holds.
    gaps::Bits where(int relation, double n) const
    {
        // n must be one of the cuts; every caller builds the Line from a list that includes the
        // condition's own number.
        gaps::Bits b(pieces());
        // Example with cuts {10, 20}: "≥ 20" gives at = 3, so pieces 3 and 4 are set; "≠ 10" gives
        // at = 1, so every piece except 1 is set.
        const int at = 2 * cutIndex(n) + 1;
        for (int p = 0; p < pieces(); ++p) {
            bool in = false;
            switch (relation) {
            case 1: in = p > at; break;
            case 2: in = p == at; break;
            case 3: in = p >= at; break;
            case 4: in = p < at; break;
            case 5: in = p != at; break;
            case 6: in = p <= at; break;
            default: break;
            }
            if (in)
                b.set(p);
        }
        return b;
    }
    // The piece that holds a number.
    int pieceOf(double n) const
    {
        // Example with cuts {10, 20}: 15 is not a cut, is not below 10 and is below 20, so it
        // falls in piece 2; 25 gets past both cuts and lands in piece 4.
        for (int i = 0; i < int(cuts.size()); ++i) {
            if (sameNumber(n, cuts[size_t(i)]))
                return 2 * i + 1;
            if (n < cuts[size_t(i)])
                return 2 * i;
        }
        return 2 * int(cuts.size());
    }
    // The pieces as text: runs of neighbouring pieces, joined by "или".
    QString text(const gaps::Bits &set) const
    {
        QStringList runs;
        const int n = pieces();
        // Each maximal run of set pieces is printed on its own. Odd pieces are cuts and so closed
        // ends, even pieces are open stretches; piece 0 and the last piece reach to infinity.
        for (int a = 0; a < n;) {
            if (!set.test(a)) {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 < n && set.test(b + 1))
                ++b;
            const bool fromMinusInf = a == 0;
            const bool toPlusInf = b == n - 1;
            const bool lowClosed = a % 2 == 1;
            // Example with cuts {10, 20}: the set {3, 4} prints as "≥ 20"; {2} prints as "(10;
            // 20)"; {1} prints as "= 10"; {1, 2, 3} prints as "[10; 20]"; all five pieces print as
            // "*".
            const double low = fromMinusInf ? 0 : cuts[size_t((a - 1) / 2)];
            const bool highClosed = b % 2 == 1;
            const double high = toPlusInf ? 0 : cuts[size_t(b / 2)];
            if (fromMinusInf && toPlusInf)
                runs << QStringLiteral("*");
            else if (fromMinusInf)
                runs << (highClosed ? QStringLiteral("≤ ") : QStringLiteral("< ")) + numberText(high);
            else if (toPlusInf)
                runs << (lowClosed ? QStringLiteral("≥ ") : QStringLiteral("> ")) + numberText(low);
            else if (a == b && lowClosed)
                runs << QStringLiteral("= ") + numberText(low);
            else
                runs << (lowClosed ? QStringLiteral("[") : QStringLiteral("(")) + numberText(low) +
                            QStringLiteral("; ") + numberText(high) + (highClosed ? QStringLiteral("]") : QStringLiteral(")"));
            a = b + 1;
        }
        return runs.join(QStringLiteral(" или "));
    }
};

// Holds one loaded knowledge base and the phases that inspect it. Apart from the progress state,
// findings and the caches of names and texts, the Analyser changes nothing after construction
// except ruleNever_, which the first two phases fill and the later ones read.
class Analyser {
public:
    // Every reference is kept, not copied, so the knowledge, sinks, outcome and progress callback
    // must outlive the Analyser.
    Analyser(const engine::Knowledge &k, const FindingSink &sink, Outcome &outcome, const ProgressFn &progress,
             const FindingSink &undecided)
        : k_(k), sink_(sink), outcome_(outcome), progress_(progress), undecided_(undecided)
    {
        for (const engine::Fact &f : k_.facts)
            factNames_.insert(f.id, quoted(f.name));
        for (const engine::Value &v : k_.values) {
            // A value's position is the count of its entity's values seen before it in k_.values;
            // these positions are the bit indexes of every symbolic set.
            valuePos_.insert(v.id, int(valuesOf_[v.factId].size()));
            valuesOf_[v.factId].push_back(v.id);
            valueNames_.insert(v.id, quoted(v.mean));
        }
        for (const engine::Rule &r : k_.rules) {
            // rules_ and ruleNever_ are indexed in step with k_.rules, and metas_ with
            // k_.metarules.
            rules_.push_back(conditions(r.conditions));
            if (r.valueId != -1) {
                // A value of another entity is never concluded: the engine rejects the rule.
                if (k_.foreignValue(r.factId, r.valueId).isEmpty())
                    concludedValues_[r.factId].insert(r.valueId);
            } else {
                // A single rule with a non-constant expression makes allConstant false for the
                // entity, and the dead-condition and universe narrowing both give up on it.
                auto &numbers = concludedNumbers_[r.factId];
                double n = 0;
                if (constantOf(r.expression, &n))
                    numbers.values.push_back(n);
                else
                    numbers.allConstant = false;
            }
        }
        for (const engine::Metarule &m : k_.metarules)
            metas_.push_back(conditions(m.conditions));
        // Starts all false; unsatisfiable and deadConditions set entries, and pairs and gapsOf
        // skip the rules marked here.
        ruleNever_.assign(k_.rules.size(), false);
    }

    // Returns false when the run was cancelled, either between phases or during the region sweep.
    bool run()
    {
        // Ten steps are reported: the seven phases take steps 0 to 6, and the region sweep takes
        // step 7 and reports its share of the groups done in within.
        state_.steps = ClassCount;
        // The rules that never fire are known first: the pairs and the regions leave them out.
        void (Analyser::*const phases[])() = {
            &Analyser::unsatisfiable, &Analyser::deadConditions, &Analyser::circular, &Analyser::pairs,
            &Analyser::deadEnds,      &Analyser::unusedValues,   &Analyser::metarules,
        };
        int step = 0;
        // The order matters: unsatisfiable and deadConditions must come before pairs and regions,
        // because those read ruleNever_.
        for (const auto phase : phases) {
            state_.step = step++;
            state_.within = 0;
            // A cancel here returns before the buffered findings are sorted and sent, so a
            // cancelled run passes none of the non-region findings to the sink.
            if (!keepGoing())
                return false;
            (this->*phase)();
        }
        // Everything but the regions, in order; the regions come in order as they are found.
        std::stable_sort(items_.begin(), items_.end(), [](const Item &a, const Item &b) {
            // Within a class, findings are ordered by their sorted object lists; stable_sort keeps
            // findings with equal keys in the order the phases found them.
            return a.cls != b.cls ? a.cls < b.cls : a.key < b.key;
        });
        for (const Item &item : items_)
            sink_(item.finding);
        // The count is added only here, after the sink has had the buffered items; keepGoing
        // counts them while they are still pending.
        outcome_.findings += items_.size();
        items_.clear();
        items_.shrink_to_fit();
        state_.step = step;
        // Regions are sent straight to the sink and counted one by one, so they always follow
        // every other class.
        return regions();
    }

private:
    // --- reading the conditions ------------------------------------------------------------

    bool constantOf(const engine::Expression &e, double *n) const
    {
        // A constant is an expression that parses and names no entity.
        if (!e.ok() || !e.references().isEmpty())
            return false;
        // The resolver throws if it is ever asked for a name, and any evaluation error, such as a
        // division by zero if the engine reports it this way, means the expression is not a
        // constant.
        try {
            *n = e.evaluate([](const QString &) -> double { throw engine::EvalError(QString()); });
            return true;
        } catch (const engine::EvalError &) {
            return false;
        }
    }

    // Names as the sentences give them, quoted once: the regions of a large base name the
    // same entities and values hundreds of thousands of times.
    QString factName(qint64 id) const
    {
        // Identifiers missing from the base are shown as a number sign followed by the identifier.
        const auto it = factNames_.constFind(id);
        return it != factNames_.constEnd() ? *it : QStringLiteral("№ %1").arg(id);
    }
    QString valueName(qint64 id) const
    {
        const auto it = valueNames_.constFind(id);
        return it != valueNames_.constEnd() ? *it : QStringLiteral("№ %1").arg(id);
    }
    QString subtaskName(qint64 id) const
    {
        const engine::Subtask *s = k_.subtask(id);
        // With an implicit subtask every rule shares the one placeholder name, whatever identifier
        // is passed.
        if (k_.implicitSubtask)
            return QStringLiteral("(задача без подзадач)");
        return s ? QStringLiteral("подзадача ") + quoted(s->name) : QStringLiteral("подзадача № %1").arg(id);
    }

    // Decides what a condition can mean. The checks run in the engine's order of rejection, so a
    // condition that the engine refuses becomes Never, with a reason written for the finding.
    Cond classify(const engine::Condition &c) const
    {
        Cond out;
        out.factId = c.factId;
        out.valueId = c.valueId;
        out.relation = c.relation;
        out.source = &c;
        const engine::Fact *f = k_.fact(c.factId);
        // Checked first: every later branch reads the entity.
        if (!f) {
            out.kind = Cond::Never;
            out.reason = QStringLiteral("сущность № %1 не принадлежит задаче").arg(c.factId);
            return out;
        }
        if (c.valueId != -1) {
            // A value from a list can only be tested with "=" (2) or "≠" (5).
            if (c.relation != 2 && c.relation != 5) {
                out.kind = Cond::Never;
                out.reason = QStringLiteral("у условия на %1 отношение с кодом %2, не применимое к значению из списка")
                                 .arg(factName(c.factId))
                                 .arg(c.relation);
                return out;
            }
            // The engine rejects a condition that names a value of another entity.
            if (const QString foreign = k_.foreignValue(c.factId, c.valueId); !foreign.isEmpty()) {
                out.kind = Cond::Never;
                out.reason = QStringLiteral("в условии на %1 ").arg(factName(c.factId)) + foreign;
                return out;
            }
            // A list value tested on a numeric entity is kept as Unknown: it is taken as possibly
            // holding, but is still keyed, so duplicate rules are still found.
            out.kind = f->numeric ? Cond::Unknown : Cond::Symbolic;
            out.values = valueCount(c.factId);
            if (const engine::Value *v = k_.value(c.valueId); v && v->factId == c.factId)
                out.position = valuePos_.value(c.valueId);
            // The relation is part of the key, so "accepts A" and "does not accept A" never match.
            out.key = packedKey(u's', {quint64(c.factId), quint64(c.valueId), quint64(c.relation)});
            return out;
        }
        const QString name = factName(c.factId);
        // Numeric branch: a bad relation code, a list entity, or an expression that does not parse
        // all give Never, in that order, before the expression is looked at further.
        if (c.relation < 1 || c.relation > 6) {
            out.kind = Cond::Never;
            out.reason = QStringLiteral("у условия на %1 отношение не определено (код %2)").arg(name).arg(c.relation);
        } else if (!f->numeric) {
            out.kind = Cond::Never;
            out.reason = QStringLiteral("числовое сравнение для сущности %1 со списком значений").arg(name);
        } else if (!c.expression.ok()) {
            out.kind = Cond::Never;
            out.reason = QStringLiteral("ошибка в выражении условия на %1: %2").arg(name, c.expression.errorText());
        } else if (!c.expression.references().isEmpty()) {
            // Keyed on the expression text with its blanks removed, so "a+1" and "a + 1" count as
            // the same condition.
            out.kind = Cond::Unknown;
            QString expression = c.expression.text();
            expression.remove(QLatin1Char(' '));
            out.key = packedKey(u'x', {quint64(c.factId), quint64(c.relation)}, expression);
        } else {
            // Same throwing resolver as constantOf: an expression with no references that still
            // fails to evaluate becomes Never with the engine's message.
            try {
                out.number = c.expression.evaluate([](const QString &) -> double { throw engine::EvalError(QString()); });
                out.kind = Cond::Numeric;
                // The key uses the exact bit pattern of the number, not the sameNumber tolerance.
                const quint64 bits = std::bit_cast<quint64>(out.number);
                out.key = packedKey(u'n', {quint64(c.factId), quint64(c.relation), bits});
            } catch (const engine::EvalError &e) {
                out.kind = Cond::Never;
                out.reason = QStringLiteral("выражение условия на %1 не вычисляется: %2").arg(name, e.message());
            }
        }
        return out;
    }

    // A condition as a sentence names it.
    QString text(const Cond &c) const
    {
        const QString name = factName(c.factId);
        // A condition on an entity missing from the base is named by the fallback name alone.
        if (!k_.fact(c.factId))
            return name;
        if (c.valueId != -1)
            return name + (c.relation == 5 ? QStringLiteral(" не принимает ") : QStringLiteral(" принимает ")) +
                   valueName(c.valueId);
        return name + QLatin1Char(' ') + relationSign(c.relation) + QLatin1Char(' ') +
               (c.kind == Cond::Numeric ? numberText(c.number) : c.source->expression.text().trimmed());
    }

    std::vector<Cond> conditions(const std::vector<engine::Condition> &cs) const
    {
        std::vector<Cond> out;
        out.reserve(cs.size());
        for (const engine::Condition &c : cs)
            out.push_back(classify(c));
        return out;
    }

    // The admissible values of a symbolic entity as a set over their positions.
    int valueCount(qint64 factId) const
    {
        const auto it = valuesOf_.constFind(factId);
        return it == valuesOf_.constEnd() ? 0 : int(it->size());
    }
    // Example: an entity with 3 values and a condition on position 1 gives {1} for "=" and {0, 2}
    // for "≠".
    gaps::Bits symbolicSet(const Cond &c) const
    {
        // A value that does not belong to the entity (position -1) leaves "=" empty and "≠" full.
        gaps::Bits b = c.relation == 5 ? gaps::Bits::all(c.values) : gaps::Bits(c.values);
        if (c.position >= 0) {
            if (c.relation == 5)
                b.reset(c.position);
            else
                b.set(c.position);
        }
        return b;
    }

    // The objects are sorted and deduplicated once, and that sorted list becomes both the
    // finding's object text and the Item's sort key.
    void add(int cls, Objects objects, const QString &text)
    {
        std::sort(objects.begin(), objects.end());
        objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
        Finding f{QString::fromLatin1(kClassNames[cls]), objectsText(objects), text, QString()};
        items_.push_back({cls, std::move(objects), std::move(f)});
    }

    // Returns true while the run should go on. With no callback it only reflects an earlier
    // cancel; otherwise it reports progress first, and a false answer from the callback cancels
    // the run for good.
    bool keepGoing()
    {
        if (!progress_ || outcome_.cancelled)
            return !outcome_.cancelled;
        // Counts findings already sent plus those still buffered, so the count keeps rising during
        // the phases that buffer.
        state_.findings = outcome_.findings + items_.size();
        if (!progress_(state_))
            outcome_.cancelled = true;
        return !outcome_.cancelled;
    }

    // --- UNSATISFIABLE ---------------------------------------------------------------------

    // Why the conditions can never hold together; empty when they can.
    QString contradiction(const std::vector<Cond> &conds) const
    {
        // A condition the engine rejects outright decides the answer at once; its reason is
        // returned as the explanation.
        for (const Cond &c : conds)
            if (c.kind == Cond::Never)
                return c.reason;
        // Ordered by entity identifier, so when several entities clash, the one with the lowest
        // identifier is reported.
        std::map<qint64, std::vector<const Cond *>> byFact;
        for (const Cond &c : conds)
            if (c.kind == Cond::Symbolic || c.kind == Cond::Numeric)
                byFact[c.factId].push_back(&c);
        for (const auto &[factId, list] : byFact) {
            const engine::Fact *f = k_.fact(factId);
            auto texts = [&] {
                QStringList out;
                for (const Cond *c : list)
                    out << text(*c);
                return out.join(QStringLiteral(", "));
            };
            // All conditions of one entity have the same kind: Symbolic needs a list entity, and
            // Numeric needs a numeric one. So the first condition tells which test applies.
            if (list.front()->kind == Cond::Symbolic) {
                // The entity exists here, since classify makes only Never conditions for missing
                // entities.
                if (f->multi) {
                    // Values of a multi-valued entity hold side by side: each condition alone.
                    for (const Cond *c : list)
                        if (symbolicSet(*c).none())
                            return QStringLiteral("условие %1 не выполняется ни при каком значении").arg(text(*c));
                    continue;
                }
                // A single-valued entity must satisfy every condition at once. Example: "= A"
                // gives {A} and "= B" gives {B}; the intersection is empty, so the rule can never
                // fire.
                gaps::Bits allowed = gaps::Bits::all(valueCount(factId));
                for (const Cond *c : list)
                    allowed &= symbolicSet(*c);
                if (allowed.none())
                    return QStringLiteral("однозначная сущность %1 не может удовлетворить условиям: %2")
                        .arg(factName(factId), texts());
            } else {
                std::vector<double> numbers;
                for (const Cond *c : list)
                    numbers.push_back(c->number);
                const Line line = Line::of(numbers);
                // Example: "> 5" and "< 3" give cuts {3, 5}; "> 5" is piece {4} and "< 3" is piece
                // {0}, and their intersection is empty.
                gaps::Bits allowed = gaps::Bits::all(line.pieces());
                for (const Cond *c : list)
                    allowed &= line.where(c->relation, c->number);
                if (allowed.none())
                    return QStringLiteral("числовые условия на %1 не пересекаются: %2")
                        .arg(factName(factId), texts());
            }
        }
        return QString();
    }

    // Marks rules that can never fire, for the later phases. Metarules are reported too but have
    // no mark of their own.
    void unsatisfiable()
    {
        for (size_t i = 0; i < k_.rules.size(); ++i) {
            const engine::Rule &r = k_.rules[i];
            // A conclusion naming a value of another entity: the engine rejects the rule.
            if (r.valueId != -1) {
                // A conclusion that names a value of another entity is reported with the value as
                // a second object, and the conditions are not examined.
                if (const QString foreign = k_.foreignValue(r.factId, r.valueId); !foreign.isEmpty()) {
                    ruleNever_[i] = true;
                    add(Unsatisfiable, {{ObjRule, r.id}, {ObjValue, r.valueId}},
                        QStringLiteral("Правило %1 никогда не сработает: в заключении %2").arg(r.id).arg(foreign));
                    continue;
                }
            }
            // The contradiction check takes only the first reason it finds, so a rule gets at most
            // one finding here.
            const QString why = contradiction(rules_[i]);
            if (why.isEmpty())
                continue;
            ruleNever_[i] = true;
            add(Unsatisfiable, {{ObjRule, k_.rules[i].id}},
                QStringLiteral("Правило %1 никогда не сработает: %2").arg(k_.rules[i].id).arg(why));
        }
        // Nothing records these metarules as never firing, so later phases still examine them.
        for (size_t i = 0; i < k_.metarules.size(); ++i) {
            const QString why = contradiction(metas_[i]);
            if (!why.isEmpty())
                add(Unsatisfiable, {{ObjMeta, k_.metarules[i].id}},
                    QStringLiteral("Метаправило %1 никогда не сработает: %2").arg(k_.metarules[i].id).arg(why));
        }
    }

    // --- DEAD-CONDITION --------------------------------------------------------------------

    struct Numbers {
        std::vector<double> values;
        bool allConstant = true;
    };

    // Why a condition on a concluded entity can never hold; empty when it can.
    bool deadCondition(const Cond &c, QString *why) const
    {
        // Only entities the task concludes and never asks about are checked; an asked entity can
        // take any answer.
        if (!k_.concludedByTask(c.factId))
            return false;
        if (c.kind == Cond::Symbolic) {
            const QSet<qint64> concluded = concludedValues_.value(c.factId);
            // "= X" cannot hold when no rule concludes X.
            if (c.relation == 2 && !concluded.contains(c.valueId)) {
                *why = QStringLiteral("условие %1 не выполнится никогда: %2 не спрашивается, а правила задачи не "
                                      "выводят значение %3")
                           .arg(text(c), factName(c.factId), valueName(c.valueId));
                return true;
            }
            // "≠ X" cannot hold when rules conclude no value at all, or only X.
            if (c.relation == 5 && (concluded.isEmpty() || (concluded.size() == 1 && concluded.contains(c.valueId)))) {
                *why = QStringLiteral("условие %1 не выполнится никогда: %2 не спрашивается, а правила задачи не "
                                      "выводят других её значений")
                           .arg(text(c), factName(c.factId));
                return true;
            }
        } else if (c.kind == Cond::Numeric) {
            const auto it = concludedNumbers_.constFind(c.factId);
            // Any concluding rule with a non-constant expression could give any number, so the
            // condition is kept.
            if (it == concludedNumbers_.constEnd() || !it->allConstant)
                return false;
            // Example: rules conclude 1 and 2, and the condition is "> 5". The cuts are {1, 2, 5},
            // and the condition holds only in piece 6, while 1 falls in piece 1 and 2 in piece 3.
            // No concluded number satisfies it, so the condition is dead.
            std::vector<double> numbers = it->values;
            numbers.push_back(c.number);
            const Line line = Line::of(numbers);
            const gaps::Bits holds = line.where(c.relation, c.number);
            for (double n : it->values)
                if (holds.test(line.pieceOf(n)))
                    return false;
            QStringList concluded;
            // The concluded numbers are listed without duplicates and in ascending order, because
            // they are taken from the cuts of their own Line.
            for (double n : Line::of(it->values).cuts)
                concluded << numberText(n);
            *why = QStringLiteral("условие %1 не выполнится никогда: %2 не спрашивается, а правила задачи выводят "
                                  "только %3")
                       .arg(text(c), factName(c.factId), concluded.join(QStringLiteral(", ")));
            return true;
        }
        return false;
    }

    void deadConditions()
    {
        // Called once per rule (with rule true and i its index) and once per metarule; only rules
        // are marked in ruleNever_.
        auto check = [&](const std::vector<Cond> &conds, int kind, qint64 id, const QString &owner, bool rule, size_t i) {
            QSet<QString> said;  // a condition written twice is one condition
            for (const Cond &c : conds) {
                QString why;
                // A repeated condition is reported once, and the check itself is not repeated for
                // it.
                if (said.contains(c.key) || !deadCondition(c, &why))
                    continue;
                said.insert(c.key);
                if (rule)
                    ruleNever_[i] = true;
                Objects objects{{kind, id}};
                // A symbolic condition names the tested value as its second object, a numeric one
                // names the entity.
                objects.push_back(c.kind == Cond::Symbolic ? std::pair{int(ObjValue), c.valueId}
                                                           : std::pair{int(ObjFact), c.factId});
                add(DeadCondition, objects, owner + QStringLiteral(": ") + why);
            }
        };
        for (size_t i = 0; i < k_.rules.size(); ++i)
            check(rules_[i], ObjRule, k_.rules[i].id, QStringLiteral("Правило %1").arg(k_.rules[i].id), true, i);
        for (size_t i = 0; i < k_.metarules.size(); ++i)
            check(metas_[i], ObjMeta, k_.metarules[i].id, QStringLiteral("Метаправило %1").arg(k_.metarules[i].id),
                  false, i);
    }

    // --- CIRCULAR --------------------------------------------------------------------------

    // The entities a rule's conclusion depends on: those of its conditions and those its
    // expressions name.
    std::vector<qint64> dependencies(const engine::Rule &r) const
    {
        // Names in expressions that match no entity are dropped, so they add no edge.
        std::vector<qint64> out;
        auto refer = [&](const engine::Expression &e) {
            for (const QString &name : e.references())
                if (const engine::Fact *f = k_.factByShortName(name, nullptr))
                    out.push_back(f->id);
        };
        refer(r.expression);
        for (const engine::Condition &c : r.conditions) {
            out.push_back(c.factId);
            refer(c.expression);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Each strongly connected group of the dependency graph that contains at least one edge inside
    // itself becomes one finding, with a shortest loop written out and, when the group has more
    // rules than the loop, the full list of its rules.
    void circular()
    {
        // Within one subtask only: an entity concluded in another subtask counts there with
        // what that subtask found, so no loop goes through it.
        std::map<qint64, std::vector<size_t>> bySubtask;
        // std::map keeps subtasks in ascending order, so their findings come out in that order
        // before the final sort.
        for (size_t i = 0; i < k_.rules.size(); ++i)
            bySubtask[k_.rules[i].subtaskId].push_back(i);
        for (const auto &[subtaskId, ruleIndexes] : bySubtask) {
            // The graph: an edge from the concluded entity to each entity it depends on.
            QHash<qint64, int> node;
            std::vector<qint64> factOf;
            // Gives each entity a dense node number the first time it is seen; factOf maps that
            // number back to the entity.
            auto nodeOf = [&](qint64 factId) {
                auto it = node.find(factId);
                if (it == node.end()) {
                    it = node.insert(factId, int(factOf.size()));
                    factOf.push_back(factId);
                }
                return *it;
            };
            struct Edge {
                int to;
                qint64 ruleId;
            };
            std::vector<std::vector<Edge>> edges;
            for (size_t i : ruleIndexes) {
                const engine::Rule &r = k_.rules[i];
                const int from = nodeOf(r.factId);
                for (qint64 dep : dependencies(r)) {
                    // Only entities concluded by the task get edges, so a loop can only pass
                    // through concluded entities.
                    if (!k_.concludedByTask(dep))
                        continue;  // an asked entity ends every chain
                    const int to = nodeOf(dep);
                    // Grows the list of edges to cover every node made so far, including from,
                    // before its own list is touched.
                    if (int(edges.size()) < int(factOf.size()))
                        edges.resize(factOf.size());
                    edges[size_t(from)].push_back({to, r.id});
                }
            }
            // A node that only concludes, with no qualifying dependency, still needs an empty list
            // for the walk below.
            edges.resize(factOf.size());
            const int n = int(factOf.size());

            // Strongly connected parts (Tarjan's algorithm, without recursion).
            std::vector<int> index(size_t(n), -1), low(size_t(n), 0), component(size_t(n), -1);
            std::vector<bool> onStack(size_t(n), false);
            std::vector<int> stack;
            int counter = 0, components = 0;
            // An iterative Tarjan. index is the discovery order, low the smallest index reachable
            // within the current stack, and component the number of the group a node ends up in.
            for (int start = 0; start < n; ++start) {
                if (index[size_t(start)] >= 0)
                    continue;
                // Each frame is a node with the position of the next edge to try; this explicit
                // stack stands in for recursion, so deep chains of entities cannot overflow the
                // call stack.
                std::vector<std::pair<int, size_t>> frames{{start, 0}};
                index[size_t(start)] = low[size_t(start)] = counter++;
                stack.push_back(start);
                onStack[size_t(start)] = true;
                while (!frames.empty()) {
                    auto &[v, next] = frames.back();
                    // Descend through an unvisited neighbour, or lower this node's low through a
                    // neighbour still on the stack; in both cases the frame comes back for its
                    // next edge.
                    if (next < edges[size_t(v)].size()) {
                        const int w = edges[size_t(v)][next++].to;
                        if (index[size_t(w)] < 0) {
                            index[size_t(w)] = low[size_t(w)] = counter++;
                            stack.push_back(w);
                            onStack[size_t(w)] = true;
                            frames.push_back({w, 0});
                        } else if (onStack[size_t(w)]) {
                            // A neighbour that is already finished and off the stack belongs to an
                            // earlier group and is ignored.
                            low[size_t(v)] = std::min(low[size_t(v)], index[size_t(w)]);
                        }
                        continue;
                    }
                    // Every edge of v has been tried: pass its low up to the parent frame.
                    const int done = v;
                    frames.pop_back();
                    if (!frames.empty())
                        low[size_t(frames.back().first)] = std::min(low[size_t(frames.back().first)], low[size_t(done)]);
                    // v is the root of its group, so the stack is popped down to v and every
                    // popped node gets the next group number.
                    if (low[size_t(done)] == index[size_t(done)]) {
                        int w;
                        do {
                            w = stack.back();
                            stack.pop_back();
                            onStack[size_t(w)] = false;
                            component[size_t(w)] = components;
                        } while (w != done);
                        ++components;
                    }
                }
            }

            // Each part with a loop: its rules, and one shortest loop for the text.
            std::vector<std::vector<int>> members(static_cast<size_t>(components));
            for (int v = 0; v < n; ++v)
                members[size_t(component[size_t(v)])].push_back(v);
            for (const std::vector<int> &part : members) {
                std::set<qint64> rules;
                // Only edges that stay inside the group count. A one-node group with no edge back
                // to itself collects no rules and is skipped, so every reported group has a real
                // loop.
                for (int v : part)
                    for (const Edge &e : edges[size_t(v)])
                        if (component[size_t(e.to)] == component[size_t(v)])
                            rules.insert(e.ruleId);
                if (rules.empty())
                    continue;
                // The loop through the entity with the smallest number, found breadth-first.
                int start = part.front();
                // The smallest entity identifier is chosen as the start, so the same base always
                // gives the same loop text.
                for (int v : part)
                    if (factOf[size_t(v)] < factOf[size_t(start)])
                        start = v;
                // Each node reached is recorded with the node and rule it was reached from; since
                // the search is breadth-first, following these links back gives a shortest path.
                QHash<int, std::pair<int, qint64>> came;  // node -> (previous node, rule)
                std::vector<int> queue{start};
                bool closed = false;
                std::pair<int, qint64> last{-1, -1};
                // The search stops at the first edge that leads back to the start; inside a
                // strongly connected group with a loop, such an edge is always reached.
                for (size_t q = 0; q < queue.size() && !closed; ++q) {
                    const int v = queue[q];
                    std::vector<Edge> out = edges[size_t(v)];
                    // Edges are taken in rule order, so among loops of equal length the one with
                    // the lowest rule numbers wins.
                    std::sort(out.begin(), out.end(), [](const Edge &a, const Edge &b) { return a.ruleId < b.ruleId; });
                    for (const Edge &e : out) {
                        if (component[size_t(e.to)] != component[size_t(start)])
                            continue;
                        // When the start has an edge to itself, this closes at once with v equal
                        // to start, and the loop is that one rule.
                        if (e.to == start) {
                            last = {v, e.ruleId};
                            closed = true;
                            break;
                        }
                        if (!came.contains(e.to)) {
                            came.insert(e.to, {v, e.ruleId});
                            queue.push_back(e.to);
                        }
                    }
                }
                QStringList path{factName(factOf[size_t(start)])};
                std::vector<std::pair<qint64, int>> steps;  // (rule, node reached)
                int v = last.first;
                // Walks back from the last edge, collecting (rule, entity the rule concludes)
                // until the start is reached.
                for (qint64 rule = last.second;;) {
                    steps.push_back({rule, v});
                    if (v == start)
                        break;
                    const auto p = came.value(v);
                    rule = p.second;
                    v = p.first;
                }
                // steps run from the end of the loop back to its start.
                std::reverse(steps.begin(), steps.end());
                // The loop read forwards: start <- rule <- entity ... <- start.
                QString text = factName(factOf[size_t(start)]);
                // Example: rule 5 concludes A from B, and rule 7 concludes B from A. Starting at
                // A, the text is "A ← правило 5 ← B ← правило 7 ← A", where each arrow reads
                // "depends through this rule on".
                for (size_t s = 0; s < steps.size(); ++s) {
                    const int reached = s + 1 < steps.size() ? steps[s + 1].second : start;
                    text += QStringLiteral(" ← правило %1 ← ").arg(steps[s].first) + factName(factOf[size_t(reached)]);
                }
                Objects objects;
                std::vector<qint64> ruleList(rules.begin(), rules.end());
                for (qint64 r : ruleList)
                    objects.push_back({ObjRule, r});
                QString sentence = QStringLiteral("%1: %2 зависит от себя: %3")
                                       .arg(subtaskName(subtaskId), factName(factOf[size_t(start)]), text);
                // The group has more rules than the loop shown, for example when parallel rules
                // join the same entities, so every rule of the group is listed.
                if (ruleList.size() > steps.size())
                    sentence += QStringLiteral("; все правила этого круга: ") + joinNumbers(ruleList);
                add(Circular, objects, sentence);
            }
        }
    }

    // --- REDUNDANT, SUBSUMED, CONFLICT -----------------------------------------------------

    struct Conclusion {
        // -1 when the rule concludes a numeric expression; constant, number and text describe that
        // expression.
        qint64 valueId = -1;
        bool constant = false;
        double number = 0;
        QString text;  // the expression without blanks
    };

    // Blanks are removed from the text so that conclusions differing only in spacing compare
    // equal.
    Conclusion conclusionOf(const engine::Rule &r) const
    {
        Conclusion c;
        c.valueId = r.valueId;
        if (r.valueId == -1) {
            c.constant = constantOf(r.expression, &c.number);
            c.text = r.expression.text();
            c.text.remove(QLatin1Char(' '));
        }
        return c;
    }
    static bool sameConclusion(const Conclusion &a, const Conclusion &b)
    {
        // A value conclusion matches only the same value id, never an expression.
        if (a.valueId != -1 || b.valueId != -1)
            return a.valueId == b.valueId;
        if (a.constant && b.constant)
            return sameNumber(a.number, b.number);
        // A constant never matches a non-constant expression, even one that would compute the same
        // number.
        return !a.constant && !b.constant && a.text == b.text;
    }
    static bool differentValues(const Conclusion &a, const Conclusion &b)
    {
        if (a.valueId != -1 && b.valueId != -1)
            return a.valueId != b.valueId;
        // Only provably different results count: two different value ids or two different
        // constants. An expression is never taken to differ from anything.
        return a.valueId == -1 && b.valueId == -1 && a.constant && b.constant && !sameNumber(a.number, b.number);
    }
    QString conclusionText(const engine::Rule &r) const
    {
        return factName(r.factId) + QStringLiteral(" = ") +
               (r.valueId != -1 ? valueName(r.valueId) : r.expression.text().trimmed());
    }

    // Within each pair of subtask and concluded entity, finds rule A whose set of condition keys
    // lies inside rule B's. A then fires whenever B does, so equal sets with the same conclusion
    // are Redundant, a strict subset with the same conclusion is Subsumed, and different values of
    // a single-valued entity are a Conflict.
    void pairs()
    {
        // The rules of one entity in one subtask, with the conditions of each as a set.
        std::map<std::pair<qint64, qint64>, std::vector<size_t>> groups;
        // Rules marked as never firing join no group.
        for (size_t i = 0; i < k_.rules.size(); ++i)
            if (!ruleNever_[i])  // a rule that never fires adds nothing twice
                groups[{k_.rules[i].subtaskId, k_.rules[i].factId}].push_back(i);
        for (const auto &[group, members] : groups) {
            const int n = int(members.size());
            // A group with one rule has no pairs.
            if (n < 2)
                continue;
            std::vector<std::vector<QString>> sets(static_cast<size_t>(n));
            std::vector<Conclusion> conclusions(static_cast<size_t>(n));
            QHash<QString, std::vector<int>> holders;
            std::vector<int> empty;
            // Duplicate keys within one rule are removed, so a condition written twice does not
            // make the set bigger.
            for (int a = 0; a < n; ++a) {
                for (const Cond &c : rules_[members[size_t(a)]])
                    sets[size_t(a)].push_back(c.key);
                auto &s = sets[size_t(a)];
                std::sort(s.begin(), s.end());
                s.erase(std::unique(s.begin(), s.end()), s.end());
                // An inverted index from each key to the rules that have it, so that each B visits
                // only rules sharing a key with it and not the whole group.
                for (const QString &key : s)
                    holders[key].push_back(a);
                // A rule with no conditions is inside every rule's set but holds none of the keys,
                // so it is added to each B's candidates separately.
                if (s.empty())
                    empty.push_back(a);
                conclusions[size_t(a)] = conclusionOf(k_.rules[members[size_t(a)]]);
            }
            const engine::Fact *fact = k_.fact(group.second);
            // Conflict is reported only for a known entity that is not multi-valued.
            const bool single = fact && !fact->multi;
            const QString where = subtaskName(group.first);
            std::vector<int> count(size_t(n), 0);
            std::vector<int> touched;
            // For each B, count[a] becomes the number of B's keys that rule a also has; a counts
            // as inside B when that number equals a's own number of keys.
            for (int b = 0; b < n; ++b) {
                // The rules A whose conditions all are among B's: A fires whenever B does.
                touched.clear();
                for (const QString &key : sets[size_t(b)])
                    for (int a : holders.value(key)) {
                        // touched remembers which counters were raised, so only those are reset
                        // afterwards, not the whole vector.
                        if (count[size_t(a)]++ == 0)
                            touched.push_back(a);
                    }
                std::vector<int> within = empty;
                for (int a : touched)
                    if (count[size_t(a)] == int(sets[size_t(a)].size()))
                        within.push_back(a);
                // The counters go back to zero before the next B.
                for (int a : touched)
                    count[size_t(a)] = 0;
                std::sort(within.begin(), within.end());
                for (int a : within) {
                    if (a == b)
                        continue;
                    // Since a's set is inside b's, equal sizes mean equal sets.
                    const bool equal = sets[size_t(a)].size() == sets[size_t(b)].size();
                    // Equal sets are found from both sides, so only a < b is kept; sorting within
                    // makes the order of findings fixed.
                    if (equal && a > b)
                        continue;  // the pair is met twice
                    const engine::Rule &ra = k_.rules[members[size_t(a)]];
                    const engine::Rule &rb = k_.rules[members[size_t(b)]];
                    const Objects objects{{ObjRule, ra.id}, {ObjRule, rb.id}};
                    const Conclusion &ca = conclusions[size_t(a)];
                    const Conclusion &cb = conclusions[size_t(b)];
                    // Example: rule 1 has the condition X and rule 2 has X and Y, both concluding
                    // the same value. The pair comes from b = rule 2, and is reported as rule 1
                    // absorbing rule 2.
                    if (sameConclusion(ca, cb)) {
                        if (equal)
                            add(Redundant, objects,
                                QStringLiteral("Правила %1 и %2 (%3): одинаковые условия и один вывод %4; когда они "
                                               "срабатывают, достоверность учитывается дважды")
                                    .arg(ra.id)
                                    .arg(rb.id)
                                    .arg(where, conclusionText(ra)));
                        else
                            add(Subsumed, objects,
                                QStringLiteral("Правило %1 поглощает правило %2 (%3): вывод %4 тот же, а условия "
                                               "правила %1 — часть условий правила %2; когда срабатывает правило %2, "
                                               "его достоверность добавляется ещё раз")
                                    .arg(ra.id)
                                    .arg(rb.id)
                                    .arg(where, conclusionText(ra)));
                    } else if (single && differentValues(ca, cb)) {
                        // The same pair is a conflict instead when the entity is single-valued and
                        // the two rules give provably different values.
                        add(Conflict, objects,
                            equal ? QStringLiteral("Правила %1 и %2 (%3): одинаковые условия, но однозначная сущность "
                                                   "получает разные значения: %4 и %5")
                                        .arg(ra.id)
                                        .arg(rb.id)
                                        .arg(where, conclusionText(ra), conclusionText(rb))
                                  : QStringLiteral("Правила %1 и %2 (%3): условия правила %1 — часть условий правила "
                                                   "%2, и когда срабатывает правило %2, однозначная сущность получает "
                                                   "оба значения: %4 и %5")
                                        .arg(ra.id)
                                        .arg(rb.id)
                                        .arg(where, conclusionText(ra), conclusionText(rb)));
                    }
                }
            }
        }
    }

    // --- DEAD-END, UNUSED-VALUE ------------------------------------------------------------

    void deadEnds()
    {
        // An entity is used when a condition of any rule or metarule tests it, or when an
        // expression anywhere refers to it, including a rule's own conclusion expression.
        QSet<qint64> used;
        auto refer = [&](const engine::Expression &e) {
            for (const QString &name : e.references())
                if (const engine::Fact *f = k_.factByShortName(name, nullptr))
                    used.insert(f->id);
        };
        for (const engine::Rule &r : k_.rules) {
            refer(r.expression);
            for (const engine::Condition &c : r.conditions) {
                used.insert(c.factId);
                refer(c.expression);
            }
        }
        for (const engine::Metarule &m : k_.metarules)
            for (const engine::Condition &c : m.conditions) {
                used.insert(c.factId);
                refer(c.expression);
            }
        // Ordered by entity, with each entity's rule identifiers in the order of k_.rules.
        std::map<qint64, std::vector<qint64>> rulesOf;
        for (const engine::Rule &r : k_.rules)
            rulesOf[r.factId].push_back(r.id);
        for (const auto &[factId, rules] : rulesOf) {
            const engine::Fact *f = k_.fact(factId);
            // Goal entities are never reported, and neither are identifiers missing from the base.
            if (!f || f->goal || used.contains(factId))
                continue;
            add(DeadEnd, {{ObjFact, factId}},
                QStringLiteral("Сущность %1 выводится (%2 %3), но её не называет ни одно условие, ни одна ссылка, и она "
                               "не цель задачи: эти правила не служат цели")
                    .arg(factName(factId), rules.size() == 1 ? QStringLiteral("правило") : QStringLiteral("правила"),
                         joinNumbers(rules)));
        }
    }

    void unusedValues()
    {
        // A value counts as named when a conclusion or any condition names it; -1 from numeric
        // conclusions also enters the set, but matches no value id.
        QSet<qint64> named;
        QHash<qint64, QSet<qint64>> negated;  // entity -> values named by "Не принимает"
        for (const engine::Rule &r : k_.rules)
            named.insert(r.valueId);
        auto look = [&](const std::vector<engine::Condition> &cs) {
            for (const engine::Condition &c : cs) {
                named.insert(c.valueId);
                if (c.valueId != -1 && c.relation == 5)
                    negated[c.factId].insert(c.valueId);
            }
        };
        for (const engine::Rule &r : k_.rules)
            look(r.conditions);
        for (const engine::Metarule &m : k_.metarules)
            look(m.conditions);
        for (const engine::Value &v : k_.values) {
            if (named.contains(v.id))
                continue;
            // An answer to a question is used by every "Не принимает" of another value of its
            // entity: that condition holds when this value is the answer.
            const auto it = negated.constFind(v.factId);
            // The exception applies only to entities the task asks about: a concluded entity with
            // an unnamed value is still reported.
            if (!k_.concludedByTask(v.factId) && it != negated.constEnd() &&
                std::any_of(it->begin(), it->end(), [&](qint64 other) { return other != v.id; }))
                continue;
            add(UnusedValue, {{ObjValue, v.id}},
                QStringLiteral("Значение %1 сущности %2 не названо ни в одном выводе и ни в одном условии")
                    .arg(quoted(v.mean), factName(v.factId)));
        }
    }

    // --- METARULE --------------------------------------------------------------------------

    void metarules()
    {
        // The subtask the consultation starts in; 0 when there is an implicit subtask or no
        // subtasks at all.
        const qint64 first = k_.implicitSubtask || k_.subtasks.empty() ? 0 : k_.subtasks.front().id;
        for (const engine::Metarule &m : k_.metarules) {
            const Objects objects{{ObjMeta, m.id}};
            // At most one finding per metarule: an unknown subtask first, then a loop back to its
            // own subtask, then a jump to the first subtask.
            if (!k_.subtask(m.fromSubtask) || !k_.subtask(m.toSubtask))
                add(Meta, objects, QStringLiteral("Метаправило %1 называет подзадачу не этой задачи").arg(m.id));
            else if (m.toSubtask == m.fromSubtask)
                add(Meta, objects,
                    QStringLiteral("Метаправило %1 ведёт в свою же подзадачу (%2): она уже пройдена, и метаправило "
                                   "никогда не переключит консультацию")
                        .arg(m.id)
                        .arg(subtaskName(m.fromSubtask)));
            else if (m.toSubtask == first)
                add(Meta, objects,
                    QStringLiteral("Метаправило %1 ведёт в первую подзадачу (%2), с которой начинается консультация: "
                                   "она уже пройдена, и метаправило никогда не переключит консультацию")
                        .arg(m.id)
                        .arg(subtaskName(m.toSubtask)));
        }
        // An implicit subtask has no subtask records to check for rules.
        if (k_.implicitSubtask)
            return;
        QSet<qint64> withRules;
        for (const engine::Rule &r : k_.rules)
            withRules.insert(r.subtaskId);
        // A subtask that no rule belongs to is reported with the subtask as its object.
        for (const engine::Subtask &s : k_.subtasks)
            if (!withRules.contains(s.id))
                add(Meta, {{ObjSubtask, s.id}}, QStringLiteral("В подзадаче %1 нет правил").arg(quoted(s.name)));
    }

    // --- GAP -------------------------------------------------------------------------------

    bool regions()
    {
        // Concluded entities by number, each with its subtasks by number: the order of OBJECTS.
        std::map<qint64, std::map<qint64, std::vector<size_t>>> groups;
        // std::map iterates entities, and subtasks within each entity, in ascending order, so
        // regions come out in the order of their object text.
        for (size_t i = 0; i < k_.rules.size(); ++i)
            groups[k_.rules[i].factId][k_.rules[i].subtaskId].push_back(i);
        qint64 done = 0, total = 0;
        for (const auto &[factId, bySubtask] : groups)
            total += qint64(bySubtask.size());
        for (const auto &[factId, bySubtask] : groups) {
            for (const auto &[subtaskId, members] : bySubtask) {
                // within is the share of groups started. Example: with 4 groups, the third group
                // reports 2/4 = 0.5.
                state_.within = total > 0 ? double(done++) / double(total) : 0;
                if (!keepGoing())
                    return false;
                // A false from gapsOf means the sweep was stopped, which ends the whole run.
                if (!gapsOf(factId, subtaskId, members))
                    return false;
            }
        }
        return true;
    }

    // One dimension of the space searched for gaps: a list entity with one bit per value, or a
    // numeric one with one bit per piece of its line.
    struct Object {
        qint64 factId;
        bool numeric;
        Line line;
    };

    // An entity's name as a region names it, and the names of its values, made once.
    struct FactTexts {
        QString label;
        std::vector<QString> values;
    };
    // Built on the first request and kept for the rest of the run. factTexts_ is an unordered_map,
    // so the returned reference stays good while other entities are added.
    const FactTexts &textsOf(qint64 factId)
    {
        auto it = factTexts_.find(factId);
        if (it == factTexts_.end()) {
            FactTexts t{factName(factId) + QStringLiteral(": "), {}};
            for (qint64 id : valuesOf_.value(factId))
                t.values.push_back(valueName(id));
            it = factTexts_.emplace(factId, std::move(t)).first;
        }
        return it->second;
    }

    bool gapsOf(qint64 factId, qint64 subtaskId, const std::vector<size_t> &members)
    {
        // The determining objects: the entities the rules test in a way the sweep can follow,
        // by number. (Sorted lists rather than maps: there are as many spaces as entities and
        // subtasks, most of them small.)
        std::vector<qint64> symbolic;
        std::vector<std::pair<qint64, double>> numbers;
        // Only Symbolic and Numeric conditions give dimensions; Unknown and Never conditions are
        // not represented.
        for (size_t i : members)
            for (const Cond &c : rules_[i]) {
                if (c.kind == Cond::Symbolic)
                    symbolic.push_back(c.factId);
                else if (c.kind == Cond::Numeric)
                    numbers.emplace_back(c.factId, c.number);
            }
        std::sort(symbolic.begin(), symbolic.end());
        symbolic.erase(std::unique(symbolic.begin(), symbolic.end()), symbolic.end());
        std::sort(numbers.begin(), numbers.end());
        std::vector<Object> objects;
        {
            size_t s = 0, n = 0;
            // Merges the two sorted lists into one list of objects ordered by entity. An entity is
            // never in both lists, because a symbolic condition needs a list entity and a numeric
            // one needs a numeric entity.
            while (s < symbolic.size() || n < numbers.size()) {
                const qint64 f = n == numbers.size() || (s < symbolic.size() && symbolic[s] <= numbers[n].first)
                                  ? symbolic[s]
                                  : numbers[n].first;
                std::vector<double> comparands;
                for (; n < numbers.size() && numbers[n].first == f; ++n)
                    comparands.push_back(numbers[n].second);
                // The object is symbolic only when the symbolic list's head is this entity; in
                // that case no numbers were gathered.
                const bool numeric = s == symbolic.size() || symbolic[s] != f;
                if (!numeric)
                    ++s;
                objects.push_back({f, numeric, numeric ? Line::of(comparands) : Line()});
            }
        }
        // No rule tests anything the sweep can follow, so no gaps are reported for this group.
        if (objects.empty())
            return true;
        // Binary search is possible because the objects are sorted by entity, and each condition's
        // entity is sure to be among them.
        auto objectOf = [&](qint64 factId) {
            return int(std::lower_bound(objects.begin(), objects.end(), factId,
                                        [](const Object &o, qint64 f) { return o.factId < f; }) -
                       objects.begin());
        };

        // What each object can be: a concluded entity takes only the values its rules give.
        std::vector<gaps::Bits> universes;
        // By default the universe is every value or piece. For an entity the task concludes, it
        // shrinks to what the rules can give, so combinations the rules cannot produce are not
        // reported as gaps.
        for (const Object &o : objects) {
            const int size = o.numeric ? o.line.pieces() : valueCount(o.factId);
            gaps::Bits universe = gaps::Bits::all(size);
            if (k_.concludedByTask(o.factId)) {
                if (!o.numeric) {
                    gaps::Bits given(size);
                    if (const auto it = concludedValues_.constFind(o.factId); it != concludedValues_.constEnd())
                        for (qint64 v : *it)
                            if (const engine::Value *value = k_.value(v); value && value->factId == o.factId)
                                given.set(valuePos_.value(v));
                    // When no concluded value belongs to the entity, the full universe is kept
                    // instead of an empty one.
                    if (!given.none())
                        universe = given;
                } else if (const auto it = concludedNumbers_.constFind(o.factId);
                           it != concludedNumbers_.constEnd() && it->allConstant && !it->values.empty()) {
                    // Example: comparands {10} and concluded numbers 5 and 10 give pieces 0 (below
                    // 10) and 1 (exactly 10); pieces 2 is left out.
                    gaps::Bits given(size);
                    for (double n : it->values)
                        given.set(o.line.pieceOf(n));
                    universe = given;
                }
            }
            universes.push_back(universe);
        }

        std::vector<gaps::Box> boxes;
        for (size_t i : members) {
            // Rules that never fire are skipped, so the area they would cover is reported as
            // uncovered.
            if (ruleNever_[i])
                continue;  // it covers nothing
            gaps::Box box;
            bool empty = false;
            // Each rule becomes a box: for each object it tests, the set it allows, starting from
            // the object's universe and narrowed by every condition on that object.
            for (const Cond &c : rules_[i]) {
                if (c.kind != Cond::Symbolic && c.kind != Cond::Numeric)
                    continue;  // an expression with references may hold anywhere: taken as holding
                const int o = objectOf(c.factId);
                const gaps::Bits set = c.kind == Cond::Symbolic ? symbolicSet(c)
                                                                 : objects[size_t(o)].line.where(c.relation, c.number);
                auto it = std::find_if(box.sets.begin(), box.sets.end(), [o](const auto &s) { return s.first == o; });
                if (it == box.sets.end()) {
                    // A dimension is added the first time the rule tests its object.
                    box.sets.emplace_back(o, universes[size_t(o)]);
                    it = box.sets.end() - 1;
                }
                // Two conditions on the same object both apply. Example: "> 5" and "≤ 10" on one
                // line allow only the pieces between.
                it->second &= set;
                empty = empty || it->second.none();
            }
            // A rule whose conditions leave nothing within the universes covers nothing.
            if (empty)
                continue;
            // A dimension that still equals its universe does not restrict the rule, so it is
            // dropped; the sweep treats a missing dimension as any value.
            std::erase_if(box.sets, [&](const auto &s) { return s.second == universes[size_t(s.first)]; });
            std::sort(box.sets.begin(), box.sets.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
            // A rule with no remaining dimension covers the whole space, so this entity and
            // subtask have no gaps and no finding at all.
            if (box.sets.empty())
                return true;  // a rule that holds everywhere: nothing is uncovered
            boxes.push_back(std::move(box));
        }

        // Every region of this group shares this context, and analysisTest puts one heading over
        // regions with the same context.
        const QString context = factName(factId) + QStringLiteral(", ") + subtaskName(subtaskId);
        // All regions of one entity and subtask share one object text, and with it the TSV objects
        // field.
        const QString objectsKey = objectsText({{ObjFact, factId}, {ObjSubtask, subtaskId}});
        int reported = 0;
        std::vector<const FactTexts *> texts(objects.size(), nullptr);
        const QString gapKind = QString::fromLatin1(kClassNames[Gap]);
        // Called by the sweep once for each region no box covers; region[o] is the set of object
        // o, in the same order as objects and universes.
        auto report = [&](const gaps::Region &region) {
            ++reported;
            // Only the objects the region narrows are named; the others take any value. The
            // pieces go into a buffer kept from region to region, and the text is made of it
            // at once: a large base has hundreds of thousands of regions.
            std::vector<char16_t> &buffer = regionText_;
            buffer.clear();
            auto put = [&buffer](QStringView piece) {
                buffer.insert(buffer.end(), piece.utf16(), piece.utf16() + piece.size());
            };
            bool anyOther = false;
            for (size_t o = 0; o < objects.size(); ++o) {
                const Object &object = objects[o];
                // Objects that take any value in the region are left out of the text; if any are
                // left out, a closing note says so.
                if (region[o] == universes[o]) {
                    anyOther = true;
                    continue;
                }
                if (!buffer.empty())
                    put(u"; ");
                // Texts are looked up at most once per object within this call.
                if (!texts[o])
                    texts[o] = &textsOf(object.factId);
                put(texts[o]->label);
                if (object.numeric) {
                    put(object.line.text(region[o]));
                    continue;
                }
                const std::vector<QString> &names = texts[o]->values;
                bool first = true;
                for (int p = 0; p < int(names.size()); ++p)
                    if (region[o].test(p)) {
                        if (!first)
                            put(u", ");
                        first = false;
                        put(names[size_t(p)]);
                    }
            }
            // When every object takes any value, the region is the whole space and is written as
            // "*".
            if (buffer.empty())
                put(u"*");
            else if (anyOther)
                put(u"; прочие: *");
            ++outcome_.findings;
            sink_(Finding{gapKind, objectsKey, QString(reinterpret_cast<const QChar *>(buffer.data()), qsizetype(buffer.size())),
                          context});
        };
        // The sweep can end by finishing, by hitting the region limit (Limited), by hitting its
        // step limit (Undecided), or by a cancel from keepGoing (Stopped).
        const gaps::Ending ending = gaps::uncoveredRegions(universes, boxes, report, [this] { return keepGoing(); });
        if (ending == gaps::Ending::Undecided) {
            // Not a gap: the sweep ran out of steps before it knew. Said apart from the
            // findings, as what it is.
            ++outcome_.undecided;
            // Reported through the separate sink, whose findings count as undecided and not as
            // findings; the text depends on whether any regions were already listed.
            if (undecided_)
                undecided_(Finding{kUndecided, objectsKey,
                                   (reported == 0 ? QStringLiteral("перебор остановлен на пределе в %1 шагов: покрыты ли "
                                                                   "правилами все комбинации, не установлено")
                                                  : QStringLiteral("перебор остановлен на пределе в %1 шагов: кроме "
                                                                   "названных областей, покрытие не установлено"))
                                       .arg(gaps::kMaxSteps),
                                   context});
        } else if (ending == gaps::Ending::Limited) {
            // Said as a line of its own, so that no reader takes the regions shown for all.
            ++outcome_.findings;
            sink_(Finding{QString::fromLatin1(kClassNames[Gap]), objectsKey,
                          QStringLiteral("… это не все непокрытые области: перечень прерван (не более %1 областей на сущность и подзадачу)")
                              .arg(gaps::kMaxRegions),
                          context});
        }
        // Only a cancel stops the run; the limits just end this group.
        return ending != gaps::Ending::Stopped;
    }

    // k_ through undecided_ are references handed in by analyse, all of which outlive the Analyser
    // there.
    const engine::Knowledge &k_;
    const FindingSink &sink_;
    Outcome &outcome_;
    const ProgressFn &progress_;
    const FindingSink &undecided_;
    // The progress record that keepGoing sends: steps, step and within are set by run and regions,
    // and findings by keepGoing itself.
    Progress state_;

    QHash<qint64, QString> factNames_;             // entity -> its name, quoted
    QHash<qint64, QString> valueNames_;            // value -> its name, quoted
    // entity -> its texts in regions, once named; a node map, so that a reference stays good
    std::unordered_map<qint64, FactTexts> factTexts_;
    // Kept between regions so that its capacity is reused; only the lambda in gapsOf writes it.
    std::vector<char16_t> regionText_;             // the text of a region while it is made
    // Values are listed in the order k_.values gives them; their position here is the bit index
    // that valuePos_ records.
    QHash<qint64, std::vector<qint64>> valuesOf_;  // entity -> its value ids, ascending
    QHash<qint64, int> valuePos_;                  // value id -> its place among its entity's values
    QHash<qint64, QSet<qint64>> concludedValues_;  // entity -> the values rules conclude
    QHash<qint64, Numbers> concludedNumbers_;      // numeric entity -> the numbers rules conclude
    // Filled once by the constructor and read by every phase, so conditions are classified once
    // per run.
    std::vector<std::vector<Cond>> rules_;   // per rule (as in k_.rules)
    std::vector<std::vector<Cond>> metas_;   // per metarule
    std::vector<bool> ruleNever_;            // unsatisfiable, or a condition that never holds
    std::vector<Item> items_;
};


}  // namespace

// The class codes in the order of the Class enum, which is also the order of kClassTitles.
QStringList analysisClasses()
{
    QStringList out;
    for (const char *name : kClassNames)
        out << QString::fromLatin1(name);
    return out;
}

// The undecided sink may be empty; gapsOf checks it before each call.
Outcome analyse(qint64 taskId, const FindingSink &sink, const ProgressFn &progress, const FindingSink &undecided)
{
    taskName(taskId);
    Outcome outcome;
    // The knowledge is loaded from the default database; the Analyser only borrows it, so it must
    // live until the run ends.
    const engine::Knowledge k = engine::Knowledge::load(kb::defaultDb(), taskId);
    Analyser analyser(k, sink, outcome, progress, undecided);
    // The result of run is not needed: a cancel is already recorded in outcome.cancelled.
    analyser.run();
    // Undecided groups do not count here, so a run with only undecided groups has found nothing.
    outcome.found = outcome.findings > 0;
    return outcome;
}

// Writes the readable report: the task as a bold header, then each class under its bold title,
// regions grouped under an italic context line, the undecided groups after the findings, and a
// closing line that depends on how the run ended.
Outcome analysisTest(qint64 taskId, const LineSink &sink, const ProgressFn &progress)
{
    const QString name = taskName(taskId);
    // A bold line with the task name, then an empty line; both are written before analysis starts.
    sink(kb::ReportLine{QStringLiteral("Задача: ") + quoted(name), true, false, 0});
    sink(kb::ReportLine{QString(), true, false, 0});
    QString kind, context;
    std::vector<Finding> undecided;
    const QStringList classes = analysisClasses();
    const Outcome outcome = analyse(
        taskId,
        [&](const Finding &f) {
            // Findings arrive already grouped by class, so a new class starts whenever the code
            // changes; an empty line separates it from the previous class.
            if (f.kind != kind) {
                if (!kind.isEmpty())
                    sink(kb::ReportLine{QString(), false, false, 0});
                kind = f.kind;
                context.clear();
                // The code is looked up among the class codes; because both arrays follow the
                // Class enum, its position indexes the matching title.
                const qsizetype at = classes.indexOf(kind);
                // The window and the text output speak Russian; the class codes are for the
                // tab-separated output that scripts read.
                sink(kb::ReportLine{QString::fromUtf8(kClassTitles[at]), true, false, 0});
            }
            // Only regions have a context: the first region of a new entity and subtask writes the
            // italic heading, and each region then follows, indented by three spaces.
            if (!f.context.isEmpty()) {
                if (f.context != context) {
                    context = f.context;
                    sink(kb::ReportLine{context + QStringLiteral(": не покрыто правилами"), false, true, 0});
                }
                sink(kb::ReportLine{QStringLiteral("   ") + f.text, false, false, 0});
            } else {
                sink(kb::ReportLine{f.text, false, false, 0});
            }
        },
        progress, [&](const Finding &f) { undecided.push_back(f); });
    // Undecided groups are gathered during the run and written only after every finding, under
    // their own heading, each with its context.
    if (!undecided.empty()) {
        if (!kind.isEmpty())
            sink(kb::ReportLine{QString(), false, false, 0});
        sink(kb::ReportLine{QStringLiteral("Покрытие правилами не установлено"), true, false, 0});
        for (const Finding &f : undecided)
            sink(kb::ReportLine{QStringLiteral("   ") + f.context + QStringLiteral(": ") + f.text, false, false, 0});
    }
    // Only one closing line is written: a cancel note, a no-anomalies line with or without the
    // coverage remark, or the total of findings, which includes the lines about limited regions.
    if (outcome.cancelled) {
        sink(kb::ReportLine{kCutShort, false, false, 0});
    } else if (!outcome.found && !undecided.empty()) {
        sink(kb::ReportLine{QString(), false, false, 0});
        sink(kb::ReportLine{QStringLiteral("Аномалий не найдено, но покрытие правилами установлено не везде"), false,
                            false, 0});
    } else if (!outcome.found) {
        sink(kb::ReportLine{QStringLiteral("Аномалий не найдено"), false, false, 0});
    } else {
        sink(kb::ReportLine{QString(), false, false, 0});
        sink(kb::ReportLine{QStringLiteral("Всего замечаний: %1").arg(outcome.findings), true, false, 0});
    }
    return outcome;
}

// The same lines analysisTest writes, gathered with their bold, italic and colour flags; no
// progress callback is given, so the run cannot be cancelled.
kb::Report analysisReport(qint64 taskId)
{
    kb::Report report;
    analysisTest(taskId, [&](const kb::ReportLine &l) { report.add(l.text, l.bold, l.italic, l.color); });
    return report;
}

// Kind, objects and text, each through kb::tsvField and separated by tabs; the context of a region
// is not part of the line.
QString tsvLine(const Finding &finding)
{
    return kb::tsvField(finding.kind) + QLatin1Char('\t') + kb::tsvField(finding.objects) + QLatin1Char('\t') +
           kb::tsvField(finding.text);
}

}  // namespace verification
