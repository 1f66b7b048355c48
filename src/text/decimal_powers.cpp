#include "text/decimal_powers.hpp"

#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"

namespace quillon {

Word DecimalPowers::limbBound(int level) noexcept { return limbsForDigits(digits(level)); }

int DecimalPowers::levelsUpTo(Word largestLimbCount) noexcept {
    int levels = 1;
    while (levels < MaximumLevels && limbBound(levels) <= largestLimbCount) ++levels;
    return levels;
}

std::size_t DecimalPowers::blockSize(int levels) noexcept {
    std::size_t total = 0;
    for (int level = 0; level < levels; ++level) total += static_cast<std::size_t>(limbBound(level));
    return total;
}

// Each slot holds limbBound(level) limbs, enough for the square of the slot
// below it (twice a bound is at most the bound of twice the digits), and is
// zero-filled as the product requires.
DecimalPowers::DecimalPowers(Word largestLimbCount)
    : levels_(levelsUpTo(largestLimbCount)), block_(blockSize(levels_)) {
    Word offset = 0;
    for (int level = 0; level < levels_; ++level) {
        offset_[level] = offset;
        offset += limbBound(level);
    }
    block_[0] = ChunkBase;
    count_[0] = 1;
    for (int level = 1; level < levels_; ++level) {
        Limb* square = block_.data() + offset_[level];
        const Limb* root = limbs(level - 1);
        multiplyLimbs(square, root, count_[level - 1], root, count_[level - 1]);
        count_[level] = significantLimbs(square, 2 * count_[level - 1]);
    }
}

}  // namespace quillon
