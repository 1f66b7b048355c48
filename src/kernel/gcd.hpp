// The greatest common divisor of two magnitudes.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// result := gcd(first, second) for two non-zero magnitudes (top zero limbs
// allowed); returns the limb count of the gcd, whose top limb is non-zero.
// result must hold min(firstCount, secondCount) limbs and be separate from
// both operands, which are only read. Scratch comes from the working heap;
// throws AllocationFailure when it cannot be had.
Word greatestCommonDivisorLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second,
                                Word secondCount);

}  // namespace quillon
