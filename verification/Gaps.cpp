#include "verification/Gaps.h"


#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace verification::gaps {

Bits Bits::all(int size)
{
    Bits b(size);
    for (int i = 0; i < size; ++i)
        b.set(i);
    return b;
}

bool Bits::none() const
{
    const quint64 *w = data();
    return std::all_of(w, w + words(), [](quint64 x) { return x == 0; });
}

int Bits::count() const
{
    int n = 0;
    const quint64 *w = data();
    for (int i = 0; i < words(); ++i)
        n += std::popcount(w[i]);
    return n;
}

bool Bits::intersects(const Bits &other) const
{
    const quint64 *a = data(), *b = other.data();
    for (int i = 0, n = std::min(words(), other.words()); i < n; ++i)
        if (a[i] & b[i])
            return true;
    return false;
}

bool Bits::contains(const Bits &other) const
{
    const quint64 *a = data(), *b = other.data();
    for (int i = 0; i < other.words(); ++i)
        if (b[i] & ~(i < words() ? a[i] : 0))
            return false;
    return true;
}

Bits &Bits::operator&=(const Bits &other)
{
    quint64 *a = data();
    const quint64 *b = other.data();
    for (int i = 0; i < words(); ++i)
        a[i] &= i < other.words() ? b[i] : 0;
    return *this;
}

Bits &Bits::operator|=(const Bits &other)
{
    quint64 *a = data();
    const quint64 *b = other.data();
    for (int i = 0, n = std::min(words(), other.words()); i < n; ++i)
        a[i] |= b[i];
    return *this;
}

Bits Bits::minus(const Bits &other) const
{
    Bits out = *this;
    quint64 *a = out.data();
    const quint64 *b = other.data();
    for (int i = 0, n = std::min(words(), other.words()); i < n; ++i)
        a[i] &= ~b[i];
    return out;
}

quint64 Bits::hash(quint64 seed) const
{
    const quint64 *w = data();
    for (int i = 0; i < words(); ++i)
        seed = (seed ^ w[i]) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    return (seed ^ quint64(size_)) * 0x100000001b3ull;
}

bool Bits::lexicographicallyLess(const Bits &a, const Bits &b)
{
    // At the first element that one has and the other not, the one that has it is less
    // unless the other has nothing after it (then the other is a beginning of it).
    const int n = std::max(a.size(), b.size());
    auto has = [](const Bits &s, int e) { return e < s.size() && s.test(e); };
    for (int e = 0; e < n; ++e) {
        const bool inA = has(a, e), inB = has(b, e);
        if (inA == inB)
            continue;
        const Bits &without = inA ? b : a;
        bool more = false;
        for (int f = e + 1; f < without.size() && !more; ++f)
            more = without.test(f);
        return inA ? more : !more;
    }
    return false;
}

namespace {

class Sweep {
public:
    Sweep(const std::vector<Bits> &universes, const std::vector<Box> &boxes,
          const std::function<void(const Region &)> &report, const std::function<bool()> &tick, int maxRegions,
          quint64 maxSteps)
        : universes_(universes), boxes_(boxes), report_(report), tick_(tick), m_(int(universes.size())),
          levels_(keptInUse_ ? own_ : kept_), usesKept_(!keptInUse_), maxRegions_(maxRegions), maxSteps_(maxSteps)
    {
        keptInUse_ = true;
        byObject_.resize(size_t(m_));
        for (int b = 0; b < int(boxes.size()); ++b)
            for (const auto &[object, set] : boxes[size_t(b)].sets)
                byObject_[size_t(object)].push_back(b);
        prefix_ = universes;
        taken_.assign(size_t(m_), false);
        weight_.assign(size_t(m_), 0);
    }

    ~Sweep()
    {
        if (usesKept_)
            keptInUse_ = false;
    }
    Sweep(const Sweep &) = delete;
    Sweep &operator=(const Sweep &) = delete;

    Ending run()
    {
        std::vector<int> all(boxes_.size());
        for (int b = 0; b < int(all.size()); ++b)
            all[size_t(b)] = b;
        go(all, 0);
        // In an order of their own, not in that of the sweep: by the objects in turn, each
        // compared by its elements as an ascending list.
        std::sort(regions_.begin(), regions_.end(), [](const Region &a, const Region &b) {
            for (size_t o = 0; o < a.size(); ++o)
                if (!(a[o] == b[o]))
                    return Bits::lexicographicallyLess(a[o], b[o]);
            return false;
        });
        for (const Region &region : regions_)
            report_(region);
        return stopped_ ? Ending::Stopped : limited_ ? Ending::Limited : undecided_ ? Ending::Undecided : Ending::Complete;
    }

private:
    // The set a box lets through on an object, or nullptr when it does not test the object.
    const Bits *setOf(int box, int object) const
    {
        const auto &sets = boxes_[size_t(box)].sets;
        const auto it = std::lower_bound(sets.begin(), sets.end(), object,
                                         [](const std::pair<int, Bits> &s, int o) { return s.first < o; });
        return it != sets.end() && it->first == object ? &it->second : nullptr;
    }

