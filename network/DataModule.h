#pragma once
// The shared data module: construction of a task's inference network into TVER and TREB, and
// the small look-ups the drawing makes.
//
// The network is built backwards from the task's goal entity, breadth first: an entity vertex
// is expanded into the rules of the task that conclude it, a rule vertex into the entities
// named in its conditions. Vertex numbers follow the order of discovery, and that order fixes
// each vertex's level and its place within the level, which the drawing uses as coordinates.
// Within a level the order comes from ascending rule and entity identifiers, so the same
// knowledge base always gives the same network.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// One row of TVER.
struct TverRow {
    int nver = 0;
    qint64 objId = 0;   // the entity of an entity vertex, 0 for a rule vertex
    int vert = 0;    // level, 1 for the goal
    int hor = 0;     // place within the level, from 1
    qint64 ruleId = 0;  // the rule of a rule vertex, 0 for an entity vertex
    bool termin = false;  // an entity that no rule of the task concludes (a leaf)
};

// One row of TREB.
struct TrebRow {
    int verFrom = 0;
    int verTo = 0;
    bool resume = false;  // entity -> concluding rule (true), rule -> condition entity (false)
};

struct NetworkRows {
    QList<TverRow> vertices;  // in vertex-number order
    QList<TrebRow> edges;     // in order of discovery
};

class TDataModule1 {
public:
    static TDataModule1 &instance();

    // Told how far a build has come: rows written of the rows to write. Called now and then
    // while the rows are written (never for a small network), and once more at the end.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    // Rebuilds the network tables of a task: afterwards the task's rows are exactly the
    // network of its goal entity (goal 0 when it has none). Rows already stored as the new
    // network has them are kept, the others deleted and written. Runs in one transaction, so
    // a failure leaves the previous network as it was; the error is thrown as kb::DbError.
    void FreshGraph(qint64 taskId, const Progress &progress = {});

    // How many networks this module has built (FreshGraph, Petri, BuildIfMissing) since the
    // program started: a mark, to tell afterwards whether a build happened in between.
    qint64 builds() const { return builds_; }

    // FreshGraph, unless a build after the mark `since` (a value of builds()) wrote this task's
    // network and the knowledge has not changed since that build (the knowledge stamp, which
    // every change of the knowledge tables advances, is the same, in the same knowledge base):
    // the tables then hold the network of the knowledge as it stands. Returns true when it
    // rebuilt. Spares a window the second rebuild after a form that rebuilt on closing.
    bool FreshGraphUnlessBuiltSince(qint64 taskId, qint64 since, const Progress &progress = {});

    // Appends the network of the given goal of a task to TVER and TREB (one transaction). It
    // deletes nothing: the caller clears the task's rows when it wants a fresh network.
    void Petri(qint64 taskId, qint64 goalId);

    // True when the network tables hold vertex rows of the goal of the task.
    bool HasNetwork(qint64 taskId, qint64 goalId);

    // The goal check's build: when the task has no vertex rows for this goal yet, clears the
    // task's rows and builds the network of the goal (one transaction). Returns true when it
    // built. A network without edges (a goal that no rule concludes) counts as built, so
    // repeated checks never append a second copy.
    bool BuildIfMissing(qint64 taskId, qint64 goalId, const Progress &progress = {});

    // The subtask of a rule, 0 when the rule is not found.
    qint64 SubtaskOfRule(qint64 ruleId);

    // The full name (fullName true) or the short name of an entity; empty when not found.
    QString NameObj(qint64 factId, bool fullName);

    // The goal entity of a task as the rebuild takes it, 0 when the task has none.
    qint64 GoalOfTask(qint64 taskId);

    // The network of a goal as computed from the knowledge tables, without writing anything.
    static NetworkRows computeNetwork(qint64 taskId, qint64 goalId, QSqlDatabase db);

private:
    // The last build that wrote a task's whole network: what it was built from.
    struct Built {
        qint64 build = 0;  // its value of builds(), 0: none
        QString database;  // the knowledge base (knowledgeBase())
        qint64 taskId = 0;
        qint64 stamp = 0;  // the knowledge stamp read before the network was computed
    };
    // The knowledge base a connection works on, as far as a stamp is comparable.
    static QString knowledgeBase(const QSqlDatabase &db);

    // What a rebuild finds stored of the network it is about to write: how many of the
    // goal's leading vertices (by number) and edges (by row number) are already the new
    // ones, and what else the task holds.
    struct StoredPrefix {
        qsizetype vertices = 0;
        qsizetype edges = 0;
        qint64 lastEdge = 0;             // NREB of the last kept edge
        bool staleVertices = false;      // rows of the goal after the kept ones
        bool staleEdges = false;
        bool otherGoalVertices = false;  // rows of the task for another goal
        bool otherGoalEdges = false;
        qsizetype taskEdges = 0;         // edge rows of the task, every goal's
    };

    // Computes the network and writes it in one transaction. With clear, the task's rows
    // that differ from it are deleted first and the ones that match are kept; without, the
    // whole network is appended.
    void build(qint64 taskId, qint64 goalId, bool clear, const Progress &progress);
    static StoredPrefix storedPrefix(qint64 taskId, qint64 goalId, const NetworkRows &rows, QSqlDatabase db);
    void clearTask(qint64 taskId, qint64 goalId, const StoredPrefix &kept, QSqlDatabase db);
    void writeNetwork(qint64 taskId, qint64 goalId, const NetworkRows &rows, const StoredPrefix &kept, QSqlDatabase db,
                      const Progress &progress);

    qint64 builds_ = 0;
    Built built_;
};
