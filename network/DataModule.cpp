#include "network/DataModule.h"

#include "kb/BatchInsert.h"
#include "kb/Dialect.h"
#include "kb/Sql.h"

#include "kb/Schema.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace {

QString num(qint64 n) { return QString::number(n); }

// The knowledge stamp (kb::createKnowledgeStamp), made where the knowledge base has none yet,
// as the engine makes it; nothing when it cannot be read.
std::optional<qint64> knowledgeStamp(QSqlDatabase db)
{
    const QString table = QStringLiteral("TKnowledgeStamp");
    if (!db.tables().contains(table, Qt::CaseInsensitive))
        kb::createKnowledgeStamp(db);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT STAMP FROM TKnowledgeStamp WHERE ID=1")) || !q.next())
        return std::nullopt;
    return kb::wholeNumber(q.value(0));
}

// A whole-number column, also when the value was stored as a floating-point number.
qint64 wholeAt(const QSqlQuery &q, int column) { return kb::wholeNumber(q.value(column)); }

// Runs a SELECT read whole by the caller; the statement is finished before it returns, so no
// read is left pending when the transaction ends.
template <typename RowFn>
void forEachRow(QSqlDatabase db, const QString &sql, RowFn rowFn)
{
    QSqlQuery q = kb::selectOnce(db, sql);
    while (q.next())
        rowFn(q);
    q.finish();
}

// How a table's stored rows of a task begin as the new network does. The statement gives
// GOAL_ID in its first column and the key the rows are ordered by in its second; the goal's
// rows are compared, in that order, with the new rows until the first that differs.
struct Lead {
    qsizetype stored = 0;     // rows of the goal
    qsizetype kept = 0;       // leading rows equal to the new ones
    qint64 firstKey = 0;      // keys of the first and the last kept row
    qint64 lastKey = 0;
    bool differs = false;     // a row of the goal differs from the new one at its place
    qint64 differentKey = 0;  // the key of the first that differs, 0 when it has none
    bool otherGoals = false;  // rows of the task for another goal
    qsizetype all = 0;        // rows of the task, every goal's
};

template <typename Matches>
Lead leadingRows(QSqlDatabase db, const QString &sql, qint64 goalId, qsizetype newRows, Matches matches)
{
    Lead lead;
    forEachRow(db, sql, [&](const QSqlQuery &q) {
        ++lead.all;
        if (q.isNull(0) || wholeAt(q, 0) != goalId) {
            lead.otherGoals = true;
            return;
        }
        ++lead.stored;
        if (lead.differs)
            return;
        const qint64 key = q.isNull(1) ? 0 : kb::wholeNumber(q.value(1));
        if (lead.kept < newRows && !q.isNull(1) && matches(q, lead.kept)) {
            if (lead.kept++ == 0)
                lead.firstKey = key;
            lead.lastKey = key;
            return;
        }
        lead.differs = true;
        lead.differentKey = key;
    });
    return lead;
}

// Pairs (key, item) grouped by key: the distinct items of each key in ascending order.
class Groups {
public:
    explicit Groups(std::vector<std::pair<qint64, qint64>> pairs)
    {
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        items_.reserve(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (i == 0 || pairs[i].first != pairs[i - 1].first)
                range_.insert(pairs[i].first, {int(i), int(i)});
            ++range_[pairs[i].first].second;
            items_.push_back(pairs[i].second);
        }
    }
    // The items of a key (none for an unknown key).
    std::span<const qint64> of(qint64 key) const
    {
        const auto it = range_.constFind(key);
        if (it == range_.constEnd())
            return {};
        return {items_.data() + it->first, size_t(it->second - it->first)};
    }

private:
    std::vector<qint64> items_;
    QHash<qint64, std::pair<int, int>> range_;  // [first, end) in items_
};

}  // namespace

TDataModule1 &TDataModule1::instance()
{
    static TDataModule1 module;
    return module;
}

qint64 TDataModule1::GoalOfTask(qint64 taskId)
{
    return kb::scalarInteger(QStringLiteral("SELECT FACT_ID FROM TFACT WHERE GOAL>0 AND TASK_ID=") + num(taskId));
}

