#include "network/Labels.h"

#include <QFontMetrics>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace network {

namespace {

constexpr int kGap = 2;  // the least space between two labels

// The labels placed so far, in cells of a grid, so that a new label looks only near itself.
class Occupied {
public:
    explicit Occupied(int rowHeight) : rowHeight_(std::max(1, rowHeight)) {}

    void add(const QRect &r)
    {
        const int index = int(rects_.size());
        rects_.push_back(r);
        for (int cy = cellY(r.top()); cy <= cellY(r.bottom()); ++cy)
            for (int cx = cellX(r.left()); cx <= cellX(r.right()); ++cx)
                cells_[key(cx, cy)].push_back(index);
    }

    // How wide a label of the given top and height may be when it starts at left and runs
    // right (towardsRight) or ends at left and runs left, up to want pixels: the room before
    // the nearest label in its band, less the gap; 0 when a label covers its start.
    int room(int edge, int top, int height, int want, bool towardsRight) const
    {
        const QRect band = towardsRight ? QRect(edge - kGap, top, want + 2 * kGap, height)
                                        : QRect(edge - want - kGap + 1, top, want + 2 * kGap, height);
        int room = want;
        ++stamp_;
        for (int cy = cellY(band.top()); cy <= cellY(band.bottom()); ++cy)
            for (int cx = cellX(band.left()); cx <= cellX(band.right()); ++cx) {
                const auto cell = cells_.find(key(cx, cy));
                if (cell == cells_.end())
                    continue;
                for (int index : cell->second) {
                    if (seen_.size() <= size_t(index))
                        seen_.resize(size_t(index) + 1, 0);
                    if (seen_[size_t(index)] == stamp_)
                        continue;
                    seen_[size_t(index)] = stamp_;
                    const QRect &r = rects_[size_t(index)];
                    if (r.bottom() < top || r.top() > top + height - 1)
                        continue;
                    if (towardsRight) {
                        if (r.left() - kGap <= edge && r.right() + kGap >= edge)
                            return 0;
                        if (r.left() > edge)
                            room = std::min(room, r.left() - kGap - edge);
                    } else {
                        if (r.left() - kGap <= edge && r.right() + kGap >= edge)
                            return 0;
                        if (r.right() < edge)
                            room = std::min(room, edge - r.right() - kGap);
                    }
                }
            }
        return std::max(0, room);
    }

private:
    static constexpr int kCellWidth = 96;
    int cellX(int x) const { return x >= 0 ? x / kCellWidth : -((-x - 1) / kCellWidth) - 1; }
    int cellY(int y) const { return y >= 0 ? y / rowHeight_ : -((-y - 1) / rowHeight_) - 1; }
    static qint64 key(int cx, int cy) { return (qint64(cx) << 32) ^ qint64(quint32(cy)); }

    int rowHeight_;
    std::vector<QRect> rects_;
    std::unordered_map<qint64, std::vector<int>> cells_;
    mutable std::vector<unsigned> seen_;
    mutable unsigned stamp_ = 0;
};

// One place a label may take: its edge (the left end, or the right end for a label that runs
// left) and its top.
struct Slot {
    int edge;
    int top;
    bool towardsRight;
};

// The places of a label, the usual one first.
std::vector<Slot> slotsOf(const DDec &d, const ViewState &view, int height)
{
    if (view.vertical) {
        if (d.rule)
            return {{d.x - 5, d.y - 20, true}, {d.x - 5, d.y + 5, true}};
        return {{d.x - 20, d.y - 18, true}, {d.x - 20, d.y + 7, true}};
    }
    // Levels run left to right: the other sides are right and left of the vertex, level with it.
    const int middle = d.y - height / 2;
    if (d.rule)
        return {{d.x + 6, d.y - 7, true}, {d.x + 8, middle, true}, {d.x - 8, middle, false}};
    return {{d.x - 20, d.y - 18, true}, {d.x + 8, middle, true}, {d.x - 8, middle, false}};
}

// The text of a name shortened with "…" to at most room pixels; empty when not even one
// character and the ellipsis fit.
QString shortened(const QString &text, int room, const QFontMetrics &metrics)
{
    const QString ellipsis(QChar(0x2026));
    // Cut characters from the end while the rest and the ellipsis are too wide; the widths of
    // the prefixes only grow, so a binary search finds the longest that fits.
    int lo = 0, hi = int(text.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid) + ellipsis) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0)
        return {};
    return text.left(lo).trimmed() + ellipsis;
}

