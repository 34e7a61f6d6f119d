#include "verification/Gaps.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>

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
    return std::all_of(words_.begin(), words_.end(), [](quint64 w) { return w == 0; });
}

int Bits::count() const
{
    int n = 0;
    for (quint64 w : words_)
        n += std::popcount(w);
    return n;
}

bool Bits::intersects(const Bits &other) const
{
    for (size_t i = 0; i < words_.size() && i < other.words_.size(); ++i)
        if (words_[i] & other.words_[i])
            return true;
    return false;
}

bool Bits::contains(const Bits &other) const
{
    for (size_t i = 0; i < other.words_.size(); ++i)
        if (other.words_[i] & ~(i < words_.size() ? words_[i] : 0))
            return false;
    return true;
}

Bits &Bits::operator&=(const Bits &other)
{
    for (size_t i = 0; i < words_.size(); ++i)
        words_[i] &= i < other.words_.size() ? other.words_[i] : 0;
    return *this;
}

Bits &Bits::operator|=(const Bits &other)
{
    for (size_t i = 0; i < words_.size() && i < other.words_.size(); ++i)
        words_[i] |= other.words_[i];
    return *this;
}

Bits Bits::minus(const Bits &other) const
{
    Bits out = *this;
    for (size_t i = 0; i < out.words_.size() && i < other.words_.size(); ++i)
        out.words_[i] &= ~other.words_[i];
    return out;
}

void Bits::appendKey(QByteArray &key) const
{
    key.append(reinterpret_cast<const char *>(words_.data()), qsizetype(words_.size() * sizeof(quint64)));
    key.append('|');
}

namespace {

class Sweep {
public:
    Sweep(const std::vector<Bits> &universes, const std::vector<Box> &boxes,
          const std::function<void(const Region &)> &report, const std::function<bool()> &tick, int maxRegions,
          quint64 maxSteps)
        : universes_(universes), boxes_(boxes), report_(report), tick_(tick), m_(int(universes.size())),
          maxRegions_(maxRegions), maxSteps_(maxSteps)
    {
        lastObject_.reserve(boxes.size());
        byObject_.resize(size_t(m_));
        for (int b = 0; b < int(boxes.size()); ++b) {
            lastObject_.push_back(boxes[size_t(b)].sets.empty() ? -1 : boxes[size_t(b)].sets.back().first);
            for (const auto &[object, set] : boxes[size_t(b)].sets)
                byObject_[size_t(object)].push_back(b);
        }
        prefix_ = universes;
    }

    Ending run()
    {
        std::vector<int> all(boxes_.size());
        for (int b = 0; b < int(all.size()); ++b)
            all[size_t(b)] = b;
        go(0, all);
        return stopped_ ? Ending::Stopped : limited_ ? Ending::Limited : Ending::Complete;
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

    void go(int k, const std::vector<int> &survivors)
    {
        if (stopped_ || limited_)
            return;
        if (++nodes_ > maxSteps_) {
            limited_ = true;
            return;
        }
        if (tick_ && nodes_ % 4096 == 0 && !tick_()) {
            stopped_ = true;
            return;
        }
        for (;;) {
            if (survivors.empty()) {
                for (int j = k; j < m_; ++j)
                    prefix_[size_t(j)] = universes_[size_t(j)];
                found();
                return;
            }
            // A box that tests none of the remaining objects holds everything that is left.
            for (int b : survivors)
                if (lastObject_[size_t(b)] < k)
                    return;
            // Objects that no surviving box tests are taken whole.
            bool tested = false;
            for (int b : survivors)
                if (setOf(b, k)) {
                    tested = true;
                    break;
                }
            if (tested)
                break;
            prefix_[size_t(k)] = universes_[size_t(k)];
            ++k;
        }

        // The classes of the elements of object k: elements held by the same boxes go together.
        std::vector<int> free, testing;
        std::vector<const Bits *> sets;
        for (int b : survivors) {
            if (const Bits *s = setOf(b, k)) {
                testing.push_back(b);
                sets.push_back(s);
            } else {
                free.push_back(b);
            }
        }
        const Bits &universe = universes_[size_t(k)];
        QHash<QByteArray, int> classOf;
        std::vector<Bits> classes;
        std::vector<std::vector<int>> holders;
        for (int e = 0; e < universe.size(); ++e) {
            if (!universe.test(e))
                continue;
            QByteArray signature;
            std::vector<int> held;
            for (size_t i = 0; i < testing.size(); ++i)
                if (sets[i]->test(e)) {
                    held.push_back(testing[i]);
                    signature.append(reinterpret_cast<const char *>(&i), sizeof i);
                }
            auto it = classOf.find(signature);
            if (it == classOf.end()) {
                it = classOf.insert(signature, int(classes.size()));
                classes.emplace_back(universe.size());
                holders.push_back(std::move(held));
            }
            classes[size_t(*it)].set(e);
        }
        for (size_t c = 0; c < classes.size() && !stopped_ && !limited_; ++c) {
            std::vector<int> next = free;
            next.insert(next.end(), holders[c].begin(), holders[c].end());
            std::sort(next.begin(), next.end());
            prefix_[size_t(k)] = classes[c];
            go(k + 1, next);
        }
    }

    // Widens the region in prefix_ object by object as far as it stays uncovered, then
    // reports it unless it was reported before.
    void found()
    {
        Region region = prefix_;
        // For each box, on how many objects it misses the region, and (when one) which.
        std::vector<int> misses(boxes_.size(), 0), only(boxes_.size(), -1);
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
        QByteArray key;
        for (const Bits &s : region)
            s.appendKey(key);
        if (seen_.contains(key))
            return;
        if (int(seen_.size()) >= maxRegions_) {
            limited_ = true;
            return;
        }
        seen_.insert(key);
        report_(region);
    }

    const std::vector<Bits> &universes_;
    const std::vector<Box> &boxes_;
    const std::function<void(const Region &)> &report_;
    const std::function<bool()> &tick_;
    const int m_;
    std::vector<int> lastObject_;
    std::vector<std::vector<int>> byObject_;
    Region prefix_;
    QSet<QByteArray> seen_;
    const int maxRegions_;
    const quint64 maxSteps_;
    quint64 nodes_ = 0;
    bool stopped_ = false;
    bool limited_ = false;
};

}  // namespace

Ending uncoveredRegions(const std::vector<Bits> &universes, const std::vector<Box> &boxes,
                        const std::function<void(const Region &)> &report, const std::function<bool()> &tick,
                        int maxRegions, quint64 maxSteps)
{
    Sweep sweep(universes, boxes, report, tick, maxRegions, maxSteps);
    return sweep.run();
}

}  // namespace verification::gaps
