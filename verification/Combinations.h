#pragma once
// The order in which the completeness test goes through the combinations of values of the
// determining objects, computed from a combination's position instead of from a list.
//
// The test builds its combinations object by object: it starts with one per value of the
// first object; each further object with values w0 .. ws-1 first appends, for every value but
// the last and for every combination present, a copy extended by that value, and then extends
// the combinations present by the last value. For {a1, a2} and {b1, b2, b3} that gives
// (a1,b3) (a2,b3) (a1,b1) (a2,b1) (a1,b2) (a2,b2).
//
// Read as a number, the position is a mixed-radix number whose lowest digit belongs to the
// first object; a digit d of any later object stands for its value d-1, and 0 for its last
// value. So the combinations can be produced one by one, in the same order, without ever
// holding them: an odometer over the digits.

#include <QList>
#include <QtGlobal>

#include <vector>

namespace verification {

class CombinationOrder {
public:
    // The number of values of each object, in the order the objects were collected; every
    // count at least 1.
    explicit CombinationOrder(QList<int> valueCounts);

    int objects() const { return int(counts_.size()); }
    // The number of combinations (a product that may well exceed any integer type).
    double count() const;
    // The number of combinations when it fits in 64 bits.
    bool countFits() const { return fits_; }
    quint64 exactCount() const { return exact_; }

    // The value of object k that digit d stands for.
    int valueOfDigit(int k, int d) const
    {
        if (k == 0)
            return d;
        return d == 0 ? counts_[k] - 1 : d - 1;
    }

    // The value indexes of the combination at a position (position < exactCount()).
    QList<int> at(quint64 position) const;

    // The odometer: first() stands on the first combination, next() moves on and returns
    // false after the last. values() holds the value index of each object.
    void first();
    bool next();
    const std::vector<int> &values() const { return values_; }
    // The share of the combinations gone through before the current one, from 0 to 1.
    double done() const;

private:
    QList<int> counts_;
    std::vector<int> digits_;
    std::vector<int> values_;
    quint64 exact_ = 0;
    bool fits_ = true;
};

}  // namespace verification
