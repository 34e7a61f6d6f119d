#include "network/Ordering.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace network {

namespace {

// The network as levels of vertices and the edges between adjacent levels, each edge kept
// once with its upper and lower end.
struct Layers {
    int depth = 0;                           // the deepest level
    std::vector<std::vector<int>> members;   // level -> its vertices (list positions)
    std::vector<std::vector<int>> up, down;  // vertex -> neighbours one level up / down
    std::vector<std::pair<int, int>> edges;  // (upper, lower), by list position

    explicit Layers(const LoadedNetwork &net)
    {
        const int n = int(net.vertices.size());
        for (const DVer &v : net.vertices)
            depth = std::max(depth, v.level);
        members.resize(size_t(depth) + 1);
        up.resize(size_t(n));
        down.resize(size_t(n));
        for (int p = 0; p < n; ++p)
            if (net.vertices[p].level >= 1)
                members[size_t(net.vertices[p].level)].push_back(p);
        for (const DReb &e : net.edges) {
            const int a = net.positionOf(e.from), b = net.positionOf(e.to);
            if (a < 0 || b < 0 || a >= n || b >= n)
                continue;
            const int la = net.vertices[a].level, lb = net.vertices[b].level;
            if (la + 1 == lb)
                edges.emplace_back(a, b);
            else if (lb + 1 == la)
                edges.emplace_back(b, a);
        }
        for (const auto &[u, l] : edges) {
            down[size_t(u)].push_back(l);
            up[size_t(l)].push_back(u);
        }
    }
};

// A Fenwick tree over places 1..size, for counting inversions.
class Counts {
public:
    explicit Counts(int size) : tree_(size_t(size) + 1, 0) {}
    void add(int i)
    {
        for (; i < int(tree_.size()); i += i & -i)
            ++tree_[size_t(i)];
    }
    qint64 upTo(int i) const
    {
        qint64 s = 0;
        for (; i > 0; i -= i & -i)
            s += tree_[size_t(i)];
        return s;
    }

private:
    std::vector<qint64> tree_;
};

// Crossings between each level and the next, with place[p] the place (from 1) of vertex p.
std::vector<qint64> crossingsPerLevel(const Layers &layers, const std::vector<int> &place,
                                      const std::vector<int> &levelOf)
{
    std::vector<qint64> out(size_t(layers.depth) + 1, 0);
    std::vector<std::vector<std::pair<int, int>>> byLevel(size_t(layers.depth) + 1);
    for (const auto &[u, l] : layers.edges)
        byLevel[size_t(levelOf[size_t(u)])].emplace_back(place[size_t(u)], place[size_t(l)]);
    for (int level = 1; level < layers.depth; ++level) {
        auto &pairs = byLevel[size_t(level)];
        if (pairs.size() < 2)
            continue;
        // In the order of the upper ends (and of the lower ends among edges of one upper
        // vertex), every earlier edge with a lower end further along crosses this one.
        std::sort(pairs.begin(), pairs.end());
        const int lowerSize = int(layers.members[size_t(level) + 1].size());
        Counts seen(lowerSize);
        qint64 crossings = 0, inserted = 0;
        for (const auto &[u, l] : pairs) {
            crossings += inserted - seen.upTo(l);
            seen.add(l);
            ++inserted;
        }
        out[size_t(level)] = crossings;
    }
    return out;
}

qint64 total(const std::vector<qint64> &perLevel)
{
    qint64 s = 0;
    for (qint64 c : perLevel)
        s += c;
    return s;
}

std::vector<int> levelsOf(const LoadedNetwork &net)
{
    std::vector<int> out;
    out.reserve(size_t(net.vertices.size()));
    for (const DVer &v : net.vertices)
        out.push_back(std::max(0, v.level));
    return out;
}

class Sweeper {
public:
    Sweeper(const LoadedNetwork &net, const Layers &layers)
        : layers_(layers), levelOf_(levelsOf(net)), place_(size_t(net.vertices.size()), 0)
    {
        order_.resize(layers.members.size());
        for (size_t level = 1; level < layers.members.size(); ++level) {
            order_[level] = layers.members[level];
            std::sort(order_[level].begin(), order_[level].end(),
                      [&](int a, int b) { return net.vertices[a].place < net.vertices[b].place; });
            renumber(int(level));
        }
    }

