#include "network/NetworkModel.h"

#include "engine/Expression.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace network {

namespace {

QString num(qint64 n) { return QString::number(n); }

qint64 wholeValue(const kb::Query &q, int column) { return kb::wholeNumber(q.value(column)); }

// A whole-number column of the row a statement stands on. Integers, the usual case, are
// taken as they are; anything else goes the careful way.
qint64 wholeAt(const QSqlQuery &q, int column)
{
    const QVariant v = q.value(column);
    return v.typeId() == QMetaType::LongLong ? v.toLongLong() : kb::wholeNumber(v);
}

// A table from ids to values, filled first and looked up after. The ids of a task's entities
// and rules mostly lie close together, and then the table is a plain array over their range:
// a hundred thousand rules are found without hashing. Ids are whole 64-bit keys; their range
// is measured unsigned, so that ids far apart never overflow it.
template <typename T>
class IdTable {
public:
    void reserve(size_t n) { pairs_.reserve(n); }
    // A later value for the same id wins.
    void insert(qint64 id, T value)
    {
        pairs_.emplace_back(id, std::move(value));
        built_ = false;
    }
    const T *find(qint64 id)
    {
        build();
        if (dense_) {
            if (id < low_)
                return nullptr;
            const quint64 at = quint64(id) - quint64(low_);
            return at < slots_.size() && slots_[size_t(at)] >= 0 ? &pairs_[size_t(slots_[size_t(at)])].second : nullptr;
        }
        const auto it = hash_.constFind(id);
        return it == hash_.constEnd() ? nullptr : &pairs_[size_t(*it)].second;
    }
    bool contains(qint64 id) { return find(id) != nullptr; }
    T value(qint64 id, T fallback = T())
    {
        const T *v = find(id);
        return v ? *v : fallback;
    }

private:
    void build()
    {
        if (built_)
            return;
        built_ = true;
        slots_.clear();
        hash_.clear();
        if (pairs_.empty()) {
            dense_ = true;
            return;
        }
        qint64 low = pairs_.front().first, high = low;
        for (const auto &p : pairs_) {
            low = std::min(low, p.first);
            high = std::max(high, p.first);
        }
        const quint64 span = quint64(high) - quint64(low);
        dense_ = span < quint64(pairs_.size()) * 4 + 1024;
        low_ = low;
        if (dense_) {
            slots_.assign(size_t(span + 1), -1);
            for (size_t i = 0; i < pairs_.size(); ++i)
                slots_[size_t(quint64(pairs_[i].first) - quint64(low))] = qint32(i);
        } else {
            hash_.reserve(qsizetype(pairs_.size()));
            for (size_t i = 0; i < pairs_.size(); ++i)
                hash_.insert(pairs_[i].first, qint32(i));
        }
    }

