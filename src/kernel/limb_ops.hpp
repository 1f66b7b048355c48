// The primitive steps on single limbs that every kernel loop is built from:
// add with carry, subtract with borrow, the full double-width product and the
// division of a double-width number by one limb.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

constexpr Limb AllOnes = ~Limb{0};
constexpr Limb TopBit = Limb{1} << (LimbBits - 1);

// sum + carry-in; carry is 0 or 1 on entry and on return.
inline Limb addWithCarry(Limb a, Limb b, Limb& carry) noexcept {
    Limb sum = a + b;
    Limb carryOut = sum < a;
    Limb result = sum + carry;
    carryOut |= result < sum;
    carry = carryOut;
    return result;
}

// a - b - borrow-in; borrow is 0 or 1 on entry and on return.
inline Limb subtractWithBorrow(Limb a, Limb b, Limb& borrow) noexcept {
    Limb difference = a - b;
    Limb borrowOut = a < b;
    Limb result = difference - borrow;
    borrowOut |= difference < borrow;
    borrow = borrowOut;
    return result;
}

// a * b as (high, low).
inline Limb multiplyFull(Limb a, Limb b, Limb& high) noexcept {
    DoubleLimb product = static_cast<DoubleLimb>(a) * b;
    high = static_cast<Limb>(product >> LimbBits);
    return static_cast<Limb>(product);
}

#if !defined(QUILLON_PORTABLE_KERNEL) && (defined(__x86_64__) || defined(__i386__))
#define QUILLON_DIVISION_INSTRUCTION 1
// divideDouble below in the processor's division instruction, which divides
// a double limb by a limb (the compiler would call its double-width division
// routine instead).
inline Limb divideDoubleByInstruction(Limb high, Limb low, Limb divisor, Limb& remainder) noexcept {
    Limb quotient;
    asm("div %[divisor]" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), [divisor] "r"(divisor) : "cc");
    return quotient;
}
#endif

// (high * 2^LimbBits + low) / divisor with high < divisor; remainder out.
constexpr Limb divideDouble(Limb high, Limb low, Limb divisor, Limb& remainder) noexcept {
#ifdef QUILLON_DIVISION_INSTRUCTION
    if (!__builtin_is_constant_evaluated()) return divideDoubleByInstruction(high, low, divisor, remainder);
#endif
    DoubleLimb dividend = (static_cast<DoubleLimb>(high) << LimbBits) | low;
    remainder = static_cast<Limb>(dividend % divisor);
    return static_cast<Limb>(dividend / divisor);
}

// A normalised divisor d (highest bit set) with its reciprocal
// v = floor((b^2 - 1) / d) - b, b = 2^LimbBits, which turns each division of
// a double limb by d into two limb products and a few corrections (the
// division by an invariant integer of Moller and Granlund) instead of a
// double-width division instruction, or in the 32-bit builds a call into the
// compiler's 64-bit division routine.
struct LimbReciprocal {
    Limb divisor;
    Limb reciprocal;
};

constexpr LimbReciprocal reciprocalOf(Limb normalisedDivisor) noexcept {
    Limb ignored = 0;
    return {normalisedDivisor, divideDouble(~normalisedDivisor, AllOnes, normalisedDivisor, ignored)};
}

// (high * 2^LimbBits + low) / d with high < d, through the reciprocal; the
// remainder comes out in `remainder`.
//
// With v the reciprocal, (q1, q0) = v high + (high + 1) b + low is formed in
// two limbs. The candidate q1 is at most one too large, which shows as
// r = low - q1 d (mod b) exceeding q0; after that repair a remainder still
// at least d means the quotient was one too small (rare).
inline Limb divideByReciprocal(Limb high, Limb low, const LimbReciprocal& d, Limb& remainder) noexcept {
    Limb productHigh;
    Limb productLow = multiplyFull(d.reciprocal, high, productHigh);
    Limb carry = 0;
    productLow = addWithCarry(productLow, low, carry);
    Limb quotient = productHigh + high + carry + 1;
    Limb rest = low - quotient * d.divisor;
    if (rest > productLow) {
        --quotient;
        rest += d.divisor;
    }
    if (rest >= d.divisor) {
        ++quotient;
        rest -= d.divisor;
    }
    remainder = rest;
    return quotient;
}

// Any non-zero divisor, prepared once for many divisions through its
// reciprocal: the shift that normalises it and the normalised reciprocal.
// Shifting the double limb left by the same amount leaves each quotient as
// it is and scales the remainder, which is shifted back.
struct LimbDivisor {
    int shift;
    LimbReciprocal normalised;
};

constexpr LimbDivisor limbDivisorOf(Limb divisor) noexcept {
    int shift = 0;
    while (((divisor << shift) >> (LimbBits - 1)) == 0) ++shift;
    return {shift, reciprocalOf(divisor << shift)};
}

// (high * 2^LimbBits + low) / d with high < d; the remainder comes out.
inline Limb divideByDivisor(Limb high, Limb low, const LimbDivisor& d, Limb& remainder) noexcept {
    const Limb top = d.shift == 0 ? high : (high << d.shift) | (low >> (LimbBits - d.shift));
    const Limb quotient = divideByReciprocal(top, low << d.shift, d.normalised, remainder);
    remainder >>= d.shift;
    return quotient;
}

// Calls step(index) for index = 0 to count - 1 in order, four calls to a
// round of the loop, so that the work of neighbouring limbs can overlap
// (independent products, or one carry kept in the flag).
template <typename Step>
inline void forEachLimb(Word count, Step step) noexcept {
    Word index = 0;
    for (; index + 4 <= count; index += 4) {
        step(index);
        step(index + 1);
        step(index + 2);
        step(index + 3);
    }
    for (; index < count; ++index) step(index);
}

// Number of zero bits above the highest set bit; value must be non-zero.
inline int leadingZeros(Limb value) noexcept {
    if constexpr (LimbBits == 64) return __builtin_clzll(value);
    else return __builtin_clz(value);
}

// Number of zero bits below the lowest set bit; value must be non-zero.
inline int trailingZeros(Limb value) noexcept {
    if constexpr (LimbBits == 64) return __builtin_ctzll(value);
    else return __builtin_ctz(value);
}

}  // namespace quillon
