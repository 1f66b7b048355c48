// The powers of ten that split decimal conversions: 10^(ChunkDigits x 2^k)
// for k = 0, 1, 2, ..., each the square of the one before.
#pragma once

#include <cstddef>

#include "core/build_parameters.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

class DecimalPowers {
public:
    static constexpr int MaximumLevels = 48;

    // Every power whose limb count can stay at or below `largestLimbCount`.
    // Throws AllocationFailure.
    explicit DecimalPowers(Word largestLimbCount);
    DecimalPowers(const DecimalPowers&) = delete;
    DecimalPowers& operator=(const DecimalPowers&) = delete;

    int levels() const noexcept { return levels_; }
    const Limb* limbs(int level) const noexcept { return block_.data() + offset_[level]; }
    Word limbCount(int level) const noexcept { return count_[level]; }
    static std::size_t digits(int level) noexcept { return static_cast<std::size_t>(ChunkDigits) << level; }

private:
    static Word limbBound(int level) noexcept;
    static int levelsUpTo(Word largestLimbCount) noexcept;
    static std::size_t blockSize(int levels) noexcept;

    int levels_;
    ScratchLimbs block_;
    Word offset_[MaximumLevels] = {};
    Word count_[MaximumLevels] = {};
};

// A limb count that certainly holds any value below 10^digitCount.
inline Word limbsForDigits(std::size_t digitCount) noexcept {
    return static_cast<Word>(static_cast<double>(digitCount) * 3.3219280948873626 / LimbBits) + 2;
}

}  // namespace quillon