    std::vector<std::pair<qint64, T>> pairs_;
    bool built_ = false;
    bool dense_ = true;
    qint64 low_ = 0;
    std::vector<qint32> slots_;
    QHash<qint64, qint32> hash_;
};

// Runs a SELECT and hands every row to rowFn; on SQLite the statement moves forward only, so
// no row is kept after it has been handed over.
template <typename RowFn>
void forEachRow(const QString &sql, RowFn rowFn)
{
    QSqlQuery q = kb::selectOnce(kb::defaultDb(), sql);
    while (q.next())
        rowFn(q);
}

// Halves go away from zero. However far the zoom goes, a position stays within 2^24 pixels,
// which is beyond any surface and keeps the arithmetic of the drawing in range.
int roundPixel(double v)
{
    constexpr double limit = 1 << 24;
    return int(std::lround(std::clamp(v, -limit, limit)));
}

// The reference lines of a loaded network (LoadedNetwork::references). Expressions are the
// conclusions and conditions whose value is -1; only those holding a '[' are read, which few
// rows of any knowledge base do.
QList<DReb> readReferences(const LoadedNetwork &network, const QString &task)
{
    QList<DReb> lines;
    std::vector<std::pair<qint64, QString>> expressions;  // (rule, expression)
    auto collect = [&](const QSqlQuery &q) { expressions.emplace_back(wholeAt(q, 0), q.value(1).toString()); };
    // Both are found from the few rows with an expression (the task's column written
    // "+TASK_ID" keeps the database from walking every rule of the task instead).
    forEachRow(QStringLiteral("SELECT RULE_ID, ACTION FROM TRULE WHERE VALUE_ID=-1 AND +TASK_ID=") + task +
                   QStringLiteral(" AND ACTION LIKE '%[%'"),
               collect);
    forEachRow(QStringLiteral("SELECT C.RULE_ID, C.ACTION FROM TCONDITION C, TRULE R WHERE C.VALUE_ID=-1 AND "
                              "C.ACTION LIKE '%[%' AND R.RULE_ID=C.RULE_ID AND +R.TASK_ID=") + task,
               collect);
    if (expressions.empty())
        return lines;

    // The vertices by rule and by short name, numbered as the edges number them. A short name
    // is found as the engine finds it: as written, else without regard to letter case; of an
    // entity met twice, the vertex nearest the goal.
    const qsizetype count = network.vertices.size();
    QHash<qint64, int> ruleVertex;
    QHash<QString, int> entityVertex, entityVertexLower;
    for (qsizetype p = 0; p < count; ++p) {
        const DVer &v = network.vertices[p];
        const int nver = int(count - p);
        if (v.rule) {
            ruleVertex.insert(v.id, nver);
        } else if (!v.shortName.trimmed().isEmpty()) {
            entityVertex.insert(v.shortName.trimmed(), nver);
            entityVertexLower.insert(v.shortName.trimmed().toLower(), nver);
        }
    }
    auto key = [](int a, int b) { return (quint64(quint32(std::min(a, b))) << 32) | quint32(std::max(a, b)); };
    QSet<quint64> joined;
    for (const DReb &e : network.edges)
        joined.insert(key(e.from, e.to));
    for (const auto &[rule, text] : expressions) {
        const auto r = ruleVertex.constFind(rule);
        if (r == ruleVertex.constEnd())
            continue;
        for (const QString &name : engine::Expression::parse(text).references()) {
            int entity = entityVertex.value(name.trimmed(), 0);
            if (entity == 0)
                entity = entityVertexLower.value(name.trimmed().toLower(), 0);
            if (entity == 0 || joined.contains(key(entity, *r)))
                continue;
            joined.insert(key(entity, *r));
            lines.append({*r, entity, false});
        }
    }
    return lines;
}

}  // namespace