// The list positions sorted by level and then along the level, equal places in list order (a
// stable sort). Levels and places are small whole numbers, so two counting passes do it (the
// place first, then the level, each keeping the order of the last); places spread wider
// than the list is long are sorted the usual way.
template <typename Along>
std::vector<int> levelOrder(const QList<DDec> &drawn, Along along)
{
    const size_t n = size_t(drawn.size());
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(i);
    if (n == 0)
        return order;
    int lowPlace = along(drawn[0]), highPlace = lowPlace, lowLevel = drawn[0].level, highLevel = lowLevel;
    for (const DDec &d : drawn) {
        lowPlace = std::min(lowPlace, along(d));
        highPlace = std::max(highPlace, along(d));
        lowLevel = std::min(lowLevel, d.level);
        highLevel = std::max(highLevel, d.level);
    }
    const qint64 limit = qint64(n) * 4 + 4096;
    if (qint64(highPlace) - lowPlace >= limit || qint64(highLevel) - lowLevel >= limit) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const DDec &p = drawn[a], &q = drawn[b];
            return p.level != q.level ? p.level < q.level : along(p) < along(q);
        });
        return order;
    }
    std::vector<int> sorted(n);
    auto countingPass = [&](const std::vector<int> &from, std::vector<int> &to, int low, int high, auto key) {
        std::vector<size_t> start(size_t(high - low) + 2, 0);
        for (int i : from)
            ++start[size_t(key(drawn[i]) - low) + 1];
        for (size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        for (int i : from)
            to[start[size_t(key(drawn[i]) - low)]++] = i;
    };
    countingPass(order, sorted, lowPlace, highPlace, along);
    countingPass(sorted, order, lowLevel, highLevel, [](const DDec &d) { return d.level; });
    return order;
}

}  // namespace

