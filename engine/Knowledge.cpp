#include "engine/Knowledge.h"

#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>

namespace engine {

namespace {

// Integers, the usual case, are taken as they are; anything else goes the careful way.
int intOf(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong ? int(v.toLongLong()) : int(kb::wholeNumber(v));
}

// A forward-only statement with numbers bound as :P0, :P1 ...; fields are read by position,
// which keeps reading ten thousand rules quick.
QSqlQuery select(QSqlDatabase db, const QString &sql, std::initializer_list<qint64> numbers)
{
    QSqlQuery q(db);
    kb::readOnce(q, db);
    if (!kb::prepareSql(q, db, sql))
        throw kb::DbError(kb::errorText(q.lastError(), db));
    int n = 0;
    for (const qint64 number : numbers)
        q.bindValue(QStringLiteral(":P%1").arg(n++), number);
    if (!q.exec())
        throw kb::DbError(kb::errorText(q.lastError(), db));
    return q;
}

// The same with the task number as :P0.
QSqlQuery select(QSqlDatabase db, const QString &sql, int taskId) { return select(db, sql, {qint64(taskId)}); }

// Whether a statement finds a row.
bool exists(QSqlDatabase db, const QString &sql, std::initializer_list<qint64> numbers)
{
    return select(db, sql, numbers).next();
}

// A condition from a row of FACT_ID, VALUE_ID, NOTEQUAL and, when the statement has it, the
// expression, from column `first` on. A numeric condition (VALUE_ID -1) read without its
// expression sets `missing`.
Condition readCondition(const QSqlQuery &q, int first, bool withExpression, bool &missing)
{
    Condition c;
    c.factId = intOf(q.value(first));
    c.valueId = intOf(q.value(first + 1));
    c.relation = intOf(q.value(first + 2));
    if (c.valueId == -1) {
        if (withExpression)
            c.expression = Expression::parse(q.value(first + 3).toString());
        else
            missing = true;
    }
    return c;
}

// Hands the conditions of owners (rules or metarules, in ascending id) to them: the rows come
// grouped by owner id in ascending order, and each owner's in COND_ID order; those of an id
// that is not among the owners are left out. Each owner's list is made once at its size.
// Returns false when a numeric condition came without its expression (the statement had
// none): the conditions must then be read again with it.
template <typename Owner>
bool distributeConditions(QSqlQuery &q, std::vector<Owner> &owners, bool withExpression = true)
{
    bool missing = false;
    std::vector<Condition> gathered;
    size_t at = 0;
    int current = 0;
    bool holding = false;
    auto flush = [&] {
        if (holding)
            owners[at].conditions.assign(std::make_move_iterator(gathered.begin()),
                                         std::make_move_iterator(gathered.end()));
        gathered.clear();
        holding = false;
    };
    while (q.next()) {
        const int owner = intOf(q.value(0));
        if (!holding || owner != current) {
            flush();
            current = owner;
            while (at < owners.size() && owners[at].id < owner)
                ++at;
            holding = at < owners.size() && owners[at].id == owner;
        }
        if (holding)
            gathered.push_back(readCondition(q, 1, withExpression, missing));
    }
    flush();
    return !missing;
}

}  // namespace

int certaintyOf(const QVariant &v)
{
    // The whole value is clamped, not a 32-bit cut of it: 10^12 is 100, never 0.
    return int(std::clamp<qint64>(kb::wholeNumber(v), 0, 100));
}

Knowledge Knowledge::load(QSqlDatabase db, int taskId)
{
    Knowledge k;
    k.taskId = taskId;
    {
        QSqlQuery q = select(db, QStringLiteral("SELECT TASK_NAME, TRUSTLIMIT FROM TTASK WHERE TASK_ID=:P0"), taskId);
        if (q.next()) {
            k.taskName = q.value(0).toString();
            k.trustLimit = intOf(q.value(1));
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral(
            "SELECT FACT_ID, FACT_NAME, FACT_SHORT, FACT_QUESTION, TYPE, MULTY, NORMAL, NON_DET, GOAL "
            "FROM TFACT WHERE TASK_ID=:P0 ORDER BY FACT_ID"), taskId);
        while (q.next()) {
            Fact f;
            f.id = intOf(q.value(0));
            f.name = q.value(1).toString();
            f.shortName = q.value(2).toString().trimmed();
            f.question = q.value(3).toString();
            // Anything but "C" is asked and reasoned about as a number, as the dialogue does.
            f.numeric = q.value(4).toString().trimmed() != QStringLiteral("C");
            f.multi = intOf(q.value(5)) != 0;
            f.normal = intOf(q.value(6)) != 0;
            f.nonDet = intOf(q.value(7)) != 0;
            f.goal = intOf(q.value(8)) > 0;
            k.facts.push_back(f);
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral(
            "SELECT V.VALUE_ID, V.FACT_ID, V.VALUE_MEAN FROM TVALUE V, TFACT F "
            "WHERE F.FACT_ID=V.FACT_ID AND F.TASK_ID=:P0"), taskId);
        while (q.next())
            k.values.push_back({intOf(q.value(0)), intOf(q.value(1)), q.value(2).toString()});
        // Sorted here: the database would sort whole rows, names and all, in a temporary table.
        // They mostly come in it already: values are entered entity by entity.
        auto byId = [](const Value &a, const Value &b) { return a.id < b.id; };
        if (!std::is_sorted(k.values.begin(), k.values.end(), byId))
            std::sort(k.values.begin(), k.values.end(), byId);
    }
    {
        QSqlQuery q = select(db, QStringLiteral(
            "SELECT SUBTASK_ID, SUBTASK_NAME, TURN FROM TSUBTASK WHERE TASK_ID=:P0 "
            "ORDER BY TURN, SUBTASK_ID"), taskId);
        while (q.next())
            k.subtasks.push_back({intOf(q.value(0)), q.value(1).toString(), intOf(q.value(2))});
    }
    // The columns of rules and conditions are read from an index of their own (see the
    // schema); an expression's text, which that index leaves out, is fetched by key only for
    // the rows that have one.
    // The expression column is asked for only when some rule has an expression: most tasks
    // have none, and every column costs its time on each of a hundred thousand rows. A rule
    // with an expression that turns up anyway (written meanwhile) has the rules read again.
    for (bool expressions = exists(db, QStringLiteral("SELECT 1 FROM TRULE WHERE VALUE_ID=-1 AND +TASK_ID=:P0 LIMIT 1"),
                                   {taskId});;
         expressions = true) {
        QSqlQuery q = select(db, QStringLiteral("SELECT RULE_ID, FACT_ID, VALUE_ID, TRUST, SUBTASK_ID") +
                                     (expressions ? QStringLiteral(", CASE WHEN VALUE_ID=-1 THEN (SELECT E.ACTION FROM "
                                                                   "TRULE E WHERE E.RULE_ID=R.RULE_ID) END")
                                                  : QString()) +
                                     QStringLiteral(" FROM TRULE R WHERE TASK_ID=:P0 ORDER BY RULE_ID"),
                             taskId);
        bool missing = false;
        while (q.next()) {
            Rule r;
            r.id = intOf(q.value(0));
            r.factId = intOf(q.value(1));
            r.valueId = intOf(q.value(2));
            r.trust = certaintyOf(q.value(3));
            r.subtaskId = intOf(q.value(4));
            if (r.valueId == -1) {
                if (!expressions) {
                    missing = true;
                    break;
                }
                r.expression = Expression::parse(q.value(5).toString());
            }
            k.rules.push_back(std::move(r));
        }
        if (!missing)
            break;
        k.rules.clear();
    }
    // Conditions are evaluated in COND_ID order; they come in it, rule by rule (the order in
    // which the database walks the rules and then each rule's conditions, so it sorts nothing).
    // When the task's rule numbers lie close together (kb::sweepBetween), the conditions are
    // read along the rule index between them in one sweep, instead of looking up each rule's
    // conditions on their own; those of another task's rules in between are left out as they
    // come.
    // In that sweep the expression column, as the rules', is asked for only when a condition
    // in it has one.
    if (!k.rules.empty()) {
        const qint64 first = k.rules.front().id, last = k.rules.back().id;
        const QString columns = QStringLiteral("SELECT C.RULE_ID, C.FACT_ID, C.VALUE_ID, C.NOTEQUAL");
        const QString expression = QStringLiteral(
            ", CASE WHEN C.VALUE_ID=-1 THEN (SELECT E.ACTION FROM TCONDITION E WHERE E.COND_ID=C.COND_ID) END");
        if (kb::sweepBetween(first, last, qint64(k.rules.size()))) {
            for (bool expressions = exists(db, QStringLiteral("SELECT 1 FROM TCONDITION WHERE VALUE_ID=-1 AND "
                                                              "+RULE_ID BETWEEN :P0 AND :P1 LIMIT 1"),
                                           {first, last});;
                 expressions = true) {
                QSqlQuery q = select(db, columns + (expressions ? expression : QString()) +
                                             QStringLiteral(" FROM TCONDITION C WHERE C.RULE_ID BETWEEN :P0 AND :P1 "
                                                            "ORDER BY C.RULE_ID, C.COND_ID"),
                                     {first, last});
                if (distributeConditions(q, k.rules, expressions))
                    break;
                for (Rule &r : k.rules)
                    r.conditions.clear();
            }
        } else {
            QSqlQuery q = select(db, columns + expression +
                                         QStringLiteral(" FROM TRULE R, TCONDITION C WHERE R.TASK_ID=:P0 AND "
                                                        "C.RULE_ID=R.RULE_ID ORDER BY R.RULE_ID, C.COND_ID"),
                                 taskId);
            distributeConditions(q, k.rules);
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral(
            "SELECT META_ID, OLDSUBTASK_ID, SUBTASK_ID FROM TMETA WHERE TASK_ID=:P0 ORDER BY META_ID"),
            taskId);
        while (q.next()) {
            Metarule m;
            m.id = intOf(q.value(0));
            m.fromSubtask = intOf(q.value(1));
            m.toSubtask = intOf(q.value(2));
            k.metarules.push_back(std::move(m));
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral(
            "SELECT META_ID, FACT_ID, VALUE_ID, NOTEQUAL, "
            "CASE WHEN VALUE_ID=-1 THEN ACTION END FROM TCONDITION "
            "WHERE RULE_ID=-1 AND META_ID IN (SELECT META_ID FROM TMETA WHERE TASK_ID=:P0) "
            "ORDER BY META_ID, COND_ID"), taskId);
        distributeConditions(q, k.metarules);
    }
    k.index();
    return k;
}

void Knowledge::index()
{
    factIndex_.reserve(qsizetype(facts.size()));
    byShort_.reserve(qsizetype(facts.size()));
    byShortLower_.reserve(qsizetype(facts.size()));
    valueIndex_.reserve(qsizetype(values.size()));
    for (int i = 0; i < int(facts.size()); ++i) {
        factIndex_.insert(facts[i].id, i);
        byShort_[facts[i].shortName].push_back(i);
        byShortLower_[facts[i].shortName.toLower()].push_back(i);
    }
    for (int i = 0; i < int(values.size()); ++i)
        valueIndex_.insert(values[i].id, i);
    // A task without subtasks still has a consultation: its rules form one subtask.
    if (subtasks.empty() && !rules.empty()) {
        implicitSubtask = true;
        subtasks.push_back({0, QString(), 0});
        for (Rule &r : rules)
            r.subtaskId = 0;
    }
    for (int i = 0; i < int(subtasks.size()); ++i)
        subtaskIndex_.insert(subtasks[i].id, i);

    for (int i = 0; i < int(rules.size()); ++i) {
        Rule &r = rules[i];
        concludedByTask_.insert(r.factId, true);
        // A rule that looks at its own entity is tried after the others of that entity, so
        // that it sees what they concluded.
        const Fact *own = fact(r.factId);
        auto names = [&](const Expression &e) {
            if (!own)
                return false;
            // Walked as a constant list: a temporary one would be copied (or, empty, made)
            // for the walk, for each of a million conditions.
            const QStringList references = e.references();
            for (const QString &ref : references) {
                QString reason;
                if (factByShortName(ref, &reason) == own)
                    return true;
            }
            return false;
        };
        r.selfReferencing = names(r.expression);
        for (const Condition &c : r.conditions)
            if (c.factId == r.factId || names(c.expression))
                r.selfReferencing = true;
        if (subtaskIndex_.contains(r.subtaskId)) {
            std::vector<int> &list = rulesFor_[(qint64(r.subtaskId) << 32) | quint32(r.factId)];
            list.push_back(i);
            // Duplicates go once all are in: searching the list for each rule would cost the
            // square of a subtask's rules.
            concludedIn_[r.subtaskId].push_back(r.factId);
        }
    }
    for (auto &list : rulesFor_)
        std::stable_partition(list.begin(), list.end(),
                              [this](int i) { return !rules[i].selfReferencing; });
    for (auto &list : concludedIn_) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    for (int i = 0; i < int(metarules.size()); ++i)
        metaFrom_[metarules[i].fromSubtask].push_back(i);
}

const Fact *Knowledge::fact(int id) const
{
    const auto it = factIndex_.constFind(id);
    return it == factIndex_.constEnd() ? nullptr : &facts[*it];
}

const Value *Knowledge::value(int id) const
{
    const auto it = valueIndex_.constFind(id);
    return it == valueIndex_.constEnd() ? nullptr : &values[*it];
}

const Subtask *Knowledge::subtask(int id) const
{
    const int i = subtaskIndex(id);
    return i < 0 ? nullptr : &subtasks[i];
}

int Knowledge::subtaskIndex(int id) const { return subtaskIndex_.value(id, -1); }

const Fact *Knowledge::factByShortName(const QString &shortName, QString *reason) const
{
    const QString name = shortName.trimmed();
    QString fault;
    auto find = [&](Qt::CaseSensitivity cs) -> const Fact * {
        const Fact *numeric = nullptr;
        const Fact *any = nullptr;
        int numericCount = 0;
        const auto &byName = cs == Qt::CaseSensitive ? byShort_ : byShortLower_;
        const auto it = byName.constFind(cs == Qt::CaseSensitive ? name : name.toLower());
        if (it == byName.constEnd())
            return nullptr;
        for (const int i : *it) {
            const Fact &f = facts[i];
            if (!any)
                any = &f;
            if (f.numeric) {
                if (!numeric)
                    numeric = &f;
                ++numericCount;
            }
        }
        if (numericCount > 1) {
            fault = QStringLiteral("ссылка [%1] неоднозначна: это краткое имя у нескольких "
                                   "числовых сущностей задачи")
                        .arg(name);
            return nullptr;
        }
        return numeric ? numeric : any;
    };
    const Fact *f = find(Qt::CaseSensitive);
    if (!f && fault.isEmpty())
        f = find(Qt::CaseInsensitive);
    if (!f && fault.isEmpty())
        fault = QStringLiteral("ссылка [%1]: в задаче нет сущности с таким кратким именем").arg(name);
    if (!f && reason)
        *reason = fault;
    return f;
}

const std::vector<int> &Knowledge::rulesFor(int subtaskId, int factId) const
{
    static const std::vector<int> none;
    const auto it = rulesFor_.constFind((qint64(subtaskId) << 32) | quint32(factId));
    return it == rulesFor_.constEnd() ? none : *it;
}

const std::vector<int> &Knowledge::concludedIn(int subtaskId) const
{
    static const std::vector<int> none;
    const auto it = concludedIn_.constFind(subtaskId);
    return it == concludedIn_.constEnd() ? none : *it;
}

const std::vector<int> &Knowledge::metarulesFrom(int subtaskId) const
{
    static const std::vector<int> none;
    const auto it = metaFrom_.constFind(subtaskId);
    return it == metaFrom_.constEnd() ? none : *it;
}

}  // namespace engine