LoadedNetwork loadNetwork(qint64 taskId, qint64 goal, qint64 sitting, bool withSubtasks)
{
    static std::atomic<quint64> loadings{0};
    LoadedNetwork out;
    out.loading = ++loadings;
    out.marks = readSittingMarks(sitting);
    const QString task = num(taskId);
    {
        kb::Query q(QStringLiteral("select fact_id from tfact  where goal>0 and task_id=") + task);
        q.open();
        if (!q.eof())
            goal = wholeValue(q, 0);
    }
    out.goal = goal;
    const QString where = QStringLiteral(" WHERE TASK_ID=") + task + QStringLiteral(" AND GOAL_ID=") + num(goal);

    // The vertex number is left out: the rows come in its order and number the vertices 1, 2,
    // ... (the list's positions rest on it), and every field read costs time at 100,000 rules.
    // TERMIN is read as a number, which spares a string for each row.
    struct Row {
        qint64 obj;
        int vert, hor;
        qint64 rule;
        bool termin;
    };
    std::vector<Row> rows;
    forEachRow(QStringLiteral("SELECT OBJ_ID, VERT, HOR, RULE_ID, CASE WHEN TERMIN='T' THEN 1 ELSE 0 END "
                              "FROM TVER V WHERE  V.TASK_ID=") + task +
                   QStringLiteral(" AND GOAL_ID=") + num(goal) + QStringLiteral(" ORDER BY NVER"),
               [&](const QSqlQuery &q) {
                   rows.push_back({wholeAt(q, 0), int(wholeAt(q, 1)), int(wholeAt(q, 2)), wholeAt(q, 3), wholeAt(q, 4) == 1});
               });
    if (rows.empty())
        return out;

    // The short names of the network's entities and the subtasks of its rules: those of the
    // task's own entities and rules with one statement each, which is what a network holds;
    // anything else it names (rows left from before an entity or rule moved to another
    // task) is looked up by the vertices that name it. An entity or rule that is gone gives
    // an empty name or subtask 0.
    IdTable<QString> shortNames;
    shortNames.reserve(rows.size() / 4);
    forEachRow(QStringLiteral("SELECT FACT_ID, FACT_SHORT FROM TFACT WHERE TASK_ID=") + task,
               [&](const QSqlQuery &q) { shortNames.insert(wholeAt(q, 0), q.value(1).toString()); });
    IdTable<qint64> subtasks;
    out.subtasksRead = withSubtasks;
    if (withSubtasks) {
        // When the network's rule numbers lie close together (kb::sweepBetween), the rules
        // between them are read along the table, whichever task they belong to, instead of
        // looking up each of the task's rules from the task's index.
        qint64 firstRule = 0, lastRule = 0;
        qint64 ruleVertices = 0;
        for (const Row &r : rows)
            if (r.rule != 0) {
                firstRule = ruleVertices == 0 ? r.rule : std::min(firstRule, r.rule);
                lastRule = ruleVertices == 0 ? r.rule : std::max(lastRule, r.rule);
                ++ruleVertices;
            }
        subtasks.reserve(rows.size());
        forEachRow(kb::sweepBetween(firstRule, lastRule, ruleVertices)
                       ? QStringLiteral("SELECT RULE_ID, SUBTASK_ID FROM TRULE WHERE RULE_ID BETWEEN %1 AND %2")
                             .arg(firstRule)
                             .arg(lastRule)
                       : QStringLiteral("SELECT RULE_ID, SUBTASK_ID FROM TRULE WHERE TASK_ID=") + task,
                   [&](const QSqlQuery &q) { subtasks.insert(wholeAt(q, 0), wholeAt(q, 1)); });
    }
    bool strangeEntities = false, strangeRules = false;
    for (const Row &r : rows) {
        if (r.rule == 0)
            strangeEntities = strangeEntities || !shortNames.contains(r.obj);
        else
            strangeRules = strangeRules || (withSubtasks && !subtasks.contains(r.rule));
    }
    if (strangeEntities)
        forEachRow(QStringLiteral("SELECT F.FACT_ID, F.FACT_SHORT FROM TFACT F WHERE F.FACT_ID IN "
                                  "(SELECT OBJ_ID FROM TVER") + where + QStringLiteral(")"),
                   [&](const QSqlQuery &q) { shortNames.insert(wholeAt(q, 0), q.value(1).toString()); });
    if (strangeRules)
        forEachRow(QStringLiteral("SELECT R.RULE_ID, R.SUBTASK_ID FROM TRULE R WHERE R.RULE_ID IN "
                                  "(SELECT RULE_ID FROM TVER") + where + QStringLiteral(")"),
                   [&](const QSqlQuery &q) { subtasks.insert(wholeAt(q, 0), wholeAt(q, 1)); });

    // Walk from the last vertex to the first: the last vertex of a level carries the level's
    // vertex count in its place.
    const int deepest = rows.back().vert;
    int level = rows.back().vert;
    int count = rows.back().hor;
    out.vertices.reserve(qsizetype(rows.size()));
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        DVer v;
        v.yFraction = double(it->vert) / (deepest + 1);
        if (it->vert != level) {
            level = it->vert;
            count = it->hor;
        }
        v.xFraction = double(it->hor) / (count + 1);
        v.level = it->vert;
        v.place = it->hor;
        v.levelSize = count;
        if (it->rule != 0) {
            v.rule = true;
            v.id = it->rule;
            v.subtask = subtasks.value(it->rule, 0);
        } else {
            v.shortName = shortNames.value(it->obj);
            v.leaf = it->termin;
            v.id = it->obj;
            v.subtask = -1;
        }
        out.vertices.append(v);
    }

    // Two fields an edge instead of three: the starting vertex and whether the edge is a
    // conclusion (RESUME 1) travel as one number, 2 * VERFROM + 1 for a conclusion.
    out.edges.reserve(qsizetype(rows.size()) * 4);
    // A network's edges are written in the order they were found, so their row numbers (NREB)
    // rise along it and lie in one run (a rebuild that keeps the first ones appends the rest
    // only where no other task's rows lie between): the rows are read along the run, between
    // the task's first and last, instead of looking each one up from the task's index (the
    // task's column is therefore written "+TASK_ID", which keeps it out of the index's use;
    // the rows are the same).
    const QString taskRebs = QStringLiteral("(SELECT %1(NREB) FROM TREB WHERE TASK_ID=") + task + QStringLiteral(")");
    forEachRow(QStringLiteral("SELECT  VERFROM * 2 + CASE WHEN RESUME=1 THEN 1 ELSE 0 END, VERTO FROM TREB WHERE NREB BETWEEN ") +
                   taskRebs.arg(QStringLiteral("MIN")) + QStringLiteral(" AND ") + taskRebs.arg(QStringLiteral("MAX")) +
                   QStringLiteral(" AND +TASK_ID=") + task + QStringLiteral(" AND GOAL_ID=") + num(goal) +
                   QStringLiteral(" ORDER BY NREB"),
               [&](const QSqlQuery &q) {
                   const qint64 fromAndKind = wholeAt(q, 0);
                   out.edges.append({int(fromAndKind >> 1), int(wholeAt(q, 1)), (fromAndKind & 1) != 0});
               });
    out.edges.squeeze();
    out.references = readReferences(out, task);
    return out;
}

