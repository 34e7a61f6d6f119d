#pragma once
// The uncovered regions of a space of determining objects, found by sweeping instead of by
// going through every combination.
//
// Each object is a dimension with a finite set of elements: the admissible values of a
// symbolic entity, or the pieces into which the comparands of numeric conditions cut a
// numeric entity's line (below the first, the first itself, between the first and the
// second, ..., above the last). A rule is a box: on each object it tests, the set of elements
// its conditions let through; on the others, any element. A point no box holds is uncovered.
//
// The sweep takes the objects one at a time, each time the one that weighs most in the boxes
// still in play (a box the more, the fewer objects it leaves open): the choice follows the
// rules, never the order in which the entities were entered, so that a covered space is
// decided in a few steps however its entities are numbered. On an
// object, the elements that the same boxes hold behave alike, so they form one class and are
// followed together; a class that no box holds any more is an uncovered region at once,
// whatever the objects not yet taken, and one that a box holds whole on the objects left is
// covered. The work follows the shape of the boxes, never the product of the set sizes. Each
// region found is then widened, object by object, as far as it stays uncovered, so that every
// region reported is maximal (no uncovered region holds it) and together they are exactly the
// uncovered points; a region met twice is reported once. The regions are reported when the
// sweep ends, ordered by the objects in turn, so that the path the sweep took does not show.

#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

namespace verification::gaps {

// A set of the elements 0 .. size-1 of one object. Most objects have a few elements: up to 64
// are held in place, without an allocation, since the sweep makes and copies many sets.
class Bits {
public:
    Bits() = default;
    explicit Bits(int size) : size_(size)
    {
        if (size > 64)
            more_.assign(size_t((size + 63) / 64), 0);
    }
    static Bits all(int size);

    int size() const { return size_; }
    void set(int i) { data()[i / 64] |= quint64(1) << (i % 64); }
    void reset(int i) { data()[i / 64] &= ~(quint64(1) << (i % 64)); }
    bool test(int i) const { return (data()[i / 64] >> (i % 64)) & 1; }
    bool none() const;
    int count() const;
    bool intersects(const Bits &other) const;
    bool contains(const Bits &other) const;  // other is a subset of this
    Bits &operator&=(const Bits &other);
    Bits &operator|=(const Bits &other);
    Bits minus(const Bits &other) const;
    bool operator==(const Bits &other) const = default;
    quint64 hash(quint64 seed) const;
    // The elements in order, compared as ascending lists (a list before its extensions).
    static bool lexicographicallyLess(const Bits &a, const Bits &b);

private:
    int words() const { return (size_ + 63) / 64; }
    quint64 *data() { return size_ > 64 ? more_.data() : &one_; }
    const quint64 *data() const { return size_ > 64 ? more_.data() : &one_; }

    int size_ = 0;
    quint64 one_ = 0;             // the elements, for a size up to 64
    std::vector<quint64> more_;   // the elements, for a larger size
};

// A rule's box: the objects it tests (ascending) with the elements it lets through, each set
// within the object's universe and not empty.
struct Box {
    std::vector<std::pair<int, Bits>> sets;
};

// One set per object.
using Region = std::vector<Bits>;

// How a sweep ended.
enum class Ending {
    Complete,   // every uncovered point lies in a region reported
    Limited,    // the limit of regions was reached: more regions exist than were reported
    Undecided,  // the limit of steps was reached first: whether the rest of the space is
                // covered is not known (there may be no uncovered point at all)
    Stopped,    // tick asked to stop
};

// The uncovered space of many rules that each test a few of many objects is, written as
// regions, beyond any reader (its size grows exponentially with the rules): a sweep reports at
// most this many regions and takes at most this many steps for one space.
inline constexpr int kMaxRegions = 50;
inline constexpr quint64 kMaxSteps = 200000;

// universes: per object, the elements that can occur (a concluded entity takes only the values
// its rules conclude). tick is called every so often and stops the sweep by returning false.
Ending uncoveredRegions(const std::vector<Bits> &universes, const std::vector<Box> &boxes,
                        const std::function<void(const Region &)> &report, const std::function<bool()> &tick = {},
                        int maxRegions = kMaxRegions, quint64 maxSteps = kMaxSteps);

}  // namespace verification::gaps
