#include "numtheory/size_bounds.hpp"

#include <cmath>

#include "kernel/linear.hpp"

namespace quillon {

bool exceedsRecordSize(double bitCount) noexcept {
    const double capacityBits = static_cast<double>(maximumLimbCount()) * LimbBits;
    return bitCount > capacityBits * (1.0 + 1e-9) + LimbBits;
}

double significantBits(const Z* z) noexcept {
    return static_cast<double>(highestBit(readLimbs(z), limbCountOf(z)) + 1);
}

double magnitudeLowerBound(const Z* z) noexcept {
    // Beyond 2^2000 the exact figure no longer matters (every bound built
    // from it exceeds any memory), so long values saturate to infinity.
    constexpr Word SaturatingLimbs = 2000 / LimbBits;
    const Word top = limbCountOf(z) - 1;
    if (top >= SaturatingLimbs) return HUGE_VAL;
    return std::ldexp(static_cast<double>(readLimbs(z)[top]), static_cast<int>(top * LimbBits));
}

}  // namespace quillon