void TDataModule1::FreshGraph(qint64 taskId, const Progress &progress)
{
    build(taskId, GoalOfTask(taskId), true, progress);
}

void TDataModule1::Petri(qint64 taskId, qint64 goalId) { build(taskId, goalId, false, {}); }

QString TDataModule1::knowledgeBase(const QSqlDatabase &db)
{
    return db.driverName() + u'|' + db.hostName() + u'|' + QString::number(db.port()) + u'|' + db.databaseName();
}

bool TDataModule1::FreshGraphUnlessBuiltSince(qint64 taskId, qint64 since, const Progress &progress)
{
    if (built_.build > since && built_.taskId == taskId) {
        QSqlDatabase db = kb::defaultDb();
        const std::optional<qint64> stamp = knowledgeStamp(db);
        if (stamp && *stamp == built_.stamp && built_.database == knowledgeBase(db))
            return false;
    }
    FreshGraph(taskId, progress);
    return true;
}

bool TDataModule1::HasNetwork(qint64 taskId, qint64 goalId)
{
    return kb::scalarInteger(QStringLiteral("SELECT 1 FROM TVER WHERE TASK_ID=") + num(taskId) +
                             QStringLiteral(" AND GOAL_ID=") + num(goalId) + QStringLiteral(" LIMIT 1")) != 0;
}

bool TDataModule1::BuildIfMissing(qint64 taskId, qint64 goalId, const Progress &progress)
{
    // A network exists when it has vertex rows: a goal that no rule concludes has a vertex
    // but no edge, and deciding by edges would append its vertex again on every check.
    if (HasNetwork(taskId, goalId))
        return false;
    build(taskId, goalId, true, progress);
    return true;
}

void TDataModule1::build(qint64 taskId, qint64 goalId, bool clear, const Progress &progress)
{
    QSqlDatabase db = kb::defaultDb();
    // Read before the network is computed: a change made meanwhile (by someone else) moves the
    // stamp past the one kept, so the network counts as older than it may be, never as newer.
    const std::optional<qint64> stamp = clear ? knowledgeStamp(db) : std::nullopt;
    built_ = {};
    kb::Transaction tx(db);
    // Two people rebuilding one task's network at once: the second waits for the first and
    // then replaces its rows, so one network remains.
    kb::lockForWriting(db, {QStringLiteral("TVer"), QStringLiteral("TReb")});
    const NetworkRows rows = computeNetwork(taskId, goalId, db);
    // Most rebuilds follow an edit that leaves the network as it was, or changes it from
    // some vertex on (vertex numbers follow the order of discovery, so everything after the
    // first difference moves): the rows stored already from the start of the network are
    // kept, and only the rest is deleted and written.
    const StoredPrefix kept = clear ? storedPrefix(taskId, goalId, rows, db) : StoredPrefix{};
    const qsizetype total = rows.vertices.size() - kept.vertices + rows.edges.size() - kept.edges;
    if (progress)
        progress(0, total);
    // A large write goes without the indexes of the two tables, which are made anew
    // afterwards: building an index from the finished table sorts once, where keeping it row
    // by row costs a search per row and index, and most of a rebuild's time. The old rows go
    // first, with the indexes already gone. Inside the transaction, so a failure puts
    // everything back, indexes included. A small write keeps the indexes: remaking them
    // would cost as much as the other tasks' rows. On a server, remaking an index reads the
    // whole table, so the indexes are remade only when the network is at least as large as
    // the rest of the table; dropping them also holds off other users' reading of the two
    // tables until the rebuild ends, where otherwise they read the previous network.
    constexpr qsizetype kBulkRows = 20000;
    bool bulk = total >= kBulkRows;
    if (bulk && kb::isPostgres(db)) {
        // The table's rows, counted from the span of the row numbers (gaps count as rows,
        // which errs towards keeping the indexes).
        const qint64 tableEdges = kb::scalarInteger(QStringLiteral("SELECT MAX(NREB) - MIN(NREB) + 1 FROM TREB"), db);
        bulk = rows.edges.size() >= tableEdges - kept.taskEdges;
    }
    QList<kb::IndexDefinition> indexes;
    if (bulk) {
        indexes = kb::indexesOf(QStringLiteral("TVer")) + kb::indexesOf(QStringLiteral("TReb"));
        for (const kb::IndexDefinition &index : indexes)
            kb::execSql(db, QStringLiteral("DROP INDEX IF EXISTS ") + index.name);
    }
    if (clear)
        clearTask(taskId, goalId, kept, db);
    writeNetwork(taskId, goalId, rows, kept, db, progress);
    for (const kb::IndexDefinition &index : indexes)
        kb::execSql(db, index.create);
    tx.commit();
    ++builds_;
    // A network appended to others (Petri) is not the task's whole network.
    if (stamp)
        built_ = {builds_, knowledgeBase(db), taskId, *stamp};
    if (progress)
        progress(total, total);
}

