// The limb division.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// quotient := floor(dividend * 2^(LimbBits * offsetLimbs) / divisor), and, when
// remainder is not null, the remainder in its first min(dividendCount,
// trimmed divisor count) limbs. The divisor's zero top limbs are trimmed off.
// quotient must be zero-filled over dividendCount + offsetLimbs - trimmed + 1
// limbs; destinations are separate from the operands and from each other.
// Returns false, touching and allocating nothing, when every divisor limb is
// zero. Throws AllocationFailure when the work areas cannot be had.
bool divideLimbs(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor, Word divisorCount,
                 Limb* remainder, Word offsetLimbs);

// The most dividend limbs divideShortLimbs takes.
constexpr Word ShortDivisionDividendLimbs = 32;

// divideLimbs with offset 0 for a divisor of 2 to 4 limbs with a non-zero top
// limb and a dividend of divisorCount to ShortDivisionDividendLimbs limbs,
// its running remainder in registers, so that it never fails: quotient[0 ..
// dividendCount - divisorCount] is written in full (it needs no zero fill)
// and may be the dividend's own array; remainder, when not null,
// [0 .. divisorCount), is written last and may be the dividend's array too
// (not the quotient's).
void divideShortLimbs(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                      Word divisorCount, Limb* remainder) noexcept;

// The same quotient and remainder as divideLimbs with offset 0, into the same
// buffers, for callers that see only the values: divisors and quotients of
// at least Tuned::DivisionRecursionThreshold limbs are divided block by
// block, recursively, with the limb product doing most of the work (scratch
// from the working heap throughout); shorter ones by divideLimbs.
bool divideLimbsRecursively(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                            Word divisorCount, Limb* remainder);

// The same quotient and remainder as divideLimbsRecursively, into the same
// buffers (the quotient written in full, zero-filled or not), through a
// Newton reciprocal (kernel/reciprocal.hpp): the quotient, or the divisor
// when shorter, is taken in Tuned::NewtonDivisionWindows windows, each
// through the reciprocal of the divisor's top limbs with two products.
// dividendCount is at least the trimmed divisor's count. Throws
// AllocationFailure.
bool divideLimbsByNewtonReciprocal(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                                   Word divisorCount, Limb* remainder);

// The same again, each size by its fastest method: divideLimbsByNewtonReciprocal
// for very long divisors and quotients, else divideLimbsRecursively.
bool divideLimbsBlockwise(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                          Word divisorCount, Limb* remainder);

}  // namespace quillon
