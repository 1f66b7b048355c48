// Signed addition and subtraction of records, with the special values. The
// operations take records as a host passes them (see core/operand.hpp).
//
// add and subtract are inline, so that each export holds its straight-line
// paths; the other cases are out of line in addition.cpp.
#pragma once

#include "arith/short_values.hpp"
#include "core/operand.hpp"

namespace quillon {

// A sum of two double limbs that carries out of both: three limbs.
[[gnu::noinline]] Z* storeCarriedSum(Z* a, DoubleLimb sum, Word sign);

// The straight-line sum of two short values: like signs add, unlike signs
// subtract the smaller magnitude.
inline Z* shortSum(Z* a, const ShortValue& x, const ShortValue& y) {
    if (x.sign == y.sign) {
        const DoubleLimb sum = x.magnitude + y.magnitude;
        if (sum < x.magnitude) return storeCarriedSum(a, sum, x.sign);
        return storeDoubleLimbResult(a, sum, x.sign);
    }
    if (x.magnitude >= y.magnitude) return storeDoubleLimbResult(a, x.magnitude - y.magnitude, x.sign);
    return storeDoubleLimbResult(a, y.magnitude - x.magnitude, y.sign);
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
