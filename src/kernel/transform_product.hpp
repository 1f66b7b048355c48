// The product of very long operands through number-theoretic transforms.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// Whether transformProduct takes operands of these lengths (at least one
// limb each); longer products are first cut into pieces by the caller.
bool transformTakes(Word firstCount, Word secondCount) noexcept;

// The number of transform points that transformProduct would use for
// operands of these lengths, and its cost in units of one point's share of
// a transform (about length log2(length) over its pieces).
Word transformLength(Word firstCount, Word secondCount) noexcept;
double transformCost(Word firstCount, Word secondCount) noexcept;

// product := first * second, all firstCount + secondCount limbs, for
// operands that transformTakes(). The product is written in full (its
// contents on entry do not matter) and is separate from both operands; the
// operands are same-or-separate, and one array passed twice is transformed
// once. Scratch of about twice the product's length comes from the working
// heap (the product itself holds one of the residue arrays and the second
// operand's pieces); throws AllocationFailure when it cannot be had.
void transformProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount);

}  // namespace quillon