    // Starting from given places instead of those the network was built with.
    Sweeper(const LoadedNetwork &net, const Layers &layers, const std::vector<int> &place)
        : layers_(layers), levelOf_(levelsOf(net)), place_(place)
    {
        order_.resize(layers.members.size());
        for (size_t level = 1; level < layers.members.size(); ++level) {
            order_[level] = layers.members[level];
            std::sort(order_[level].begin(), order_[level].end(),
                      [&](int a, int b) { return place_[size_t(a)] < place_[size_t(b)]; });
        }
    }

    const std::vector<int> &place() const { return place_; }
    qint64 crossings() const { return total(crossingsPerLevel(layers_, place_, levelOf_)); }

    // Sorts a level by the mean place of its neighbours on the level above (byUpper) or
    // below; among vertices that tie (the rules of one entity have that one neighbour above)
    // the neighbours on the other side decide. A vertex without neighbours on the side keeps
    // its own relative place.
    void sortByBarycentre(int level, bool byUpper)
    {
        auto &members = order_[size_t(level)];
        const double ownSize = double(members.size()) + 1;
        auto mean = [&](int v, bool upper, double fallback) {
            const auto &nb = upper ? layers_.up[size_t(v)] : layers_.down[size_t(v)];
            if (nb.empty())
                return fallback;
            const int otherLevel = upper ? level - 1 : level + 1;
            double sum = 0;
            for (int u : nb)
                sum += place_[size_t(u)];
            return sum / double(nb.size()) / (double(layers_.members[size_t(otherLevel)].size()) + 1);
        };
        keyed_.clear();
        for (int v : members) {
            const double own = place_[size_t(v)] / ownSize;
            const double first = mean(v, byUpper, own);
            keyed_.push_back({first, mean(v, !byUpper, first), v});
        }
        std::stable_sort(keyed_.begin(), keyed_.end(), [](const Key &a, const Key &b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        for (size_t i = 0; i < keyed_.size(); ++i)
            members[i] = keyed_[i].v;
        renumber(level);
    }

    // Swaps neighbours of a level while that removes crossings with both adjacent levels.
    // Returns true when anything was swapped.
    bool transpose(int level)
    {
        auto &members = order_[size_t(level)];
        const size_t n = members.size();
        if (n < 2)
            return false;
        neighbourPlaces(level);
        bool any = false;
        for (size_t i = 0; i + 1 < n; ++i) {
            const size_t a = size_t(slot_[i]), b = size_t(slot_[i + 1]);
            const qint64 asIs = crossingsOf(a, b);
            const qint64 swapped = crossingsOf(b, a);
            if (swapped < asIs) {
                std::swap(members[i], members[i + 1]);
                std::swap(slot_[i], slot_[i + 1]);
                any = true;
            }
        }
        if (any)
            renumber(level);
        return any;
    }

    // Sifting: each vertex of the level in turn is taken out and put back at the place where
    // its edges cross the fewest edges of the others, the adjacent levels staying still.
    // Returns the crossings it removed.
    qint64 sift(int level)
    {
        auto &members = order_[size_t(level)];
        const size_t n = members.size();
        if (n < 2)
            return 0;
        neighbourPlaces(level);
        std::vector<int> slot = slot_;  // position -> index into the neighbour lists
        qint64 removed = 0;
        for (int u = 0; u < int(n); ++u) {
            if (upOffset_[size_t(u)] == upOffset_[size_t(u) + 1] && downOffset_[size_t(u)] == downOffset_[size_t(u) + 1])
                continue;
            const size_t at = size_t(std::find(slot.begin(), slot.end(), u) - slot.begin());
            slot.erase(slot.begin() + qsizetype(at));
            // Relative to the first place, passing v changes the crossings by
            // cross(v before u) - cross(u before v).
            qint64 cost = 0, bestCost = 0, currentCost = 0;
            size_t best = 0;
            for (size_t j = 0; j < slot.size(); ++j) {
                cost += crossingsOf(size_t(slot[j]), size_t(u)) - crossingsOf(size_t(u), size_t(slot[j]));
                if (j + 1 == at)
                    currentCost = cost;
                if (cost < bestCost) {
                    bestCost = cost;
                    best = j + 1;
                }
            }
            if (bestCost < currentCost)
                removed += currentCost - bestCost;
            else
                best = at;
            slot.insert(slot.begin() + qsizetype(best), u);
        }
        if (removed > 0) {
            std::vector<int> reordered(n);
            for (size_t i = 0; i < n; ++i)
                reordered[i] = members[size_t(slot[i])];
            members = std::move(reordered);
            renumber(level);
        }
        return removed;
    }

    // What sifting a level costs, in comparisons of neighbour lists.
    qint64 siftWork(int level) const
    {
        const auto &members = order_[size_t(level)];
        qint64 degrees = 0;
        for (int v : members)
            degrees += qint64(layers_.up[size_t(v)].size() + layers_.down[size_t(v)].size());
        return qint64(members.size()) * degrees;
    }

    int depth() const { return layers_.depth; }

private:
    struct Key {
        double first, second;
        int v;
    };

    // The places of the neighbours of each vertex of a level (by its index in the level),
    // sorted, above and below; slot_ is the identity. The adjacent levels stay still while
    // these are used.
    void neighbourPlaces(int level)
    {
        const auto &members = order_[size_t(level)];
        const size_t n = members.size();
        auto fill = [&](const std::vector<std::vector<int>> &adjacent, std::vector<int> &offset, std::vector<int> &places) {
            offset.assign(n + 1, 0);
            places.clear();
            for (size_t i = 0; i < n; ++i) {
                const auto &nb = adjacent[size_t(members[i])];
                const size_t from = places.size();
                for (int u : nb)
                    places.push_back(place_[size_t(u)]);
                std::sort(places.begin() + qsizetype(from), places.end());
                offset[i + 1] = int(places.size());
            }
        };
        fill(layers_.up, upOffset_, upPlaces_);
        fill(layers_.down, downOffset_, downPlaces_);
        slot_.resize(n);
        for (size_t i = 0; i < n; ++i)
            slot_[i] = int(i);
    }

    // The crossings between the edges of the vertices with indices a and b when a stands
    // before b: pairs of their neighbours in the opposite order, above and below.
    qint64 crossingsOf(size_t a, size_t b) const
    {
        auto pairs = [](const int *ua, const int *ea, const int *ub, const int *eb) {
            qint64 c = 0;
            const int *j = ub;
            for (; ua != ea; ++ua) {
                while (j != eb && *j < *ua)
                    ++j;
                c += j - ub;
            }
            return c;
        };
        const int *up = upPlaces_.data(), *down = downPlaces_.data();
        return pairs(up + upOffset_[a], up + upOffset_[a + 1], up + upOffset_[b], up + upOffset_[b + 1]) +
               pairs(down + downOffset_[a], down + downOffset_[a + 1], down + downOffset_[b], down + downOffset_[b + 1]);
    }

    void renumber(int level)
    {
        const auto &members = order_[size_t(level)];
        for (size_t i = 0; i < members.size(); ++i)
            place_[size_t(members[i])] = int(i) + 1;
    }

    const Layers &layers_;
    std::vector<int> levelOf_;
    std::vector<int> place_;
    std::vector<std::vector<int>> order_;
    // Work space, kept between levels.
    std::vector<Key> keyed_;
    std::vector<int> upOffset_, downOffset_, upPlaces_, downPlaces_, slot_;
};

}  // namespace

qint64 countCrossings(const LoadedNetwork &network, const QList<int> &place)
{
    if (place.size() != network.vertices.size())
        return 0;
    const Layers layers(network);
    return total(crossingsPerLevel(layers, std::vector<int>(place.begin(), place.end()), levelsOf(network)));
}

qint64 countCrossings(const LoadedNetwork &network)
{
    QList<int> place;
    place.reserve(network.vertices.size());
    for (const DVer &v : network.vertices)
        place.append(v.place);
    return countCrossings(network, place);
}

QList<int> orderVertices(const LoadedNetwork &network)
{
    constexpr int kPatience = 2;
    constexpr size_t kLargeNetwork = 20'000;  // edges between adjacent levels
    const Layers layers(network);
    const Sweeper asBuilt(network, layers);
    std::vector<int> best = asBuilt.place();
    qint64 bestCrossings = asBuilt.crossings();

    // Sweeps from two starts, the order as built and its mirror image, since the sweeps
    // settle in the nearest good order and the two often settle in different ones. Each
    // sweep sorts every level by its neighbours above (going down) and then below (going
    // up), and transposes; a start ends when its sweeps stop finding fewer crossings. Then
    // sifting from the best order of the start. A large network gets the first start only,
    // and sifting only of the levels within a bound of work (it grows with the square of a
    // level's size), so that ten thousand rules are still ordered at once.
    std::vector<int> mirrored = best;
    {
        std::vector<int> sizes(size_t(layers.depth) + 1, 0);
        for (const DVer &v : network.vertices)
            sizes[size_t(std::max(0, v.level))]++;
        for (size_t p = 0; p < mirrored.size(); ++p)
            mirrored[p] = sizes[size_t(std::max(0, network.vertices[qsizetype(p)].level))] + 1 - mirrored[p];
    }
    const bool large = layers.edges.size() > kLargeNetwork;
    const int kMaxSweeps = large ? 6 : 12;
    const qint64 kSiftBudget = large ? 3'000'000 : 8'000'000;  // comparisons of neighbour places
    const std::vector<int> asBuiltPlace = best;
    for (const std::vector<int> *start : std::initializer_list<const std::vector<int> *>{&asBuiltPlace, &mirrored}) {
        if (bestCrossings == 0 || (large && start == &mirrored))
            break;
        Sweeper sweeper(network, layers, *start);
        std::vector<int> startBest = sweeper.place();
        qint64 startCrossings = sweeper.crossings();
        int idle = 0;
        for (int sweep = 0; sweep < kMaxSweeps && idle < kPatience && startCrossings > 0; ++sweep) {
            for (int level = 2; level <= sweeper.depth(); ++level)
                sweeper.sortByBarycentre(level, true);
            for (int level = sweeper.depth() - 1; level >= 1; --level)
                sweeper.sortByBarycentre(level, false);
            for (int pass = 0; pass < 4; ++pass) {
                bool any = false;
                for (int level = 1; level <= sweeper.depth(); ++level)
                    any = sweeper.transpose(level) || any;
                if (!any)
                    break;
            }
            const qint64 c = sweeper.crossings();
            if (c < startCrossings) {
                startCrossings = c;
                startBest = sweeper.place();
                idle = 0;
            } else {
                ++idle;
            }
        }
        if (startCrossings > 0) {
            Sweeper sifter(network, layers, startBest);
            qint64 budget = kSiftBudget;
            for (int round = 0; round < 8; ++round) {
                qint64 removed = 0;
                for (int level = 1; level <= sifter.depth(); ++level) {
                    const qint64 work = sifter.siftWork(level);
                    if (work > budget)
                        continue;
                    budget -= work;
                    removed += sifter.sift(level);
                }
                if (removed == 0)
                    break;
            }
            const qint64 c = sifter.crossings();
            if (c < startCrossings) {
                startCrossings = c;
                startBest = sifter.place();
            }
        }
        if (startCrossings < bestCrossings) {
            bestCrossings = startCrossings;
            best = std::move(startBest);
        }
    }
    // A level without edges to its neighbours (the unconnected entities) has nothing to gain
    // from another order: it keeps the one it was built with.
    std::vector<bool> connected(size_t(layers.depth) + 1, false);
    for (const auto &[u, l] : layers.edges) {
        connected[size_t(network.vertices[u].level)] = true;
        connected[size_t(network.vertices[l].level)] = true;
    }
    for (size_t p = 0; p < best.size(); ++p)
        if (!connected[size_t(std::max(0, network.vertices[qsizetype(p)].level))])
            best[p] = asBuiltPlace[p];
    return QList<int>(best.begin(), best.end());
}

}  // namespace network
