// The powers of ten that split decimal conversions, and, for the long ones,
// the Newton reciprocals of their odd parts, which turn the division by a
// power into two products (see divide()).
//
// The digit counts of the powers form a halving chain from the top down:
// d, then ChunkDigits x ceil(d / (2 ChunkDigits)), and so on down to
// ChunkDigits. A conversion of w digits splits at the smallest power of at
// least w / 2 digits, so its parts have at most half of its digits (rounded
// up to whole chunks) and split again at the next power down: the recursion
// stays balanced whatever the length.
//
// The table keeps only the odd part 5^d of each power 10^d = 5^d 2^d: the
// factor 2^d is a shift, and 5^d has log2(5) / log2(10), about 70 %, of
// the limbs of 10^d, so every product and division with it is that much
// shorter. Each odd part is the square of the one below it, divided by
// 5^ChunkDigits where the chain rounded up a chunk.
//
// A parsing table small enough to be cached also keeps its long odd parts
// transformed for the transform product (TransformedOperand), so that every
// product by one of them, in every later conversion too, transforms only
// the value it scales (see scale()).
#pragma once

#include <cstddef>
#include <optional>

#include "core/build_parameters.hpp"
#include "kernel/scratch.hpp"
#include "kernel/transform_product.hpp"

namespace quillon {

class DecimalPowers {
public:
    static constexpr int MaximumLevels = 48;
    enum class Use { Multiplying, Dividing };

    // The chain of powers up to one of at least `topDigits` digits (and at
    // least ChunkDigits); for Use::Dividing also the reciprocals of the long
    // ones. Throws AllocationFailure.
    DecimalPowers(std::size_t topDigits, Use use);
    DecimalPowers(const DecimalPowers&) = delete;
    DecimalPowers& operator=(const DecimalPowers&) = delete;

    int levels() const noexcept { return chain_.levels; }
    std::size_t topDigits() const noexcept { return digits(levels() - 1); }
    // The significant limbs of the power 10^digits(level).
    Word limbCount(int level) const noexcept { return decimalCount_[level]; }
    std::size_t digits(int level) const noexcept { return chain_.digits[level]; }
    // The level that splits a conversion of `digitCount` digits: the
    // smallest whose power has at least digitCount / 2 digits (the top level
    // when none has); its power then has fewer than digitCount digits
    // whenever digitCount exceeds ChunkDigits.
    int splittingLevel(std::size_t digitCount) const noexcept;

    // quotient := floor(number / power), remainder := number mod power, for
    // the power of `level` (m = limbCount(level) limbs). quotient is
    // zero-filled with room for numberCount - m + 2 limbs, remainder with
    // room for m limbs; both are separate from number, which is only read.
    // numberCount >= m and the number's top limb is not zero. Throws
    // AllocationFailure.
    void divide(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const;

    // product := value * power / B^scaleOffset(level) for the power of
    // `level`, which is exact: the power's lowest scaleOffset(level) limbs
    // are zero. product has room for valueCount + limbCount(level) + 1 limbs
    // (their contents on entry do not matter) and is separate from value
    // (valueCount >= 1). Returns the significant limbs of the product.
    // Values of up to scaledLimit(level) limbs, the longest that a
    // conversion splitting at the level scales, take the odd part's
    // transform when the table keeps it. Throws AllocationFailure.
    Word scale(int level, Limb* product, const Limb* value, Word valueCount) const;
    Word scaleOffset(int level) const noexcept { return static_cast<Word>(digits(level) / LimbBits); }

private:
    // The digit counts of the powers, smallest first.
    struct Chain {
        int levels;
        std::size_t digits[MaximumLevels];
    };
    static Chain chainUpTo(std::size_t topDigits) noexcept;
    static Word limbBound(std::size_t digits) noexcept;
    static Word reciprocalSlot(std::size_t digits, bool extended) noexcept;
    static std::size_t powerBlockSize(const Chain& chain) noexcept;
    static std::size_t reciprocalBlockSize(const Chain& chain, bool extended) noexcept;
    bool dropsChunk(int level) const noexcept { return digits(level) < 2 * digits(level - 1); }
    const Limb* oddPart(int level) const noexcept { return powers_.data() + offset_[level]; }
    void computePower(int level);
    void computeReciprocal(int level);
    Word scaledLimit(int level) const noexcept;
    void transformOddParts();
    void divideOddPart(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount,
                       Word shift) const;

    const Chain chain_;
    int firstReciprocal_;  // levels from here on have a reciprocal
    bool extendedReciprocals_;
    ScratchLimbs powers_;
    ScratchLimbs reciprocals_;
    Word offset_[MaximumLevels] = {};
    Word count_[MaximumLevels] = {};         // limbs of the odd part 5^d
    Word decimalCount_[MaximumLevels] = {};  // limbs of the power 10^d
    Word reciprocalOffset_[MaximumLevels] = {};
    Word reciprocalCount_[MaximumLevels] = {};
    Word reciprocalPrecision_[MaximumLevels] = {};
    // The odd parts kept transformed; the longest lends its roots to the
    // others.
    std::optional<TransformedOperand> transformed_[MaximumLevels];
};

// The table a conversion works with: the process's cached table of its use
// when that reaches at least `topDigits` digits, else one built for this
// call, which stays cached for later calls when it is small enough (see the
// essay in decimal_powers.cpp). Throws AllocationFailure.
class DecimalPowersLease {
public:
    DecimalPowersLease(std::size_t topDigits, DecimalPowers::Use use);
    ~DecimalPowersLease();
    DecimalPowersLease(const DecimalPowersLease&) = delete;
    DecimalPowersLease& operator=(const DecimalPowersLease&) = delete;

    const DecimalPowers& table() const noexcept;

    struct Entry;

private:
    Entry* entry_;
};

// Releases the cached tables (at unload, when no call is running).
void releaseCachedDecimalPowers() noexcept;

// Whether a table of powers up to `topDigits` digits is small enough to be
// kept across calls (Tuned::DecimalPowerCacheLimbs).
bool fitsDecimalPowerCache(std::size_t topDigits) noexcept;

// A limb count that certainly holds any value below 10^digitCount.
inline Word limbsForDigits(std::size_t digitCount) noexcept {
    return static_cast<Word>(static_cast<double>(digitCount) * 3.3219280948873626 / LimbBits) + 2;
}

}  // namespace quillon
