// The reduction step shared by the Lehmer gcd and the half-gcd: a matrix of
// one-limb cofactors found from the leading double limbs of two magnitudes,
// and its application to the whole magnitudes in one pass over the limbs.
//
// A reduction of a pair (a, b) is a matrix M = (m00 m01; m10 m11) of
// non-negative integers with determinant 1, a product of the elementary
// steps (1 q; 0 1) (a -= q b) and (1 0; q 1) (b -= q a), with
//     (a; b) = M (alpha; beta),   alpha = m11 a - m01 b,  beta = m00 b - m10 a,
// and alpha, beta >= a floor F. Since the determinant is 1, gcd(alpha, beta)
// = gcd(a, b). From a = m00 alpha + m01 beta >= (m00 + m01) F each row sum
// of M is below a / F.
//
// Taking x and y as the bits of a and b from bit position P up (the same P
// for both), with a, b < 2^(P + 2 LimbBits), a reduction of (x, y) with the
// floor 2^(LimbBits + 1) has row sums below 2^(LimbBits - 1), and applied to
// the whole magnitudes it leaves alpha, beta > 2^P (2^(LimbBits + 1) -
// 2^(LimbBits - 1)) >= 2^(P + LimbBits): about LimbBits - 1 bits fewer than
// a, and never negative (Moller's half-gcd lemma on the top part).
#pragma once

#include <cstdint>

#include "core/build_parameters.hpp"

namespace quillon {

#if QUILLON_LIMB_BITS == 64
using SignedDoubleLimb = __int128;
#else
using SignedDoubleLimb = std::int64_t;
#endif

// A reduction whose entries fit in one limb (see above).
struct SmallReduction {
    Limb m00, m01, m10, m11;
};

// A reduction of two double limbs with the floor 2^(LimbBits + 1) by
// subtractive Euclid steps, found on their leading single limbs (see
// gcd_reduction.cpp); false, leaving `reduction` unspecified, when it finds
// no step (always when either value is below the floor). It stops where the
// leading limbs cannot decide the next step: for most pairs whose larger value
// has its top bit set within a few bits of the floor, far above it when the
// values are close or a remainder is close to zero.
bool reduceDoubleLimbs(DoubleLimb a, DoubleLimb b, SmallReduction& reduction) noexcept;

// The 2 * LimbBits bits of limbs[0 .. count) from bit `position` up, with zeros
// past the end.
DoubleLimb doubleLimbWindow(const Limb* limbs, Word count, Word position) noexcept;

// (a; b) := M^-1 (a; b) over count limbs, in place, for a reduction M of
// the whole pair (the results are non-negative and fit in count limbs).
void applyReductionInverse(Limb* a, Limb* b, Word count, const SmallReduction& reduction) noexcept;

}  // namespace quillon
