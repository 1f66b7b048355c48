// Steps shared by the Toom splits: sums and differences of arrays (plain
// and with one operand shifted) and exact divisions by small odd numbers.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/fast_paths.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"

namespace quillon {

// destination[0 .. count) := first + second (first - second), count >= 0;
// returns the carry (borrow) out of the top. Any of the arrays may be the
// same, or they are separate. The splits form their evaluations and
// interpolations from these, so that no pass copies an array only for the
// next one to add to it.
inline Limb sumOf(Limb* destination, const Limb* first, const Limb* second, Word count) noexcept {
    if (count <= 0) return 0;
    if constexpr (FastKernel) return fast::addArrays(destination, first, second, count);
    Limb carry = 0;
    for (Word i = 0; i < count; ++i) destination[i] = addWithCarry(first[i], second[i], carry);
    return carry;
}

inline Limb differenceOf(Limb* destination, const Limb* first, const Limb* second, Word count) noexcept {
    if (count <= 0) return 0;
    if constexpr (FastKernel) return fast::subtractArrays(destination, first, second, count);
    Limb borrow = 0;
    for (Word i = 0; i < count; ++i) destination[i] = subtractWithBorrow(first[i], second[i], borrow);
    return borrow;
}

// destination[0 .. firstCount) := first +/- second for a second operand of
// secondCount <= firstCount limbs (read as zero above its top); returns the
// carry (borrow) out of the top. Same aliasing as above.
inline Limb sumOf(Limb* destination, const Limb* first, Word firstCount, const Limb* second,
                  Word secondCount) noexcept {
    Limb carry = sumOf(destination, first, second, secondCount);
    for (Word i = secondCount; i < firstCount; ++i) {
        const Limb limb = first[i] + carry;
        carry = carry & static_cast<Limb>(limb == 0);
        destination[i] = limb;
    }
    return carry;
}

inline Limb differenceOf(Limb* destination, const Limb* first, Word firstCount, const Limb* second,
                         Word secondCount) noexcept {
    Limb borrow = differenceOf(destination, first, second, secondCount);
    for (Word i = secondCount; i < firstCount; ++i) {
        const Limb limb = first[i];
        destination[i] = limb - borrow;
        borrow = borrow & static_cast<Limb>(limb == 0);
    }
    return borrow;
}

// destination[0 .. count) := first +/- second * 2^bits (0 < bits <
// LimbBits), both operands of count >= 0 limbs, in one pass: the shifted
// limb is formed on the way from the operand limb and the one below it.
// Returns what belongs above the top: the bits shifted out plus the carry
// (minus the borrow, as the amount still owed). Same aliasing as sumOf.
template <bool Subtract>
inline Limb combineShifted(Limb* destination, const Limb* first, const Limb* second, Word count, int bits) noexcept {
    unsigned char carry = 0;
    Limb below = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb limb = second[i];
        const Limb shifted = (limb << bits) | (below >> (LimbBits - bits));
        below = limb;
        carry = Subtract ? fast::subtractBorrow(carry, first[i], shifted, destination[i])
                         : fast::addCarry(carry, first[i], shifted, destination[i]);
    }
    return (below >> (LimbBits - bits)) + carry;
}

inline Limb sumShifted(Limb* destination, const Limb* first, const Limb* second, Word count, int bits) noexcept {
    return combineShifted<false>(destination, first, second, count, bits);
}

inline Limb differenceShifted(Limb* destination, const Limb* first, const Limb* second, Word count,
                              int bits) noexcept {
    return combineShifted<true>(destination, first, second, count, bits);
}

// destination[0 .. count) := |first - second|, first of `count` limbs and
// second of secondCount <= count (read as zero above its top); returns
// whether first - second is negative.
inline bool absoluteDifference(Limb* destination, const Limb* first, Word count, const Limb* second,
                               Word secondCount) noexcept {
    const bool negative = compareLimbs(first, count, second, secondCount) < 0;
    if (negative) {  // second's limbs above its top are zero, and so are first's there
        differenceOf(destination, second, first, secondCount);
        clearLimbs(destination + secondCount, count - secondCount);
    } else {
        const Limb borrow = differenceOf(destination, first, second, secondCount);
        copyLimbs(destination + secondCount, first + secondCount, count - secondCount);
        subtractLimb(destination + secondCount, count - secondCount, borrow);
    }
    return negative;
}

// array[0 .. count) := array / divisor, for an array known to be a multiple
// of a divisor that divides 2^LimbBits - 1 (3 and 5 do in both widths).
// With B = 2^LimbBits and m = (B - 1) / divisor, 1 / divisor = -m / (1 - B)
// = -m (1 + B + B^2 + ...) in the B-adic numbers, so the quotient is
// Q = -(m X) (1 + B + B^2 + ...) modulo B^count, that is Q = B Q - m X:
// each quotient limb is the one below it minus the low limb of m a_i, the
// high limb of m a_(i-1) and the borrows owed (at most two). The limb
// products are independent of one another; only subtractions are chained,
// and no division instruction is involved.
template <Limb Divisor>
void divideExactly(Limb* array, Word count) noexcept {
    static_assert(Divisor > 1 && static_cast<Limb>(~Limb{0}) % Divisor == 0, "the divisor divides 2^LimbBits - 1");
    constexpr Limb factor = static_cast<Limb>(~Limb{0}) / Divisor;
    Limb below = 0;      // the quotient limb below
    Limb highBelow = 0;  // the high limb of m a_(i-1)
    Limb owed = 0;
    for (Word i = 0; i < count; ++i) {
        Limb high;
        const Limb low = multiplyFull(array[i], factor, high);
        const Limb sum = low + highBelow;
        Limb borrows = static_cast<Limb>(sum < low);
        const Limb subtrahend = sum + owed;
        borrows += static_cast<Limb>(subtrahend < sum);
        const Limb quotient = below - subtrahend;
        borrows += static_cast<Limb>(below < subtrahend);
        array[i] = quotient;
        below = quotient;
        highBelow = high;
        owed = borrows;
    }
}

}  // namespace quillon
