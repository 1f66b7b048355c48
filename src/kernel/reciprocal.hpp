// Division by a fixed divisor through its precomputed Newton reciprocal.
//
// A divisor used for many divisions (a modulus, a power of ten of the
// decimal conversions, the divisor of a long quotient) pays once for an
// approximate reciprocal R ~ B^(2m + ReciprocalGuardLimbs) / D (B =
// 2^LimbBits, m the divisor's limbs); every division of at most 2m limbs
// then costs two limb products instead of a long division. The reciprocal
// is only approximate: the division corrects its estimate, so every
// quotient and remainder is exact.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

// Limbs of precision the reciprocal carries beyond the divisor's length.
constexpr Word ReciprocalGuardLimbs = 2;

// Limbs a reciprocal of `precision` limbs (see below) may take.
Word reciprocalCapacity(Word precision) noexcept;

// reciprocal := B^(2m + ReciprocalGuardLimbs) / divisor within a few units,
// for a divisor of m >= 1 limbs whose top limb is not zero, by Newton's
// iteration (long division below a length measured in kernel/tuning).
// reciprocal holds reciprocalCapacity(m) limbs, written in full; returns its
// significant limbs. Throws AllocationFailure.
Word computeReciprocal(Limb* reciprocal, const Limb* divisor, Word divisorCount);

// The same with `precision` >= m limbs of precision: reciprocal := B^(m +
// precision + ReciprocalGuardLimbs) / divisor within a few units, into
// reciprocalCapacity(precision) limbs. It lets one window of a division take
// up to `precision` quotient limbs, for numbers longer than twice the
// divisor. A precision from 3 to m - 1 gives the reciprocal of the
// divisor's top `precision` limbs instead (computeReciprocal of those
// limbs), with which a window takes precision - 2 quotient limbs (see
// reciprocalQuotientLimbs). Throws AllocationFailure.
Word computeReciprocal(Limb* reciprocal, const Limb* divisor, Word divisorCount, Word precision);

// The quotient limbs one window of divideByReciprocal yields with a
// reciprocal of this precision for a divisor of divisorCount limbs.
Word reciprocalQuotientLimbs(Word divisorCount, Word precision) noexcept;

// low[0 .. count) := (first * second) mod B^count, written in full, for
// operands of at least one limb in either order and count >= 1; low is
// separate from both operands. Mulders' short product from the Karatsuba
// threshold up to DivisionTransformThreshold (kernel/tuning, see
// reciprocal.cpp), the full product outside. Throws AllocationFailure.
void multiplyLowLimbs(Limb* low, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                      Word count);

// product[0 .. firstCount + secondCount) (zero-filled on entry, separate
// from the operands) := first * second less some of its partial products
// first[i] second[j] B^(i + j) with i + j < from, never one above: so it
// is at most the product and short of it by less than min(firstCount,
// secondCount) B^(from + 1). Operands of at least one limb in either
// order; Mulders' short product as multiplyLowLimbs, mirrored. Throws
// AllocationFailure.
void multiplyHighLimbs(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                       Word from);

// A reciprocal as computeReciprocal left it: its limbs, their significant
// count and the precision it was computed with.
struct ReciprocalLimbs {
    const Limb* limbs;
    Word count;
    Word precision;
};

// quotient := floor(N / divisor), numberCount - divisorCount + 1 limbs
// written in full; remainder (when not null) := N mod divisor, divisorCount
// limbs written in full; N is number[0 .. numberCount) shifted down by
// numberShift bits (0 <= numberShift < LimbBits), read as it is needed,
// so that a caller dividing a shifted number needs no shifted copy.
// numberCount >= divisorCount, the divisor's top limb is not zero and
// `reciprocal` is its computeReciprocal. Destinations are separate from the
// operands and from each other. The number is divided in windows from the
// top, each of at most divisorCount + reciprocalQuotientLimbs limbs and two
// products. With FixedOperands::Transformed, a number of several windows
// has the reciprocal and the divisor transformed once for all of them when
// the products are long (see TransformedOperand): about a fifth faster for
// three windows, for scratch of twelve to twenty times the divisor's limbs
// while it lasts (the divisor's transforms and their roots).
// Throws AllocationFailure.
enum class FixedOperands { Multiplied, Transformed };
void divideByReciprocal(Limb* quotient, Limb* remainder, const Limb* number, Word numberCount, const Limb* divisor,
                        Word divisorCount, const ReciprocalLimbs& reciprocal, int numberShift = 0,
                        FixedOperands fixedOperands = FixedOperands::Multiplied);

// A divisor together with its reciprocal, for callers that divide by it
// again and again (a reduction modulo a fixed modulus). The divisor's limbs
// are referenced, not copied: they must stay unchanged while the object is
// in use. Throws AllocationFailure.
class FixedDivisor {
public:
    // divisor: `count` limbs, count >= 1, the top limb not zero.
    FixedDivisor(const Limb* divisor, Word count);
    FixedDivisor(const FixedDivisor&) = delete;
    FixedDivisor& operator=(const FixedDivisor&) = delete;

    Word limbCount() const noexcept { return count_; }

    // As divideByReciprocal, under its contract.
    void divide(Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const;

    // remainder := number mod divisor (limbCount() limbs written in full), for
    // numberCount >= limbCount(); remainder separate from number.
    void reduce(Limb* remainder, const Limb* number, Word numberCount) const;

private:
    const Limb* divisor_;
    Word count_;
    ScratchLimbs reciprocal_;
    Word reciprocalCount_;
};

}  // namespace quillon
