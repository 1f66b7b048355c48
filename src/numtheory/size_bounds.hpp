// Cheap lower bounds on the size of a result, so that a power or a product
// that could never be held in memory is answered with the error value at
// once instead of running until the storage requests start to fail.
#pragma once

#include "core/record.hpp"

namespace quillon {

// True when a value of at least `bitCount` bits cannot be held in one record.
// bitCount is a lower bound computed in floating point; the test keeps a small
// margin so that rounding never rejects a result that would fit.
bool exceedsRecordSize(double bitCount) noexcept;

// The number of significant bits of a finite record's magnitude (0 for 0).
double significantBits(const Z* z) noexcept;

// A lower bound on a finite record's magnitude: its top limb at its place
// (exact for one limb), or +infinity for values far beyond any count.
double magnitudeLowerBound(const Z* z) noexcept;

}  // namespace quillon
