// The powers of ten that split decimal conversions: 10^(ChunkDigits x 2^k)
// for k = 0, 1, 2, ..., each the square of the one before, and, for the
// long ones, their scaled reciprocals, which turn the division by a power
// into two products (see divide()).
#pragma once

#include <cstddef>

#include "core/build_parameters.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

class DecimalPowers {
public:
    static constexpr int MaximumLevels = 48;
    enum class Use { Multiplying, Dividing };

    // Every power whose limb count can stay at or below `largestLimbCount`;
    // for Use::Dividing also the reciprocals of the long ones. Throws
    // AllocationFailure.
    DecimalPowers(Word largestLimbCount, Use use);
    DecimalPowers(const DecimalPowers&) = delete;
    DecimalPowers& operator=(const DecimalPowers&) = delete;

    int levels() const noexcept { return levels_; }
    const Limb* limbs(int level) const noexcept { return powers_.data() + offset_[level]; }
    Word limbCount(int level) const noexcept { return count_[level]; }
    static std::size_t digits(int level) noexcept { return static_cast<std::size_t>(ChunkDigits) << level; }

    // quotient := floor(number / power), remainder := number mod power, for
    // the power of `level` (m limbs). quotient is zero-filled with room for
    // numberCount - m + 2 limbs, remainder with room for m limbs; both are
    // separate from number, which is only read. numberCount >= m. Throws
    // AllocationFailure.
    void divide(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const;

private:
    static Word limbBound(int level) noexcept;
    static int levelsUpTo(Word largestLimbCount) noexcept;
    static std::size_t blockSize(int levels, bool reciprocals) noexcept;
    void computeReciprocal(int level);

    int levels_;
    int firstReciprocal_;  // levels from here on have a reciprocal
    ScratchLimbs powers_;
    ScratchLimbs reciprocals_;
    Word offset_[MaximumLevels] = {};
    Word count_[MaximumLevels] = {};
    Word reciprocalOffset_[MaximumLevels] = {};
    Word reciprocalCount_[MaximumLevels] = {};
};

// A limb count that certainly holds any value below 10^digitCount.
inline Word limbsForDigits(std::size_t digitCount) noexcept {
    return static_cast<Word>(static_cast<double>(digitCount) * 3.3219280948873626 / LimbBits) + 2;
}

}  // namespace quillon
