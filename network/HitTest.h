#pragma once
// Which vertices a press on the picture hits. A vertex is hit when the press is less than
// about five and a half pixels from its centre: the squared distance is strictly below 30.
// Every drawn vertex is tried, in the order of the drawn list, so a press near several vertices
// hits all of them, and the selection of each kind is the last hit of that kind (the one with
// the lowest vertex number).

#include "network/NetworkModel.h"

#include <QPoint>

namespace network {

struct Hit {
    qint64 entity = 0;  // the entity selected by the press, 0 when no entity vertex was hit
    qint64 rule = 0;    // the rule selected by the press, 0 when no rule vertex was hit

    bool hitEntity() const { return entity != 0; }
    bool hitRule() const { return rule != 0; }
    bool empty() const { return entity == 0 && rule == 0; }
    bool operator==(const Hit &) const = default;
};

Hit hitTest(const QList<DDec> &drawn, QPoint press);

}  // namespace network
