// Signed multiplication and shifting of records. multiply takes records as a
// host passes them (see core/operand.hpp); shift expects a trimmed record.
//
// multiply is inline, so that each export holds its straight-line path; the
// other cases are out of line in multiplication.cpp.
#pragma once

#include "arith/short_values.hpp"
#include "core/operand.hpp"
#include "kernel/multiplication.hpp"

namespace quillon {

// The general cases: the records as the host passed them, trimmed and sent
// to the special values or the limb product.
[[gnu::noinline]] Z* multiplyGenerally(Z* a, const Z* b);

// The straight-line product of two short values one of which has two limbs;
// out of line, on magnitudes in registers, so that the product of two single
// limbs sets up no frame.
[[gnu::noinline]] Z* storeShortProduct(Z* a, DoubleLimb x, DoubleLimb y, Word sign);

// a := a * b; a and b may be one record.
inline Z* multiply(Z* a, const Z* b) {
    ShortValue x, y;
    if (!takesShortResult(a) || !readShortValue(a, x) || !readShortValue(b, y)) return multiplyGenerally(a, b);
    const Word sign = x.sign * y.sign;
    if (((x.magnitude | y.magnitude) >> LimbBits) != 0) return storeShortProduct(a, x.magnitude, y.magnitude, sign);
    return storeDoubleLimbResult(a, static_cast<DoubleLimb>(static_cast<Limb>(x.magnitude)) * static_cast<Limb>(y.magnitude),
                                 sign);
}

// The product of two four-limb magnitudes into a's block, which holds it:
// the kernel's straight-line product writes all eight limbs from a copy of
// a's own, so a needs no zero fill.
[[gnu::always_inline]] inline void formFourByFour(Z* a, const Z* b) noexcept {
    Limb first[4];
    copyShortLimbs(first, a->Limbs, 4);
    const Limb* second = b == a ? first : b->Limbs;
    multiplyFourByFour(a->Limbs, first, second);
}

// The checks for four-limb operands and for the kernel's product, inline in
// the export, so that other lengths, builds and processors without it make
// no call.
inline bool takesFourByFour(const Z* a, const Z* b) noexcept {
    return a->LastIndex == 3 && b->LastIndex == 3 && hasFourByFourProduct();
}

// For operands takesFourByFour accepts: a's block holds their product; a and
// b may be one record, but b must not hold a's limbs otherwise.
[[gnu::always_inline]] inline bool holdsFourByFourProduct(const Z* a, const Z* b) noexcept {
    return keepsBlockFor(a, 8) && (b == a || b->Limbs != a->Limbs);
}

// Two four-limb magnitudes go to the straight-line product in a's block
// when both checks above pass.
[[gnu::always_inline]] inline bool takesFourByFourInPlace(const Z* a, const Z* b) noexcept {
    return takesFourByFour(a, b) && holdsFourByFourProduct(a, b);
}

// a := a * b for operands takesFourByFour accepts (the export has tested
// it) that are plain numbers (see core/operand.hpp) whose product a's kept
// block holds; null, touching nothing, otherwise.
// The block holds eight limbs, so it is at most AlwaysKeptBytes long, and
// simplify's shrink to seven limbs keeps it too: nothing here can fail. The
// top limbs of plain numbers are significant, so their product has seven
// or eight, as its top limb says; the fields are settled once, as
// fourByFourInPlace's dimLimbs and simplify leave them.
inline Z* fourByFourProductInKeptBlock(Z* a, const Z* b) noexcept {
    if (!isPlainNumber(a) || !isPlainNumber(b) || !holdsFourByFourProduct(a, b)) return nullptr;
    const Word sign = a->Sign * b->Sign;
    formFourByFour(a, b);
    return settleInKeptBlock(a, a->Limbs[7] != 0 ? 8 : 7, ZKind_Number, sign);
}

// a := a * b for two numbers of one limb whose product a's kept block
// holds, which cannot fail; null, touching nothing, otherwise (the export
// then tries the four by four product above and runs multiply behind its
// failure guard).
inline Z* multiplyInKeptBlock(Z* a, const Z* b) noexcept {
    Limb x, y;
    if (!readSingleLimbNumber(a, x) || !readSingleLimbNumber(b, y) || !keepsBlockForTwoLimbs(a)) return nullptr;
    const DoubleLimb product = static_cast<DoubleLimb>(x) * y;
    storeDoubleLimbResultInto(a, static_cast<Limb>(product), static_cast<Limb>(product >> LimbBits), a->Sign * b->Sign);
    return a;
}

Z* shift(Z* z, Word bitCount);  // |z| := |z| * 2^bitCount, toward zero for bitCount < 0

}  // namespace quillon
