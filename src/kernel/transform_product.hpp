// The product of very long operands through number-theoretic transforms.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// The longest product (firstCount + secondCount limbs) the transform takes;
// longer products are first cut into pieces by the caller.
Word transformProductLimit() noexcept;

// The number of points of the transforms that transformProduct would use
// for operands of these lengths (its cost is about length log2(length)).
Word transformLength(Word firstCount, Word secondCount) noexcept;

// product := first * second, all firstCount + secondCount limbs, for
// operands of at least one limb whose counts add up to at most
// transformProductLimit(). The product is written in full (its contents on
// entry do not matter) and is separate from both operands; the operands are
// same-or-separate, and one array passed twice is transformed once. Scratch
// of about six times the product's length comes from the working heap;
// throws AllocationFailure when it cannot be had.
void transformProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount);

}  // namespace quillon
