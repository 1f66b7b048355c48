#include "arith/addition.hpp"

#include "core/constructors.hpp"
#include "core/temporary.hpp"
#include "kernel/linear.hpp"

namespace quillon {

namespace {

Word compareMagnitudes(const Z* a, const Z* b) noexcept {
    return compareLimbs(readLimbs(a), limbCountOf(a), readLimbs(b), limbCountOf(b));
}

// a := a + operandSign * |b| for finite non-zero a and b. Subtraction is the
// same step with the operand's sign turned round, so both operations share
// it. When |a| < |b| the magnitudes are exchanged (a takes a copy of b, the
// temporary keeps a's old value) so that the kernel always works on the
// larger magnitude in place; a then grows in place for a longer operand and
// by one limb for a carry out of its top.
Z* addMagnitudes(Z* a, const Z* b, Word operandSign) {
    Temporary exchanged;
    const bool likeSigns = a->Sign == operandSign;
    if (!likeSigns) {
        Word order = compareMagnitudes(a, b);
        if (order == 0) return zero(a);
        if (order < 0) {
            copy(exchanged, a);
            copy(a, b);
            a->Sign = operandSign;
            b = exchanged;
        }
    }
    const Word operandCount = limbCountOf(b);
    if (operandCount > limbCountOf(a)) reDimLimbs(a, operandCount);
    const Word count = limbCountOf(a);
    a->Kind = ZKind_Number;
    if (likeSigns) {
        Limb carry = addLimbs(a->Limbs, count, readLimbs(b), operandCount);
        if (carry != 0) {
            reDimLimbs(a, count + 1);
            a->Limbs[count] = 1;
        }
    } else {
        subtractLimbs(a->Limbs, count, readLimbs(b), operandCount);
    }
    return simplify(a);
}

}  // namespace

Z* add(Z* a, const Z* b) {
    if (isError(a) || isError(b)) return error(a);
    if (isInfinite(a) && isInfinite(b)) return a->Sign == b->Sign ? infinity(a, a->Sign) : error(a);
    if (isInfinite(a)) return a;
    if (isInfinite(b)) return infinity(a, b->Sign);
    if (isZeroKind(b)) return a;
    if (isZeroKind(a)) return copy(a, b);
    return addMagnitudes(a, b, b->Sign);
}

Z* subtract(Z* a, const Z* b) {
    if (isError(a) || isError(b)) return error(a);
    if (isInfinite(a) && isInfinite(b)) return a->Sign != b->Sign ? infinity(a, a->Sign) : error(a);
    if (isInfinite(a)) return a;
    if (isInfinite(b)) return infinity(a, -b->Sign);
    if (isZeroKind(b)) return a;
    if (isZeroKind(a)) return negate(copy(a, b));
    if (a == b) return zero(a);
    return addMagnitudes(a, b, -b->Sign);
}

}  // namespace quillon
