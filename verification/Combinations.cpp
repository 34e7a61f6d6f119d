/*
 * Walks the combinations of the object values in a fixed order, one position at a time. The
 * constructor computes the exact 64-bit count while it fits and calls first(). at() decodes a
 * single position, first() and next() step an odometer that keeps values_ in step with digits_,
 * and done() reads off the progress.
 */
#include "verification/Combinations.h"

#include <utility>

namespace verification {

CombinationOrder::CombinationOrder(QList<int> valueCounts) : counts_(std::move(valueCounts))
{
    // No objects gives zero combinations, not one.
    exact_ = counts_.isEmpty() ? 0 : 1;
    for (int c : counts_) {
        Q_ASSERT(c >= 1);
        // After an overflow, fits_ stays false and the remaining products are skipped.
        if (fits_ && __builtin_mul_overflow(exact_, quint64(c), &exact_))
            fits_ = false;
    }
    if (!fits_)
        exact_ = 0;
    first();
}

double CombinationOrder::count() const
{
    if (counts_.isEmpty())
        return 0;
    double n = 1;
    for (int c : counts_)
        n *= c;
    return n;
}

QList<int> CombinationOrder::at(quint64 position) const
{
    QList<int> out;
    out.reserve(counts_.size());
    for (int k = 0; k < counts_.size(); ++k) {
        // For counts {2,3}, position 3 gives digit 1 and value 1 for object 0, then digit 1 and
        // value 0 for object 1.
        const int d = int(position % quint64(counts_[k]));
        position /= quint64(counts_[k]);
        out << valueOfDigit(k, d);
    }
    return out;
}

void CombinationOrder::first()
{
    digits_.assign(counts_.size(), 0);
    values_.resize(counts_.size());
    for (int k = 0; k < counts_.size(); ++k)
        values_[k] = valueOfDigit(k, 0);
}

bool CombinationOrder::next()
{
    for (int k = 0; k < counts_.size(); ++k) {
        if (++digits_[k] < counts_[k]) {
            values_[k] = valueOfDigit(k, digits_[k]);
            return true;
        }
        // Carry: the digit wraps to 0, which for a later object means its last value.
        digits_[k] = 0;
        values_[k] = valueOfDigit(k, 0);
    }
    return false;
}

double CombinationOrder::done() const
{
    // The position over the count, read from the lowest digit up: each digit adds its share
    // of the next one's unit.
    double share = 0;
    for (int k = 0; k < counts_.size(); ++k)
        share = (digits_[k] + share) / counts_[k];
    return share;
}

}  // namespace verification