TDataModule1::StoredPrefix TDataModule1::storedPrefix(qint64 taskId, qint64 goalId, const NetworkRows &rows, QSqlDatabase db)
{
    StoredPrefix kept;
    const QString task = num(taskId);
    auto same = [](const QSqlQuery &q, int column, qint64 value) {
        return !q.isNull(column) && kb::wholeNumber(q.value(column)) == value;
    };

    // The goal's vertices in number order: the i-th must be vertex i + 1, as the new one is.
    const Lead vertices = leadingRows(
        db,
        QStringLiteral("SELECT GOAL_ID, NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN FROM TVER WHERE TASK_ID=") + task +
            QStringLiteral(" ORDER BY GOAL_ID, NVER"),
        goalId, rows.vertices.size(), [&](const QSqlQuery &q, qsizetype i) {
            const TverRow &v = rows.vertices[i];
            return same(q, 1, v.nver) && same(q, 2, v.objId) && same(q, 3, v.vert) && same(q, 4, v.hor) &&
                   same(q, 5, v.ruleId) && q.value(6).toString() == (v.termin ? QLatin1String("T") : QLatin1String("F"));
        });
    kept.vertices = vertices.kept;
    // The rows after the kept ones are deleted by their number, so a number the kept ones
    // repeat (a vertex stored twice) means nothing can be kept.
    if (vertices.differs && vertices.differentKey <= kept.vertices)
        kept.vertices = 0;
    kept.staleVertices = vertices.stored > kept.vertices;
    kept.otherGoalVertices = vertices.otherGoals;

    // The goal's edges in the order of their row numbers, which is the order they were found in.
    const Lead edges = leadingRows(
        db,
        QStringLiteral("SELECT GOAL_ID, NREB, VERFROM, VERTO, RESUME FROM TREB WHERE TASK_ID=") + task +
            QStringLiteral(" ORDER BY NREB"),
        goalId, rows.edges.size(), [&](const QSqlQuery &q, qsizetype i) {
            const TrebRow &e = rows.edges[i];
            return same(q, 2, e.verFrom) && same(q, 3, e.verTo) && same(q, 4, e.resume ? 1 : 0);
        });
    kept.edges = edges.kept;
    kept.lastEdge = edges.lastKey;
    // The drawing reads a network's edges along their run of row numbers, so the run stays
    // whole: new edges go after every row there is, and when another task's rows lie after
    // the first kept edge, appending would split the run, and every edge is written anew.
    if (kept.edges > 0 &&
        kb::scalarInteger(QStringLiteral("SELECT 1 FROM TREB WHERE NREB>=") + num(edges.firstKey) +
                              QStringLiteral(" AND (TASK_ID<>") + task + QStringLiteral(" OR TASK_ID IS NULL) LIMIT 1"),
                          db) != 0)
        kept.edges = 0;
    kept.staleEdges = edges.stored > kept.edges;
    kept.otherGoalEdges = edges.otherGoals;
    kept.taskEdges = edges.all;
    return kept;
}

