#pragma once
// Fewer crossings: the order of the vertices inside each level of a loaded network that the
// picture may use instead of the order the network was built in. Only the drawing changes;
// the rows of TVER and TREB keep their places.
//
// Crossings are counted between adjacent levels only: two edges between levels L and L+1
// cross when their ends come in opposite orders on the two levels. An edge that skips levels
// (one back to an entity found earlier) is drawn but not counted, and does not pull on the
// order either.

#include "network/NetworkModel.h"

#include <QList>

namespace network {

// The crossings of edges between adjacent levels when each vertex (by list position) stands
// at place[p] of its level. Counted per pair of levels by inversions, in O(E log V).
qint64 countCrossings(const LoadedNetwork &network, const QList<int> &place);
// The same for the places the network was built with.
qint64 countCrossings(const LoadedNetwork &network);

// The places of an order with fewer crossings: sweeps down and up the levels that sort each
// level by the barycentre of its neighbours on the level just swept, then transpositions of
// neighbours in a level while they remove crossings. The best order found is kept; the order
// the network was built with is kept unless another has strictly fewer crossings, so a level
// pair that cannot do better stays as it is. Returns list position -> place in the level.
QList<int> orderVertices(const LoadedNetwork &network);

}  // namespace network
