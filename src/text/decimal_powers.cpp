#include "text/decimal_powers.hpp"

#include <cstring>

#include "kernel/division.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

// Division by a power through its reciprocal.
//
// For the power P of m limbs let s = 2m + GuardLimbs and R ~ B^s / P (B =
// 2^LimbBits), within a few units. For a number N < B^(2m) the estimate q' =
// floor(floor(N / B^(m-1)) R / B^(s-m+1)) then differs from q = floor(N / P)
// by a few units at most: R's error moves it by less than N / B^s <
// B^-GuardLimbs, and the dropped low limbs of N by at most B^(m-1) / P <= 1.
// So N - q' P needs only a couple of additions or subtractions of P to become
// the remainder; those corrections make the result exact whatever the error.
// The division thus costs two products of about m by m limbs, which the
// kernel's split product makes subquadratic, where long division costs m^2
// limb products.
//
// The reciprocals come from one another: P_k = P_(k-1)^2, so the square of
// R_(k-1), moved to the scale of P_k, approximates R_k with a relative error
// of about 2 B^-(m/2 + GuardLimbs). One Newton step, R := R + R (B^s - P R) /
// B^s, squares that error, leaving R within about 4 B^(1 - GuardLimbs) plus
// the truncations, a few units, of B^s / P_k. The corrections of divide()
// absorb that, so the quotients never depend on the estimate, only the
// number of corrections does. The first reciprocal of the table comes from
// one long division.
namespace {

constexpr Word GuardLimbs = 2;
// Powers shorter than this are divided by long division; measured with the
// formatting benchmark, where the product's split method begins to pay.
constexpr Word ReciprocalThreshold = Tuned::ReciprocalThreshold;
constexpr Word ReciprocalSlack = GuardLimbs + 8;

// product := first * second (zero-filled, separate); an empty operand
// leaves the product 0.
void multiplyInto(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    if (firstCount == 0 || secondCount == 0) return;
    multiplyLimbsLongerFirst(product, first, firstCount, second, secondCount);
}

void negateLimbs(Limb* limbs, Word count) noexcept {
    for (Word i = 0; i < count; ++i) limbs[i] = ~limbs[i];
    addLimb(limbs, count, 1);
}

// reciprocal := floor(B^shift / divisor) within a few units, by one Newton
// step from `estimate` (estimateCount limbs, relative error well below
// B^-(divisorCount / 2)); the reciprocal has room for estimateCount + 2 limbs
// and is zero-filled. Returns its significant limb count.
Word refineReciprocal(Limb* reciprocal, const Limb* estimate, Word estimateCount, const Limb* divisor,
                      Word divisorCount, Word shift) {
    const Word capacity = estimateCount + 2;
    copyLimbs(reciprocal, estimate, estimateCount);
    // One Newton step: error := B^shift - divisor x estimate, taken with its sign.
    const Word productCount = divisorCount + estimateCount;
    const Word errorCount = (productCount > shift + 1 ? productCount : shift + 1) + 1;
    ScratchLimbs product(static_cast<std::size_t>(productCount));
    multiplyInto(product.data(), divisor, divisorCount, estimate, estimateCount);
    ScratchLimbs error(static_cast<std::size_t>(errorCount));
    error[static_cast<std::size_t>(shift)] = 1;
    const bool negative = subtractLimbs(error.data(), errorCount, product.data(), productCount) != 0;
    if (negative) negateLimbs(error.data(), errorCount);
    const Word errorSignificant = significantLimbs(error.data(), errorCount);
    const Word stepCount = estimateCount + errorSignificant;
    ScratchLimbs step(static_cast<std::size_t>(stepCount));
    multiplyInto(step.data(), estimate, estimateCount, error.data(), errorSignificant);
    if (stepCount > shift) {
        const Word correction = significantLimbs(step.data() + shift, stepCount - shift);
        if (negative) subtractLimbs(reciprocal, capacity, step.data() + shift, correction);
        else addLimbs(reciprocal, capacity, step.data() + shift, correction);
    }
    if (negative) subtractLimb(reciprocal, capacity, 1);
    return significantLimbs(reciprocal, capacity);
}

}  // namespace