void placeLabels(QList<DDec> &drawn, const ViewState &view, const QFont &font, int surfaceWidth,
                 const QList<bool> &first, LabelWidths *kept)
{
    QFont regular = font;
    regular.setBold(false);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics regularMetrics(regular), boldMetrics(bold);
    const int height = regularMetrics.height();
    LabelWidths local;
    LabelWidths &widths = kept ? *kept : local;
    if (widths.font != regular) {
        widths.widths.clear();
        widths.shortened.clear();
        widths.font = regular;
    }
    // A rule's number is written digit by digit, so it is as wide as its digits together; the
    // ten widths of each face are measured once.
    int regularDigit[10], boldDigit[10];
    for (int i = 0; i < 10; ++i) {
        regularDigit[i] = regularMetrics.horizontalAdvance(QChar(u'0' + i));
        boldDigit[i] = boldMetrics.horizontalAdvance(QChar(u'0' + i));
    }
    auto digitsWidth = [&](const QString &text, const QFontMetrics &m) {
        const int *digit = &m == &boldMetrics ? boldDigit : regularDigit;
        int w = 0;
        for (QChar c : text)
            w += c >= u'0' && c <= u'9' ? digit[c.unicode() - u'0'] : m.horizontalAdvance(c);
        return w;
    };

    // Level by level from the goal, each level along its vertices.
    auto along = [&](const DDec &d) { return view.vertical ? d.x : d.y; };
    const std::vector<int> order = levelOrder(drawn, along);
    // The order along the levels, for the reach below; the placing itself takes the vertices
    // in focus first.
    std::vector<int> placing = order;
    if (first.size() == drawn.size())
        std::stable_partition(placing.begin(), placing.end(), [&](int i) { return first[i]; });

    // How far a label may reach along its level: in a crowded level, up to the vertex two
    // places on (the neighbour in between has its label on the other side); across the levels
    // when they run left to right, up to the next level.
    std::vector<int> reach(order.size(), 1 << 20);
    for (size_t i = 0; i < order.size(); ++i) {
        const DDec &d = drawn[order[i]];
        if (view.vertical) {
            if (i + 2 < order.size() && drawn[order[i + 2]].level == d.level)
                reach[size_t(order[i])] = drawn[order[i + 2]].x - d.x - kGap;
        }
    }
    if (!view.vertical) {
        // The distance to the next level to the right, or from the previous one for the last.
        std::vector<int> levelX;
        for (int index : order) {
            const DDec &d = drawn[index];
            if (levelX.size() <= size_t(d.level))
                levelX.resize(size_t(d.level) + 1, -1);
            levelX[size_t(d.level)] = d.x;
        }
        int spacing = 1 << 20;
        for (size_t l = 1; l + 1 < levelX.size(); ++l)
            if (levelX[l] >= 0 && levelX[l + 1] >= 0)
                spacing = std::min(spacing, levelX[l + 1] - levelX[l]);
        for (int &r : reach)
            r = std::max(0, spacing - 24);
    }

    Occupied occupied(height);
    for (int index : placing) {
        DDec &d = drawn[index];
        d.label = QRect();
        d.labelText.clear();
        const bool strong = d.rule && view.highlightedSubtask != 0 && d.subtask == view.highlightedSubtask;
        // A rule's number is measured digit by digit and written out only once its label has
        // a place: most of a hundred thousand rules have none.
        const QString text = d.rule ? QString() : d.shortName;
        if (!d.rule && text.isEmpty())
            continue;
        const QFontMetrics &metrics = strong ? boldMetrics : regularMetrics;
        // A vertex in focus has its whole name wherever there is room; the others make way.
        const bool focused = first.size() == drawn.size() && first[index];
        const std::vector<Slot> places = slotsOf(d, view, height);
        int width;
        if (d.rule) {
            if (d.id >= 0) {
                const int *digit = &metrics == &boldMetrics ? boldDigit : regularDigit;
                width = 0;
                for (qint64 n = d.id;; n /= 10) {
                    width += digit[n % 10];
                    if (n < 10)
                        break;
                }
            } else {
                width = digitsWidth(QString::number(d.id), metrics);
            }
        } else {
            auto found = widths.widths.constFind(text);
            if (found == widths.widths.constEnd()) {
                // Measuring a name costs more than finding that none of its places has room:
                // a place either has a label over its start or room for at least a pixel,
                // however wide the name, so a name with no place is left unmeasured (in a
                // crowded network most are).
                const bool anyRoom = std::any_of(places.begin(), places.end(), [&](const Slot &s) {
                    const int inside = s.towardsRight ? surfaceWidth - s.edge : s.edge + 1;
                    const int limit = std::min(focused ? inside : reach[size_t(index)], inside);
                    return limit > 0 && occupied.room(s.edge, s.top, height, 1, s.towardsRight) > 0;
                });
                if (!anyRoom)
                    continue;
                found = widths.widths.insert(text, regularMetrics.horizontalAdvance(text));
            }
            width = *found;
        }
        const int want = focused ? width : std::min(width, reach[size_t(index)]);
        int bestRoom = -1;
        const Slot *best = nullptr;
        for (const Slot &s : places) {
            // Within the surface: what would run past an edge is out of sight.
            const int inside = s.towardsRight ? surfaceWidth - s.edge : s.edge + 1;
            const int limit = std::min(want, inside);
            if (limit <= 0)
                continue;
            const int room = occupied.room(s.edge, s.top, height, limit, s.towardsRight);
            if (room >= width) {
                best = &s;
                bestRoom = room;
                break;
            }
            if (room > bestRoom) {
                bestRoom = room;
                best = &s;
            }
        }
        if (!best || bestRoom <= 0)
            continue;
        QString shown = d.rule ? QString::number(d.id) : text;
        int shownWidth = width;
        if (bestRoom < width) {
            // A rule's number is never cut: a part of it would name another rule.
            if (d.rule)
                continue;
            // A name is shortened to the same room again and again from one repaint to the
            // next; the measuring is done once.
            const std::pair<QString, int> key(text, bestRoom);
            auto cut = widths.shortened.constFind(key);
            if (cut == widths.shortened.constEnd()) {
                const QString s = shortened(text, bestRoom, regularMetrics);
                cut = widths.shortened.insert(key, {s, s.isEmpty() ? 0 : regularMetrics.horizontalAdvance(s)});
            }
            shown = cut->first;
            if (shown.isEmpty())
                continue;
            shownWidth = cut->second;
        }
        const int left = best->towardsRight ? best->edge : best->edge - shownWidth + 1;
        d.label = QRect(left, best->top, shownWidth, height);
        d.labelText = shown;
        occupied.add(d.label);
    }
}

}  // namespace network