    // The object to split on next: among those not taken yet, the one that weighs most in the
    // surviving boxes, a box weighing the more the fewer objects it has left to decide (one
    // with a single object left holds, on that object, a part of the space outright); the
    // smallest number among equals, so that a space is always swept alike. -1 when a surviving
    // box has no object left: it holds all that is left.
    int choose(const std::vector<int> &survivors)
    {
        touched_.clear();
        for (int b : survivors) {
            int open = 0;
            for (const auto &[object, set] : boxes_[size_t(b)].sets)
                open += !taken_[size_t(object)];
            if (open == 0) {
                for (int o : touched_)
                    weight_[size_t(o)] = 0;
                return -1;
            }
            const double w = std::ldexp(1.0, -std::min(open, 60));
            for (const auto &[object, set] : boxes_[size_t(b)].sets)
                if (!taken_[size_t(object)]) {
                    if (weight_[size_t(object)] == 0)
                        touched_.push_back(object);
                    weight_[size_t(object)] += w;
                }
        }
        int best = -1;
        for (int o : touched_) {
            const double w = weight_[size_t(o)];
            if (best < 0 || w > weight_[size_t(best)] || (w == weight_[size_t(best)] && o < best))
                best = o;
        }
        for (int o : touched_)
            weight_[size_t(o)] = 0;
        return best;
    }

    // The working lists of one level of the sweep, kept from one visit to the next: the
    // sweep goes through millions of levels on a large base.
    struct Level {
        std::vector<int> free, testing, held, next;
        std::vector<const Bits *> sets;
        std::vector<Bits> classes;
        std::vector<std::vector<int>> holders;  // the first classes.size() are in use
        std::vector<quint64> hashes;            // of each class's holders, to compare them quickly
        std::vector<size_t> order;
    };

    // survivors: the boxes that hold the part of the space taken so far (prefix_ on the taken
    // objects), ascending; depth: how many objects are taken.
    void go(const std::vector<int> &survivors, size_t depth)
    {
        if (stopped_ || limited_ || undecided_)
            return;
        if (++nodes_ > maxSteps_) {
            undecided_ = true;
            return;
        }
        if (tick_ && nodes_ % 4096 == 0 && !tick_()) {
            stopped_ = true;
            return;
        }
        if (survivors.empty()) {
            found();  // the objects not taken are whole in prefix_
            return;
        }
        const int k = choose(survivors);
        if (k < 0)
            return;
        if (levels_.size() <= depth)
            levels_.emplace_back();
        Level &l = levels_[depth];

        // The classes of the elements of object k: elements held by the same boxes go together.
        l.free.clear();
        l.testing.clear();
        l.sets.clear();
        for (int b : survivors) {
            if (const Bits *s = setOf(b, k)) {
                l.testing.push_back(b);
                l.sets.push_back(s);
            } else {
                l.free.push_back(b);
            }
        }
        const Bits &universe = universes_[size_t(k)];
        l.classes.clear();
        l.hashes.clear();
        for (int e = 0; e < universe.size(); ++e) {
            if (!universe.test(e))
                continue;
            l.held.clear();
            quint64 hash = 1469598103934665603ull;
            for (size_t i = 0; i < l.testing.size(); ++i)
                if (l.sets[i]->test(e)) {
                    l.held.push_back(l.testing[i]);
                    hash = (hash ^ quint64(i)) * 1099511628211ull;
                }
            size_t c = 0;
            while (c < l.classes.size() && !(l.hashes[c] == hash && l.holders[c] == l.held))
                ++c;
            if (c == l.classes.size()) {
                l.classes.emplace_back(universe.size());
                if (l.holders.size() <= c)
                    l.holders.emplace_back();
                l.holders[c] = l.held;
                l.hashes.push_back(hash);
            }
            l.classes[c].set(e);
        }
        // The classes that the fewest boxes hold first: an uncovered region, where there is
        // one, lies that way.
        l.order.resize(l.classes.size());
        for (size_t c = 0; c < l.order.size(); ++c)
            l.order[c] = c;
        std::stable_sort(l.order.begin(), l.order.end(),
                         [&](size_t a, size_t b) { return l.holders[a].size() < l.holders[b].size(); });
        taken_[size_t(k)] = true;
        for (size_t c : l.order) {
            if (stopped_ || limited_ || undecided_)
                break;
            // Both lists keep the ascending order of survivors: merged, not sorted.
            const std::vector<int> &holders = l.holders[c];
            l.next.resize(l.free.size() + holders.size());
            std::merge(l.free.begin(), l.free.end(), holders.begin(), holders.end(), l.next.begin());
            prefix_[size_t(k)] = l.classes[c];
            go(l.next, depth + 1);
        }
        taken_[size_t(k)] = false;
        prefix_[size_t(k)] = universe;
    }

