#pragma once
// The network as the drawing holds it: loading the rows of TVER and TREB into vertex and edge
// lists whose positions are fractions of the surface (ShowGraph's half), the colours of the
// current sitting, and the placing of the vertices in pixels (the drawn list that the hit test
// searches). No painting and no widgets here.

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

namespace network {

// A loaded vertex.
struct DVer {
    double xFraction = 0;  // place in the level: hor / (n + 1), n the level's vertex count
    double yFraction = 0;  // level: vert / (V + 1), V the deepest level
    QString shortName;     // the entity's short name; empty for a rule
    bool rule = false;
    bool leaf = false;     // an entity that no rule concludes
    qint64 id = 0;         // the rule of a rule vertex, the entity of an entity vertex
    qint64 subtask = -1;   // the rule's subtask; -1 for an entity
    int level = 0;         // vert: 1 for the goal
    int place = 0;         // hor: 1 .. levelSize, the place the network was built with
    int levelSize = 0;     // the number of vertices on the level
};

// A loaded edge, by vertex numbers.
struct DReb {
    int from = 0;
    int to = 0;
    bool conclusion = false;  // from an entity to a rule that concludes it
};

// A drawn vertex, in pixels of the surface.
struct DDec {
    int x = 0;
    int y = 0;
    QString shortName;
    bool rule = false;
    bool leaf = false;
    qint64 id = 0;
    bool fired = false;
    qint64 subtask = -1;
    int level = 0;
    // The label as written: its text (the short name or the rule number, shortened with "…"
    // where it has no room) and its rectangle on the surface; an empty rectangle when the
    // label has no room at all. Filled by placeLabels().
    QString labelText;
    QRect label;
};

// The state of one sitting that colours the picture.
struct SittingMarks {
    bool hasDialogRows = false;  // TDIALOG has rows of the sitting with LRES=1 or LOUT='T'
    QHash<qint64, int> lresOfRule;  // the LRES of each rule's first such row
    QSet<qint64> factsWithValue;    // entities with a row in TRFACT for the sitting

    bool fired(qint64 ruleId) const { return lresOfRule.value(ruleId, 0) == 1; }
};
// Reads the marks of a sitting (TDIALOG and TRFACT).
SittingMarks readSittingMarks(qint64 sitting);

// The loaded lists. Vertices are held in descending vertex number: position p holds vertex
// (count - p), so the goal comes last. Edges keep the order of their rows. The marks of the
// sitting are loaded with the lists and again after every consultation step, never by the
// paint: painting only draws what is here.
struct LoadedNetwork {
    qint64 goal = 0;
    // Each loading is numbered anew, so that a picture kept from one is never taken for
    // another's.
    quint64 loading = 0;
    QList<DVer> vertices;
    QList<DReb> edges;
    // Lines of the picture alone, no rows of TREB: from a rule to an entity that an
    // expression of the rule (its conclusion's or a condition's) names by its short name in
    // square brackets, as the engine determines such an entity before it computes the
    // expression; numbered as the edges, the rule's vertex in `from`.
    // Each pair of vertices once; none where an edge already joins the two, none to an
    // entity the network does not hold.
    QList<DReb> references;
    SittingMarks marks;
    // The places of the vertices in the order with fewer crossings (list position -> place in
    // its level), when it was computed; empty otherwise. The rows of TVER keep their own.
    QList<int> orderedPlace;
    // The rules' subtasks (DVer::subtask) were read; without them every rule has subtask 0.
    bool subtasksRead = false;

    // The list position of a vertex number, -1 when there is no such vertex.
    int positionOf(int nver) const
    {
        const int p = int(vertices.size()) - nver;
        return nver >= 1 && p >= 0 ? p : -1;
    }
};

// What the picture depends on besides the lists; held by the main window.
struct ViewState {
    qint64 goal = 0;
    double zoom = 1.0;
    bool vertical = true;       // levels run top to bottom
    qint64 highlightedSubtask = 0;  // 0 for none
    bool ordered = false;        // the vertices in the order with fewer crossings, when loaded
    // The vertices in focus (0: none): they, their edges and their neighbours are drawn in
    // full colour, the rest of the picture faded.
    qint64 focusEntity = 0;
    qint64 focusRule = 0;
    bool hasFocus() const { return focusEntity != 0 || focusRule != 0; }
};

// ShowGraph's loading for a task. The goal is the task's goal entity when it has one, else the
// given goal; the vertices and edges of that goal's network are read with one statement each,
// the entities' short names with one statement as well, and the marks of the sitting with
// two. The rules' subtasks, which only a highlighted subtask needs, take one more statement
// and are read when asked for.
LoadedNetwork loadNetwork(qint64 taskId, qint64 goal, qint64 sitting = 0, bool subtasks = true);

// The drawn list for a surface of width x height pixels: vertical orientation places a vertex
// at (W * x fraction, H * y fraction); horizontal at (W * y fraction * z, H * x fraction * z);
// rounded to the nearest pixel. A rule is fired when its first dialogue row has LRES 1. With
// view.ordered and an order loaded, a vertex's place in its level is the ordered one.
QList<DDec> placeVertices(const LoadedNetwork &network, int width, int height, const ViewState &view,
                          const SittingMarks &marks);

// The full names of the entities of a goal's network, for finding a vertex by name.
QHash<qint64, QString> loadFullNames(qint64 taskId, qint64 goal);

// The list position of the vertex that a user's text names: an entity by its full or short
// name (without regard to case), else a rule by its number, else the entity nearest the goal
// whose full or short name holds the text; -1 when none does.
int findVertex(const LoadedNetwork &network, const QHash<qint64, QString> &fullNames, const QString &text);

}  // namespace network
