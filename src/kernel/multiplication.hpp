// The limb product.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/fast_paths.hpp"

namespace quillon {

// Both operands need at least this many limbs for the three-product split;
// below it the schoolbook method runs.
constexpr Word SplitThreshold = 52;

// product := first * second, all firstCount + secondCount limbs.
// product must be zero-filled on entry and separate from both operands; the
// operands are same-or-separate (squaring passes one array twice).
// Scratch comes from the working heap; throws AllocationFailure when it
// cannot be had (the product is then unspecified).
void multiplyLimbs(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount);

// The same product, under the same contract, for callers that see only its
// value: long, roughly balanced operands may also take a five-product split.
void multiplyLimbsTuned(Limb* product, const Limb* first, Word firstCount, const Limb* second,
                        Word secondCount);

// The tuned product of two operands given in either order: the one with
// more limbs goes first, as the product's split methods expect.
inline void multiplyLimbsLongerFirst(Limb* product, const Limb* first, Word firstCount, const Limb* second,
                                     Word secondCount) {
    if (secondCount > firstCount) multiplyLimbsTuned(product, second, secondCount, first, firstCount);
    else multiplyLimbsTuned(product, first, firstCount, second, secondCount);
}

// True where the kernel has the straight-line product of four by four limbs
// below: in a 64-bit process with the flag-preserving multiply, and in every
// 32-bit one.
inline bool hasFourByFourProduct() noexcept { return LimbBits == 32 || fast::productRowsAvailable(); }

// The portable loop's straight-line four by four product (see
// schoolbookProduct), the 32-bit builds' four by four product.
void fixedProductOfFours(Limb* product, const Limb* first, const Limb* second) noexcept;

// product[0 .. 8) := first[0 .. 4) * second[0 .. 4) in one straight-line
// piece, every product limb written (the product needs no zero fill), the
// arrays as above; only where hasFourByFourProduct().
inline void multiplyFourByFour(Limb* product, const Limb* first, const Limb* second) noexcept {
    if constexpr (LimbBits == 32) fixedProductOfFours(product, first, second);
    else fast::productOfFours(product, first, second);
}

}  // namespace quillon
