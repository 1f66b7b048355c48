// Signed addition and subtraction of records, with the special values. The
// operations take records as a host passes them (see core/operand.hpp).
//
// add and subtract are inline, so that each export holds its straight-line
// paths; the other cases are out of line in addition.cpp.
#pragma once

#include "arith/short_values.hpp"
#include "core/operand.hpp"
#include "kernel/linear.hpp"

namespace quillon {

// A sum of two double limbs that carries out of both: three limbs.
[[gnu::noinline]] Z* storeCarriedSum(Z* a, DoubleLimb sum, Word sign);

// The straight-line sum of two short values: like signs add, unlike signs
// subtract the smaller magnitude. A sum that carries out of both double
// limbs (three limbs) is `carried`.
struct ShortSum {
    DoubleLimb magnitude;
    Word sign;
    bool carried;
};

inline ShortSum shortSumOf(const ShortValue& x, const ShortValue& y) noexcept {
    if (x.sign == y.sign) {
        const DoubleLimb sum = x.magnitude + y.magnitude;
        return {sum, x.sign, sum < x.magnitude};
    }
    if (x.magnitude >= y.magnitude) return {x.magnitude - y.magnitude, x.sign, false};
    return {y.magnitude - x.magnitude, y.sign, false};
}

inline Z* shortSum(Z* a, const ShortValue& x, const ShortValue& y) {
    const ShortSum sum = shortSumOf(x, y);
    if (sum.carried) return storeCarriedSum(a, sum.magnitude, sum.sign);
    return storeDoubleLimbResult(a, sum.magnitude, sum.sign);
}

// |a| := |a| + |b| for two plain numbers (see core/operand.hpp) whose sum
// keeps a's sign: what the general cases do for them, on its own, so that
// the sums of plain numbers, the most common ones, set up only the frame
// they need.
[[gnu::noinline]] Z* addPlainMagnitudes(Z* a, const Z* b);

// The records as the host passed them, out of line so that the
// straight-line paths set up no frame for them.
[[gnu::noinline]] Z* addGenerally(Z* a, const Z* b);
[[gnu::noinline]] Z* subtractGenerally(Z* a, const Z* b);

// |a| := |a| + |b| for two numbers of kind number and one length up to
// ShortAdditionLimbs with significant top limbs (plain numbers, see
// core/operand.hpp) where that makes no storage request or one that a's
// kept block holds; false, touching nothing, otherwise. Cannot fail. No
// carry leaves top limbs whose sum is below AllOnes, and a sum as long as a
// needs no storage (nor does it on the general path, whatever the storage).
inline bool addShortPlainMagnitudesInKeptBlock(Z* a, const Z* b) noexcept {
    const Word last = a->LastIndex;
    if (static_cast<std::size_t>(last) >= ShortAdditionLimbs || b->LastIndex != last) return false;
    if (a->Kind != ZKind_Number || b->Kind != ZKind_Number || a->Limbs == nullptr || b->Limbs == nullptr)
        return false;
    const Limb top = a->Limbs[last];
    const Limb operandTop = b->Limbs[last];
    if (last > 0 && (top == 0 || operandTop == 0)) return false;
    if (top >= ~operandTop && !keepsBlockFor(a, last + 2)) return false;
    if (addShortLimbs(a->Limbs, b->Limbs, last + 1) == 0) return true;
    Heap::resizeWithinCapacity(a->Limbs, static_cast<std::size_t>(last + 2) * sizeof(Limb));
    a->Limbs[last + 1] = 1;
    a->LastIndex = last + 1;
    return true;
}

// a := a + operandSign * |b| where that cannot fail: two short values whose
// sum of at most two limbs a's kept block holds, or plain numbers whose sum
// keeps a's sign as above. a and b may be one record for a sum, not for a
// difference (which the export sends to the general path). Returns false,
// touching nothing, otherwise; the export then runs add or subtract behind
// its failure guard.
inline bool sumInKeptBlock(Z* a, const Z* b, Word operandSign) noexcept {
    ShortValue x, y;
    if (a->LastIndex > 1) return a->Sign == operandSign && addShortPlainMagnitudesInKeptBlock(a, b);
    if (takesShortResult(a) && readShortValue(a, x) && readShortValue(b, y)) {
        y.sign = operandSign;
        const ShortSum sum = shortSumOf(x, y);
        return !sum.carried && storeDoubleLimbResultInKeptBlock(a, static_cast<Limb>(sum.magnitude),
                                                                static_cast<Limb>(sum.magnitude >> LimbBits), sum.sign);
    }
    return a->Sign == operandSign && addShortPlainMagnitudesInKeptBlock(a, b);
}

// a := a + b; a and b may be one record.
inline Z* add(Z* a, const Z* b) {
    ShortValue x, y;
    if (takesShortResult(a) && readShortValue(a, x) && readShortValue(b, y)) return shortSum(a, x, y);
    if (a->Sign == b->Sign && isPlainNumber(a) && isPlainNumber(b)) return addPlainMagnitudes(a, b);
    return addGenerally(a, b);
}

// a := a - b; a and b may be one record.
inline Z* subtract(Z* a, const Z* b) {
    ShortValue x, y;
    if (takesShortResult(a) && readShortValue(a, x) && readShortValue(b, y)) {
        y.sign = -y.sign;
        return shortSum(a, x, y);
    }
    if (a != b && a->Sign == -b->Sign && isPlainNumber(a) && isPlainNumber(b)) return addPlainMagnitudes(a, b);
    return subtractGenerally(a, b);
}

}  // namespace quillon
