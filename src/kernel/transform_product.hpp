// The product of very long operands through number-theoretic transforms.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

// Whether transformProduct takes operands of these lengths (at least one
// limb each); longer products are first cut into pieces by the caller.
bool transformTakes(Word firstCount, Word secondCount) noexcept;

// The number of transform points that transformProduct would use for
// operands of these lengths, and its cost in units of one point's share of
// a level of a transform (length log2(length) over its pieces, and the
// loads, joins and recombination in those units).
Word transformLength(Word firstCount, Word secondCount) noexcept;
double transformCost(Word firstCount, Word secondCount) noexcept;

// How many of the product's top coefficients transformProduct finds
// directly, from products of the operands' top fields, instead of by one
// more transform piece (0 for none).
Word transformDirectCoefficients(Word firstCount, Word secondCount) noexcept;

// The chunks, of this many limbs, that transformProduct cuts the longer
// operand into (each chunk's product with the shorter operand one transform
// product that transforms the shorter operand once for all), or 0 when it
// multiplies the whole operands at once.
Word transformChunkLimbs(Word firstCount, Word secondCount) noexcept;

// product := first * second, all firstCount + secondCount limbs, for
// operands that transformTakes(). The product is written in full (its
// contents on entry do not matter) and is separate from both operands; the
// operands are same-or-separate, and one array passed twice is transformed
// once. Scratch of about twice the product's length comes from the working
// heap (the product itself holds one of the residue arrays and the second
// operand's pieces), for operands cut into chunks (transformChunkLimbs)
// about fifteen times one chunk's product; throws AllocationFailure when it
// cannot be had.
void transformProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount);

// An operand of several transform products, transformed once: modulo each
// prime, every piece of the transforms that transformProduct would use for
// it and an operand of `otherLimit` limbs (transformTakes(count,
// otherLimit)), so that each product transforms only the other operand,
// two transforms in three. It keeps that product's length (transformLength)
// three times, the operand's top fields for the product's direct
// coefficients (transformDirectCoefficients) and each prime's roots from
// the working heap; the roots of a `rootsFrom` whose transforms are not
// shorter serve instead, as long as it lives. Throws AllocationFailure. The
// operand's limbs are read only while it is constructed.
class TransformedOperand {
public:
    TransformedOperand(const Limb* operand, Word count, Word otherLimit, const TransformedOperand* rootsFrom = nullptr);

    // product := the operand times other, count + otherCount limbs written
    // in full, for 1 <= otherCount <= otherLimit; product separate from
    // other. Scratch as transformProduct's; throws AllocationFailure.
    void multiply(Limb* product, const Limb* other, Word otherCount) const;

    // The longest transform that its root tables serve.
    Word rootsLength() const noexcept { return rootsLength_; }

private:
    // The roots of `donor` serve when it is not null.
    TransformedOperand(const Limb* operand, Word count, Word otherLimit, const TransformedOperand* donor, int);

    Word count_;
    Word otherLimit_;
    Word rootsLength_;         // the longest transform that the root tables serve
    ScratchLimbs transforms_;  // each prime's transformed pieces, then its roots unless they are shared
    const Limb* roots_;        // each prime's root tables, one after the other
};

}  // namespace quillon
