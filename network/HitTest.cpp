/*
 * Checks each drawn vertex against the press, overwriting the entity or rule id of the matching
 * kind.
 */
#include "network/HitTest.h"

namespace network {

Hit hitTest(const QList<DDec> &drawn, QPoint press)
{
    Hit hit;
    for (const DDec &d : drawn) {
        // Widened to 64 bits so the squares of distant coordinates cannot overflow.
        const qint64 dx = qint64(d.x) - press.x(), dy = qint64(d.y) - press.y();
        if (dx * dx + dy * dy >= 30)
            continue;
        (d.rule ? hit.rule : hit.entity) = d.id;
    }
    return hit;
}

}  // namespace network