qint64 TDataModule1::SubtaskOfRule(qint64 ruleId)
{
    return kb::scalarInteger(QStringLiteral("Select Subtask_id from TRule where rule_id=") + num(ruleId));
}

QString TDataModule1::NameObj(qint64 factId, bool fullName)
{
    kb::Query q(QStringLiteral("SELECT FACT_NAME, FACT_SHORT FROM TFACT WHERE FACT_ID=") + num(factId));
    q.open();
    if (q.eof())
        return {};
    return q.value(fullName ? 0 : 1).toString();
}

void TDataModule1::clearTask(qint64 taskId, qint64 goalId, const StoredPrefix &kept, QSqlDatabase db)
{
    // Every other goal's rows of the task go: a goal that is no longer the goal leaves
    // nothing behind. Of the goal's own rows, those after the kept ones go. A table with
    // nothing to delete is not asked to look.
    const QString task = num(taskId), goal = num(goalId);
    const QString otherGoal = QStringLiteral(" AND (GOAL_ID<>") + goal + QStringLiteral(" OR GOAL_ID IS NULL)");
    const QString ofGoal = QStringLiteral(" AND GOAL_ID=") + goal;
    auto clear = [&](const QString &table, qsizetype keptRows, bool stale, bool otherGoals, const QString &after) {
        const QString del = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE TASK_ID=") + task;
        if (keptRows == 0) {
            if (stale || otherGoals)
                kb::execSql(db, del);
            return;
        }
        if (otherGoals)
            kb::execSql(db, del + otherGoal);
        if (stale)
            kb::execSql(db, del + ofGoal + after);
    };
    clear(QStringLiteral("TVER"), kept.vertices, kept.staleVertices, kept.otherGoalVertices,
          QStringLiteral(" AND (NVER>") + num(kept.vertices) + QStringLiteral(" OR NVER IS NULL)"));
    clear(QStringLiteral("TREB"), kept.edges, kept.staleEdges, kept.otherGoalEdges,
          QStringLiteral(" AND NREB>") + num(kept.lastEdge));
}

NetworkRows TDataModule1::computeNetwork(qint64 taskId, qint64 goalId, QSqlDatabase db)
{
    const QString task = num(taskId);

    // The three lists the traversal walks, each read with one statement and put in ascending
    // identifiers here: the rules of the task by the entity they conclude, the distinct
    // condition entities of each rule of the task, and the entities of the task.
    std::vector<std::pair<qint64, qint64>> factRules;  // (concluded entity, rule)
    forEachRow(db, QStringLiteral("select r.rule_id, r.fact_id from trule r where r.task_id=") + task,
               [&](const QSqlQuery &q) {
                   if (!q.isNull(1))  // a rule that concludes nothing is reached from nowhere
                       factRules.emplace_back(wholeAt(q, 1), wholeAt(q, 0));
               });
    const Groups rulesOfFact(std::move(factRules));

    std::vector<std::pair<qint64, qint64>> ruleFacts;  // (rule, condition entity)
    forEachRow(db,
               QStringLiteral("select c.rule_id, c.fact_id from tcondition c where c.rule_id in "
                              "(select r.rule_id from trule r where r.task_id=") +
                   task + QStringLiteral(") and c.fact_id is not null"),
               [&](const QSqlQuery &q) { ruleFacts.emplace_back(wholeAt(q, 0), wholeAt(q, 1)); });
    const Groups conditionFacts(std::move(ruleFacts));

    std::vector<qint64> taskFacts;
    forEachRow(db, QStringLiteral("select f.fact_id from tfact f where f.task_id=") + task,
               [&](const QSqlQuery &q) { taskFacts.push_back(wholeAt(q, 0)); });
    std::sort(taskFacts.begin(), taskFacts.end());

    NetworkRows out;
    QList<TverRow> &ver = out.vertices;
    // The first vertex that carries each object identifier (rule vertices carry 0), which is
    // the vertex an edge to an already known entity goes to.
    QHash<qint64, int> vertexOfObject;
    auto addVertex = [&](qint64 objId, int level, int place, qint64 ruleId) {
        const int nver = int(ver.size()) + 1;
        ver.append(TverRow{nver, objId, level, place, ruleId, false});
        if (!vertexOfObject.contains(objId))
            vertexOfObject.insert(objId, nver);
        return nver;
    };

    addVertex(goalId, 1, 1, 0);
    int currentLevel = 1;  // the level whose children are being numbered
    int place = 0;         // place counter of the children's level
    int lastLevel = 1;     // level of the last vertex read
    // The vertex list is the queue: it grows while it is walked.
    for (int k = 1; k <= ver.size(); ++k) {
        const TverRow v = ver[k - 1];
        lastLevel = v.vert;
        if (v.vert > currentLevel) {
            place = 0;
            currentLevel = v.vert;
        }
        if (v.ruleId != 0) {
            for (qint64 f : conditionFacts.of(v.ruleId)) {
                const auto known = vertexOfObject.constFind(f);
                if (known != vertexOfObject.constEnd()) {
                    // Already in the network, at any level: only an edge. This ends cycles.
                    out.edges.append(TrebRow{k, *known, false});
                } else {
                    const int n = addVertex(f, v.vert + 1, ++place, 0);
                    out.edges.append(TrebRow{k, n, false});
                }
            }
        } else {
            const auto rules = rulesOfFact.of(v.objId);
            if (rules.empty()) {
                ver[k - 1].termin = true;  // a leaf: its value has to be asked
            } else {
                for (qint64 q : rules) {
                    const int n = addVertex(0, v.vert + 1, ++place, q);
                    out.edges.append(TrebRow{k, n, true});
                }
            }
        }
    }

    // Entities of the task that the traversal did not reach go on a level of their own below
    // the deepest one, without edges and never marked as leaves.
    for (qint64 f : taskFacts)
        if (!vertexOfObject.contains(f))
            addVertex(f, lastLevel + 1, ++place, 0);
    return out;
}