DecimalPowers::Chain DecimalPowers::chainUpTo(std::size_t topDigits) noexcept {
    constexpr std::size_t chunk = ChunkDigits;
    std::size_t top = (topDigits + chunk - 1) / chunk * chunk;
    if (top < chunk) top = chunk;
    std::size_t downward[MaximumLevels];
    int levels = 0;
    for (std::size_t digits = top; levels < MaximumLevels; digits = (digits + 2 * chunk - 1) / (2 * chunk) * chunk) {
        downward[levels++] = digits;
        if (digits == chunk) break;
    }
    Chain chain{levels, {}};
    for (int level = 0; level < levels; ++level) chain.digits[level] = downward[levels - 1 - level];
    return chain;
}

Word DecimalPowers::limbBound(std::size_t digits) noexcept { return limbsForDigits(digits); }

// A reciprocal slot holds limbBound + ReciprocalSlack limbs: R < B^(m + 1 +
// GuardLimbs), its estimate has a few limbs more at most, and the refinement
// works two limbs above the estimate.
std::size_t DecimalPowers::blockSize(const Chain& chain, Word slack) noexcept {
    std::size_t total = 0;
    for (int level = 0; level < chain.levels; ++level)
        total += static_cast<std::size_t>(limbBound(chain.digits[level]) + slack);
    return total;
}

// Each power slot holds limbBound(digits) + 1 limbs, zero-filled as the
// product requires, which takes the square of the power below before any
// division by ChunkBase: a power below 10^d has at most floor(d c) + 1 limbs
// (c = log2(10) / LimbBits), so its square takes at most 2 floor(d c) + 2,
// while the level above, of 2d or 2d - ChunkDigits digits, gets at least
// floor((2d - ChunkDigits) c) + 3 >= floor(2 d c) + 2, as ChunkDigits c < 1.
DecimalPowers::DecimalPowers(std::size_t topDigits, Use use)
    : chain_(chainUpTo(topDigits)),
      firstReciprocal_(chain_.levels),
      powers_(blockSize(chain_, 1)),
      reciprocals_(use == Use::Dividing ? blockSize(chain_, ReciprocalSlack) : 1) {
    Word offset = 0;
    Word reciprocalOffset = 0;
    for (int level = 0; level < levels(); ++level) {
        offset_[level] = offset;
        offset += limbBound(digits(level)) + 1;
        reciprocalOffset_[level] = reciprocalOffset;
        reciprocalOffset += limbBound(digits(level)) + ReciprocalSlack;
    }
    powers_[0] = ChunkBase;
    count_[0] = 1;
    for (int level = 1; level < levels(); ++level) {
        computePower(level);
        if (use == Use::Dividing && firstReciprocal_ == levels() && count_[level] >= ReciprocalThreshold)
            firstReciprocal_ = level;
    }
    for (int level = firstReciprocal_; level < levels(); ++level) computeReciprocal(level);
}

int DecimalPowers::splittingLevel(std::size_t digitCount) const noexcept {
    int level = 0;
    while (level + 1 < levels() && 2 * digits(level) < digitCount) ++level;
    return level;
}

void DecimalPowers::computePower(int level) {
    Limb* square = powers_.data() + offset_[level];
    const Limb* root = limbs(level - 1);
    const Word squareCount = 2 * count_[level - 1];
    multiplyLimbsTuned(square, root, count_[level - 1], root, count_[level - 1]);
    if (dropsChunk(level)) divideByLimb(square, squareCount, ChunkBase);  // exact: 10^(2d) / 10^ChunkDigits
    count_[level] = significantLimbs(square, squareCount);
}