SittingMarks readSittingMarks(qint64 sitting)
{
    SittingMarks marks;
    {
        kb::Query q(QStringLiteral("SELECT D.RULE_ID , D.LRES FROM TDIALOG D WHERE (D.LRES=1 OR D.LOUT='T') AND  SITTING_ID=") +
                    num(sitting));
        q.open();
        for (; !q.eof(); q.next()) {
            marks.hasDialogRows = true;
            const qint64 rule = wholeValue(q, 0);
            if (!marks.lresOfRule.contains(rule))  // the first row of a rule decides
                marks.lresOfRule.insert(rule, int(wholeValue(q, 1)));
        }
    }
    kb::Query q(QStringLiteral("SELECT DISTINCT FACT_ID FROM TRFACT  WHERE SITTING_ID=") + num(sitting));
    q.open();
    for (; !q.eof(); q.next())
        marks.factsWithValue.insert(wholeValue(q, 0));
    return marks;
}

QList<DDec> placeVertices(const LoadedNetwork &network, int width, int height, const ViewState &view,
                          const SittingMarks &marks)
{
    QList<DDec> drawn;
    drawn.reserve(network.vertices.size());
    const bool ordered = view.ordered && network.orderedPlace.size() == network.vertices.size();
    for (qsizetype p = 0; p < network.vertices.size(); ++p) {
        const DVer &v = network.vertices[p];
        DDec d;
        const double xFraction = ordered ? double(network.orderedPlace[p]) / (v.levelSize + 1) : v.xFraction;
        if (view.vertical) {
            d.x = roundPixel(width * xFraction);
            d.y = roundPixel(height * v.yFraction);
        } else {
            d.x = roundPixel(width * v.yFraction * view.zoom);
            d.y = roundPixel(height * xFraction * view.zoom);
        }
        d.level = v.level;
        d.shortName = v.shortName;
        d.rule = v.rule;
        d.leaf = v.leaf;
        d.id = v.id;
        d.subtask = v.subtask;
        d.fired = v.rule && marks.fired(v.id);
        drawn.append(d);
    }
    return drawn;
}

QHash<qint64, QString> loadFullNames(qint64 taskId, qint64 goal)
{
    QHash<qint64, QString> names;
    kb::Query q(QStringLiteral("SELECT F.FACT_ID, F.FACT_NAME FROM TFACT F WHERE F.FACT_ID IN "
                               "(SELECT OBJ_ID FROM TVER WHERE TASK_ID=") +
                num(taskId) + QStringLiteral(" AND GOAL_ID=") + num(goal) + QStringLiteral(")"));
    q.open();
    for (; !q.eof(); q.next())
        names.insert(wholeValue(q, 0), q.value(1).toString());
    return names;
}

int findVertex(const LoadedNetwork &network, const QHash<qint64, QString> &fullNames, const QString &text)
{
    const QString wanted = text.simplified();
    if (wanted.isEmpty())
        return -1;
    const auto &v = network.vertices;
    // The entity whose full name, else whose short name, matches: the goal is last in the list,
    // so the first match from the goal's end is the vertex nearest the goal, should a name
    // occur twice.
    auto entityWhere = [&](auto matches) -> int {
        for (qsizetype p = v.size() - 1; p >= 0; --p)
            if (!v[p].rule && matches(fullNames.value(v[p].id)))
                return int(p);
        for (qsizetype p = v.size() - 1; p >= 0; --p)
            if (!v[p].rule && matches(v[p].shortName))
                return int(p);
        return -1;
    };
    if (const int p = entityWhere([&](const QString &name) {
            return name.simplified().compare(wanted, Qt::CaseInsensitive) == 0;
        });
        p >= 0)
        return p;
    bool isNumber = false;
    const qint64 number = wanted.toLongLong(&isNumber);
    if (isNumber)
        for (qsizetype p = v.size() - 1; p >= 0; --p)
            if (v[p].rule && v[p].id == number)
                return int(p);
    // No whole name: a part of one will do, as the list of names offered while typing shows
    // every name that holds what was typed.
    return entityWhere([&](const QString &name) { return name.simplified().contains(wanted, Qt::CaseInsensitive); });
}

}  // namespace network
