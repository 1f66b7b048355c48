// The half-gcd (HGCD) of Moller's subquadratic gcd: a reduction of a pair
// (see gcd_reduction.hpp) to about half its length, found recursively from
// the leading limbs and applied with the kernel's fast products.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/gcd_reduction.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

// A reduction matrix with multi-limb entries, each in its own block of
// `capacity` limbs; limbs past size() are zero in every entry. Scratch from
// the working heap (AllocationFailure when it cannot be had).
class ReductionMatrix {
public:
    // The identity, for entries of up to entryLimbs limbs.
    explicit ReductionMatrix(Word entryLimbs);

    const Limb* entry(int row, int column) const noexcept { return entries_ + (2 * row + column) * capacity_; }
    Word size() const noexcept { return size_; }

    // M := M S.
    void multiplyBySmall(const SmallReduction& step) noexcept;
    // Column `target` += quotient times the other column: M := M (1 q; 0 1)
    // for target 1, M (1 0; q 1) for target 0.
    void addColumnMultiple(int target, const Limb* quotient, Word quotientCount);
    // M := M other (seven products, Strassen-Winograd).
    void multiplyBy(const ReductionMatrix& other);

private:
    Limb* entryToChange(int row, int column) noexcept { return entries_ + (2 * row + column) * capacity_; }
    void updateSize() noexcept;

    ScratchLimbs storage_;
    Word capacity_;
    Word size_ = 1;
    Limb* entries_;
};

// The half-gcd of a, b < B^count (B = 2^LimbBits, count >= 1, both arrays of
// count limbs, in place): reduces them to alpha, beta >= B^s, s = count / 2 +
// 1, as far as single steps allow, multiplying `matrix` (the identity on
// entry, with room for count - count / 2 + 1 limbs) by the reduction. Returns
// the limb count of the longer reduced value, or 0 when not even one step
// was possible (then a, b and matrix are unchanged). Problems of at least
// recursionFrom limbs recurse on their leading halves; shorter ones take
// Lehmer steps throughout.
Word halfGcd(Limb* a, Limb* b, Word count, ReductionMatrix& matrix, Word recursionFrom);

// For a and b of count limbs that hold alpha' B^p + a0 and beta' B^p + b0,
// where (alpha', beta') is the pair a half-gcd with matrix M left in their
// limbs from p up and a0, b0 < B^p are the original low limbs: makes them
// M^-1 (a; b) of the whole original pair and returns the limb count of the
// longer one.
Word applyMatrixToLowerLimbs(Limb* a, Limb* b, Word count, Word p, const ReductionMatrix& matrix);

}  // namespace quillon
