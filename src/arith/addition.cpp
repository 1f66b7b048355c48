#include "arith/addition.hpp"

#include "arith/short_values.hpp"
#include "core/constructors.hpp"
#include "core/operand.hpp"
#include "core/temporary.hpp"
#include "kernel/linear.hpp"

namespace quillon {

namespace {

Word compareMagnitudes(const Z* a, const Z* b) noexcept {
    return compareLimbs(readLimbs(a), limbCountOf(a), readLimbs(b), limbCountOf(b));
}

// |a| := |a| + |b| (like signs) or |a| - |b| (unlike signs, |a| >= |b|),
// in place: a grows for a longer operand and by one limb for a carry out of
// its top.
[[gnu::always_inline]] inline Z* combineInPlace(Z* a, const Z* b, bool likeSigns) {
    const Word operandCount = limbCountOf(b);
    if (operandCount > limbCountOf(a)) reDimLimbs(a, operandCount);
    const Word count = limbCountOf(a);
    a->Kind = ZKind_Number;
    if (likeSigns) {
        Limb carry = addLimbs(a->Limbs, count, readLimbs(b), operandCount);
        if (carry != 0) {
            // A top limb of 1 above the others: a is in normal form.
            reDimLimbs(a, count + 1);
            a->Limbs[count] = 1;
            return a;
        }
    } else {
        subtractLimbs(a->Limbs, count, readLimbs(b), operandCount);
    }
    return simplify(a);
}

// |a| < |b| with unlike signs: the magnitudes are exchanged (a takes a copy
// of b, a temporary keeps a's old value) so that the kernel works on the
// larger magnitude in place.
Z* subtractFromLarger(Z* a, const Z* b, Word operandSign) {
    Temporary exchanged;
    copy(exchanged, a);
    copy(a, b);
    a->Sign = operandSign;
    return combineInPlace(a, exchanged, false);
}

// a := a + operandSign * |b| for finite non-zero a and b. Subtraction is the
// same step with the operand's sign turned round, so both operations share
// it.
[[gnu::always_inline]] inline Z* addMagnitudes(Z* a, const Z* b, Word operandSign) {
    const bool likeSigns = a->Sign == operandSign;
    if (!likeSigns) {
        Word order = compareMagnitudes(a, b);
        if (order == 0) return zero(a);
        if (order < 0) return subtractFromLarger(a, b, operandSign);
    }
    return combineInPlace(a, b, likeSigns);
}

// The general cases, on operands in the form the library reads (see
// core/operand.hpp).
Z* addOperands(Z* a, const Z* b) {
    if (isError(a) || isError(b)) return error(a);
    if (isInfinite(a) && isInfinite(b)) return a->Sign == b->Sign ? infinity(a, a->Sign) : error(a);
    if (isInfinite(a)) return a;
    if (isInfinite(b)) return infinity(a, b->Sign);
    if (isZeroKind(b)) return a;
    if (isZeroKind(a)) return copy(a, b);
    return addMagnitudes(a, b, b->Sign);
}

Z* subtractOperands(Z* a, const Z* b) {
    if (isError(a) || isError(b)) return error(a);
    if (isInfinite(a) && isInfinite(b)) return a->Sign != b->Sign ? infinity(a, a->Sign) : error(a);
    if (isInfinite(a)) return a;
    if (isInfinite(b)) return infinity(a, -b->Sign);
    if (isZeroKind(b)) return a;
    if (isZeroKind(a)) return negate(copy(a, b));
    if (a == b) return zero(a);
    return addMagnitudes(a, b, -b->Sign);
}

// The carry out of the top of a sum of plain numbers of `count` limbs: a top
// limb of 1 above the others.
[[gnu::noinline]] Z* appendCarry(Z* a, Word count) {
    reDimLimbs(a, count + 1, FreshLimbs::Overwritten);
    a->Limbs[count] = 1;
    return a;
}

// The sum of plain numbers of other lengths than the short chain takes.
[[gnu::noinline]] Z* addPlainMagnitudesGenerally(Z* a, const Z* b) {
    const Word operandCount = b->LastIndex + 1;
    if (operandCount > a->LastIndex + 1) reDimLimbs(a, operandCount);
    const Word count = a->LastIndex + 1;
    if (addLimbs(a->Limbs, count, b->Limbs, operandCount) == 0) return a;
    return appendCarry(a, count);
}

}  // namespace

Z* storeCarriedSum(Z* a, DoubleLimb sum, Word sign) {
    ShortLimbs result = limbsOf(sum);
    result.limbs[2] = 1;
    result.count = 3;
    return storeShortResult(a, result, sign);
}

// Operands of one length up to ShortAdditionLimbs take the short chain, and
// with it no frame at all. The sum's top limb stays significant, so a stays
// in normal form.
Z* addPlainMagnitudes(Z* a, const Z* b) {
    const Word count = a->LastIndex + 1;
    if (count != b->LastIndex + 1 || count > ShortAdditionLimbs) return addPlainMagnitudesGenerally(a, b);
    if (addShortLimbs(a->Limbs, b->Limbs, count) == 0) return a;
    return appendCarry(a, count);
}

// Two plain numbers go straight to their magnitudes.
Z* addGenerally(Z* a, const Z* b) {
    if (isPlainNumber(a) && isPlainNumber(b)) return addMagnitudes(a, b, b->Sign);
    trimInPlace(a);
    return addOperands(a, OperandValue(b));
}

Z* subtractGenerally(Z* a, const Z* b) {
    if (a != b && isPlainNumber(a) && isPlainNumber(b)) return addMagnitudes(a, b, -b->Sign);
    trimInPlace(a);
    return subtractOperands(a, OperandValue(b));
}

}  // namespace quillon