    // Widens the region in prefix_ object by object as far as it stays uncovered, then
    // keeps it unless it was found before.
    void found()
    {
        Region region = prefix_;
        // For each box, on how many objects it misses the region, and (when one) which.
        std::vector<int> &misses = misses_, &only = only_;
        misses.assign(boxes_.size(), 0);
        only.assign(boxes_.size(), -1);
        for (int b = 0; b < int(boxes_.size()); ++b)
            for (const auto &[object, set] : boxes_[size_t(b)].sets)
                if (!set.intersects(region[size_t(object)])) {
                    ++misses[size_t(b)];
                    only[size_t(b)] = object;
                }
        for (int object = 0; object < m_; ++object) {
            Bits blocked(universes_[size_t(object)].size());
            for (int b : byObject_[size_t(object)])
                if (misses[size_t(b)] == 1 && only[size_t(b)] == object)
                    blocked |= *setOf(b, object);
            Bits wider = universes_[size_t(object)].minus(blocked);
            wider |= region[size_t(object)];
            if (wider == region[size_t(object)])
                continue;
            for (int b : byObject_[size_t(object)]) {
                const Bits *s = setOf(b, object);
                if (!s->intersects(region[size_t(object)]) && s->intersects(wider)) {
                    // It now meets the region here: it still misses it elsewhere.
                    if (--misses[size_t(b)] == 1)
                        for (const auto &[o, set] : boxes_[size_t(b)].sets)
                            if (o != object && !set.intersects(region[size_t(o)])) {
                                only[size_t(b)] = o;
                                break;
                            }
                }
            }
            region[size_t(object)] = wider;
        }
        quint64 key = 0;
        for (const Bits &set : region)
            key = set.hash(key);
        auto &same = seen_[key];
        for (size_t r : same)
            if (regions_[r] == region)
                return;
        if (int(regions_.size()) >= maxRegions_) {
            limited_ = true;
            return;
        }
        same.push_back(regions_.size());
        regions_.push_back(std::move(region));
    }

    const std::vector<Bits> &universes_;
    const std::vector<Box> &boxes_;
    const std::function<void(const Region &)> &report_;
    const std::function<bool()> &tick_;
    const int m_;
    std::vector<std::vector<int>> byObject_;
    Region prefix_;                  // on a taken object its class, on the others the universe
    std::vector<char> taken_;        // per object: split on, on the way down to here
    std::vector<double> weight_;     // per object, while choosing: its weight in the surviving boxes
    std::vector<int> touched_;       // the objects counted
    std::vector<int> misses_, only_; // per box, while widening a region
    // By depth; a deque, so that a level stays where it is. The thread's levels are kept for
    // its next sweep (a base has as many spaces as entities and subtasks, most of them small),
    // unless a sweep is under way on it already.
    static thread_local std::deque<Level> kept_;
    static thread_local bool keptInUse_;
    std::deque<Level> own_;
    std::deque<Level> &levels_;
    const bool usesKept_;
    std::unordered_map<quint64, std::vector<size_t>> seen_;  // hash -> the regions with it
    std::vector<Region> regions_;    // found, reported when the sweep ends
    const int maxRegions_;
    const quint64 maxSteps_;
    quint64 nodes_ = 0;
    bool stopped_ = false;
    bool limited_ = false;
    bool undecided_ = false;
};

thread_local std::deque<Sweep::Level> Sweep::kept_;
thread_local bool Sweep::keptInUse_ = false;

}  // namespace

Ending uncoveredRegions(const std::vector<Bits> &universes, const std::vector<Box> &boxes,
                        const std::function<void(const Region &)> &report, const std::function<bool()> &tick,
                        int maxRegions, quint64 maxSteps)
{
    Sweep sweep(universes, boxes, report, tick, maxRegions, maxSteps);
    return sweep.run();
}

}  // namespace verification::gaps