void TDataModule1::writeNetwork(qint64 taskId, qint64 goalId, const NetworkRows &rows, const StoredPrefix &kept,
                                QSqlDatabase db, const Progress &progress)
{
    const qsizetype total = rows.vertices.size() - kept.vertices + rows.edges.size() - kept.edges;
    qsizetype done = 0;
    constexpr qsizetype kProgressStep = 8192;
    auto wrote = [&] {
        if (progress && ++done % kProgressStep == 0)
            progress(done, total);
    };
    // The task and the goal are the same in every row: they are written into the statement.
    const QString task = num(taskId), goal = num(goalId);
    {
        kb::BatchInsert vertex(db, QStringLiteral("insert into tver (nver, obj_id, vert, hor, task_id, rule_id, termin, goal_id) values "),
                           QStringLiteral(":P0, :P1, :P2, :P3, ") + task + QStringLiteral(", :P4, :P5, ") + goal, 6);
        const QVariant leaf = QStringLiteral("T"), inner = QStringLiteral("F");
        for (const TverRow &v : rows.vertices.sliced(kept.vertices)) {
            const int r = vertex.row();
            vertex.bind(r, 0, v.nver);
            vertex.bind(r, 1, v.objId);
            vertex.bind(r, 2, v.vert);
            vertex.bind(r, 3, v.hor);
            vertex.bind(r, 4, v.ruleId);
            vertex.bind(r, 5, v.termin ? leaf : inner);
            vertex.endRow();
            wrote();
        }
        vertex.flush();
    }
    kb::BatchInsert edge(db, QStringLiteral("insert into treb (verfrom, verto, task_id, resume, goal_id) values "),
                     QStringLiteral(":P0, :P1, ") + task + QStringLiteral(", :P2, ") + goal, 3);
    // A new edge's row number is above every number used before, so the edges written
    // follow the kept ones in row-number order.
    for (const TrebRow &e : rows.edges.sliced(kept.edges)) {
        const int r = edge.row();
        edge.bind(r, 0, e.verFrom);
        edge.bind(r, 1, e.verTo);
        edge.bind(r, 2, e.resume ? 1 : 0);
        edge.endRow();
        wrote();
    }
    edge.flush();
}
