// The greatest common divisor of two magnitudes.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// result := gcd(first, second) for two non-zero magnitudes (top zero limbs
// allowed); returns the limb count of the gcd, whose top limb is non-zero.
// result must hold min(firstCount, secondCount) limbs and be separate from
// both operands, which are only read. Scratch comes from the working heap;
// throws AllocationFailure when it cannot be had. Pairs of at least
// Tuned::HalfGcdThreshold limbs take the half-gcd, shorter ones Lehmer's
// method.
Word greatestCommonDivisorLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second,
                                Word secondCount);

// The same gcd under the same contract by Lehmer's method alone (double-limb
// reductions and divisions), whatever the length.
Word lehmerGcdLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second, Word secondCount);

// The same gcd under the same contract with the half-gcd on pairs of at
// least halfGcdFrom limbs (>= 3), its recursion from recursionFrom limbs
// (>= 4), and Lehmer's method below.
Word halfGcdLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  Word halfGcdFrom, Word recursionFrom);

}  // namespace quillon