void DecimalPowers::computeReciprocal(int level) {
    const Word powerCount = count_[level];
    const Word shift = 2 * powerCount + GuardLimbs;
    Limb* reciprocal = reciprocals_.data() + reciprocalOffset_[level];
    if (level == firstReciprocal_) {
        ScratchLimbs numerator(static_cast<std::size_t>(shift + 1));
        numerator[static_cast<std::size_t>(shift)] = 1;
        const Word quotientCount = shift + 2 - powerCount;
        ScratchLimbs quotient(static_cast<std::size_t>(quotientCount));
        divideLimbs(quotient.data(), numerator.data(), shift + 1, limbs(level), powerCount, nullptr, 0);
        reciprocalCount_[level] = significantLimbs(quotient.data(), quotientCount);
        copyLimbs(reciprocal, quotient.data(), reciprocalCount_[level]);
        return;
    }
    // The square of the reciprocal below, times ChunkBase where this level
    // dropped a chunk, on the scale of this level: R_(k-1)^2 ~ B^(4m' + 2
    // GuardLimbs) / P_(k-1)^2, P_k = P_(k-1)^2 (/ ChunkBase), and this level's
    // scale is B^(2m + GuardLimbs).
    const Word lowerCount = reciprocalCount_[level - 1];
    const Word lowerShift = 2 * count_[level - 1] + GuardLimbs;
    const Word squareCount = 2 * lowerCount + 1;
    ScratchLimbs square(static_cast<std::size_t>(squareCount));
    const Limb* lower = reciprocals_.data() + reciprocalOffset_[level - 1];
    multiplyLimbsTuned(square.data(), lower, lowerCount, lower, lowerCount);
    if (dropsChunk(level)) square[static_cast<std::size_t>(squareCount - 1)] = multiplyByLimb(square.data(), squareCount - 1, ChunkBase);
    const Word dropped = 2 * lowerShift - shift;
    const Word estimateCount = significantLimbs(square.data() + dropped, squareCount - dropped);
    reciprocalCount_[level] =
        refineReciprocal(reciprocal, square.data() + dropped, estimateCount, limbs(level), powerCount, shift);
}

void DecimalPowers::divide(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const {
    const Word powerCount = count_[level];
    const Limb* power = limbs(level);
    if (level < firstReciprocal_ || numberCount > 2 * powerCount) {
        divideLimbs(quotient, number, numberCount, power, powerCount, remainder, 0);
        return;
    }
    const Word shift = 2 * powerCount + GuardLimbs;
    const Limb* reciprocal = reciprocals_.data() + reciprocalOffset_[level];
    const Word reciprocalCount = reciprocalCount_[level];
    const Word quotientCapacity = numberCount - powerCount + 2;
    // q' from the top limbs of N only: N's lowest m - 1 limbs change q' by
    // at most B^(m-1) / P <= 1.
    const Word dropped = powerCount - 1;
    const Word topCount = numberCount - dropped;
    const Word topShift = shift - dropped;
    const Word productCount = topCount + reciprocalCount;
    ScratchLimbs product(static_cast<std::size_t>(productCount));
    multiplyInto(product.data(), number + dropped, topCount, reciprocal, reciprocalCount);
    Word estimateCount =
        productCount > topShift ? significantLimbs(product.data() + topShift, productCount - topShift) : 0;
    if (estimateCount > quotientCapacity) estimateCount = quotientCapacity;  // q' <= q + a few never needs more
    copyLimbs(quotient, product.data() + topShift, estimateCount);
    // N - q' P, then the few corrections that make it the remainder.
    const Word restCount = numberCount + 1;
    ScratchLimbs rest(static_cast<std::size_t>(restCount));
    copyLimbs(rest.data(), number, numberCount);
    bool negative = false;
    if (estimateCount > 0) {
        ScratchLimbs estimateTimesPower(static_cast<std::size_t>(estimateCount + powerCount));
        multiplyInto(estimateTimesPower.data(), quotient, estimateCount, power, powerCount);
        negative = subtractLimbs(rest.data(), restCount, estimateTimesPower.data(), estimateCount + powerCount) != 0;
    }
    // A carry out of the top limb while adding the power back means the
    // two's-complement difference has crossed back to non-negative.
    while (negative) {
        negative = addLimbs(rest.data(), restCount, power, powerCount) == 0;
        subtractLimb(quotient, quotientCapacity, 1);
    }
    while (compareLimbs(rest.data(), restCount, power, powerCount) >= 0) {
        subtractLimbs(rest.data(), restCount, power, powerCount);
        addLimb(quotient, quotientCapacity, 1);
    }
    copyLimbs(remainder, rest.data(), powerCount);
}

}  // namespace quillon
