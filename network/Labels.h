#pragma once
// Where the labels of the drawn vertices are written, so that no two of them cover each other.
//
// A label keeps its usual place (an entity's short name above-left of its circle, a rule's
// number above its box, or beside it when the levels run from left to right) where it has
// room. Where it would cover a label already placed, it goes to the other side of its vertex
// (below it; beside it when the levels run from left to right), so that crowded neighbours of
// a level alternate. A label still too long for its room is shortened with "…"; one with no
// room at all is not written (the vertex's tool tip names it). Labels are placed level by
// level from the goal, each level along its vertices.

#include "network/NetworkModel.h"

#include <QFont>
#include <QHash>

#include <utility>

namespace network {

// Widths of texts in one font, kept between placings (a name is measured once).
struct LabelWidths {
    QFont font;
    QHash<QString, int> widths;
    // A name and the room it had -> the name as shortened to it, and its width.
    QHash<std::pair<QString, int>, std::pair<QString, int>> shortened;
};

// Fills labelText and label of every drawn vertex on a surface of the given width (a label
// that would run past its right edge is shortened like one without room). font is the
// picture's regular font; the rule numbers of the highlighted subtask are measured in its bold
// face. The labels of the vertices marked in first (by list position; none when empty) are
// placed before the others, so that the vertices in focus keep their names in a dense picture.
void placeLabels(QList<DDec> &drawn, const ViewState &view, const QFont &font, int surfaceWidth,
                 const QList<bool> &first = {}, LabelWidths *widths = nullptr);

}  // namespace network
