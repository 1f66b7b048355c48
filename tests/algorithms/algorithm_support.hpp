// Helpers of the algorithm tests, which call the kernel's internal functions
// on limb vectors and compare with GMP.
#pragma once

#include "core/build_parameters.hpp"
#include "support/arith_support.hpp"

namespace qa {

using qt::AllOnes;
using qt::GuardedLimbs;
using qt::Limbs;
using qt::Mpz;
using qt::Random;
using qt::TopBit;
using quillon::Limb;
using quillon::Word;

inline Word wordCount(const Limbs& limbs) { return static_cast<Word>(limbs.size()); }

inline void toMpz(Mpz& out, const Limbs& limbs) { qt::limbsToMpz(out, limbs.data(), limbs.size()); }

inline Limbs toLimbs(const Mpz& value, size_t count) { return qt::mpzToLimbs(value, count); }

// Random limbs of the test patterns with the top limb made non-zero, and in
// half of the cases its top bit set (a normalised divisor).
inline Limbs randomDivisor(Random& random, size_t count) {
    Limbs limbs = random.limbs(count);
    if (limbs.back() == 0) limbs.back() = 1 + random.below(AllOnes);
    if (random.below(2) == 0) limbs.back() |= TopBit;
    return limbs;
}

// A dividend of `count` limbs for `divisor`: random patterns, a multiple of
// the divisor nudged by one either way, or one whose top limbs repeat the
// divisor's (the quotient estimates' edge).
inline Limbs randomDividend(Random& random, size_t count, const Limbs& divisor) {
    Limbs dividend = random.limbs(count);
    switch (random.below(4)) {
    case 1: {
        Mpz y, factor, multiple;
        toMpz(y, divisor);
        Limbs factorLimbs = random.limbs(count - divisor.size() + 1);
        toMpz(factor, factorLimbs);
        mpz_mul(multiple, y, factor);
        if (random.below(2) == 0) mpz_add_ui(multiple, multiple, 1);
        else if (mpz_sgn(multiple.value) > 0) mpz_sub_ui(multiple, multiple, 1);
        mpz_tdiv_r_2exp(multiple, multiple, count * qt::LimbBits);
        return toLimbs(multiple, count);
    }
    case 2:
        for (size_t i = 0; i < divisor.size() && i < count; ++i)
            dividend[count - 1 - i] = divisor[divisor.size() - 1 - i];
        return dividend;
    default:
        return dividend;
    }
}

// quotient and remainder of dividend / divisor by GMP, in the given limb counts.
inline void referenceDivision(const Limbs& dividend, const Limbs& divisor, size_t quotientCount,
                              size_t remainderCount, Limbs& quotient, Limbs& remainder) {
    Mpz x, y, q, r;
    toMpz(x, dividend);
    toMpz(y, divisor);
    mpz_tdiv_qr(q, r, x, y);
    quotient = toLimbs(q, quotientCount);
    remainder = toLimbs(r, remainderCount);
}

}  // namespace qa
