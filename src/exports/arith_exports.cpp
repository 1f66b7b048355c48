// Exports of the signed arithmetic on records.
#include "arith/addition.hpp"
#include "arith/division.hpp"
#include "arith/multiplication.hpp"
#include "core/operand.hpp"
#include "exports/boundary.hpp"

using namespace quillon;

// The straight-line paths that cannot fail run first, outside the failure
// guard, so that they set up no frame; the guarded rest is a function of
// its own.
namespace {

[[gnu::noinline]] Z* addAtBoundary(Z* a, const Z* b) noexcept {
    return writingRecords([&] { return add(a, b); }, a);
}

[[gnu::noinline]] Z* subtractAtBoundary(Z* a, const Z* b) noexcept {
    return writingRecords([&] { return subtract(a, b); }, a);
}

QUILLON_LINE_ALIGNED [[gnu::noinline]] Z* multiplyAtBoundary(Z* a, const Z* b) noexcept {
    return writingRecords([&] { return multiply(a, b); }, a);
}

// Two four-limb operands: the straight-line product in a's kept block,
// or the guarded general path.
QUILLON_LINE_ALIGNED [[gnu::noinline]] Z* fourByFourAtBoundary(Z* a, const Z* b) noexcept {
    if (Z* product = fourByFourProductInKeptBlock(a, b)) return product;
    return multiplyAtBoundary(a, b);
}

}  // namespace

Z* QUILLON_CALL Z_Add(Z* a, const Z* b) {
    if (sumInKeptBlock(a, b, b->Sign)) return a;
    return addAtBoundary(a, b);
}

Z* QUILLON_CALL Z_Subtract(Z* a, const Z* b) {
    if (a != b && sumInKeptBlock(a, b, -b->Sign)) return a;
    return subtractAtBoundary(a, b);
}

QUILLON_LINE_ALIGNED Z* QUILLON_CALL Z_Multiply(Z* a, const Z* b) {
    if (Z* product = multiplyInKeptBlock(a, b)) return product;
    if (takesFourByFour(a, b)) return fourByFourAtBoundary(a, b);
    return multiplyAtBoundary(a, b);
}

Z* QUILLON_CALL Z_Shift(Z* z, intptr_t bitCount) {
    return writingRecords(
        [&] {
            trimInPlace(z);
            return shift(z, bitCount);
        },
        z);
}

Z* QUILLON_CALL Z_Divide(Z* a, const Z* b, Z* remainder) {
    if (hasShortDivisorLength(b))
        if (Z* quotient = divideInKeptBlocks(a, b, remainder)) return quotient;
    // A remainder destination that is a itself is treated as none, also on
    // the failure path (a alone then holds the error value).
    Z* written = remainder != a ? remainder : nullptr;
    return writingRecords([&] { return divide(a, b, remainder); }, a, written);
}

Z* QUILLON_CALL Z_Modulo(Z* a, const Z* b) {
    if (hasShortDivisorLength(b))
        if (Z* remainder = moduloInKeptBlock(a, b)) return remainder;
    return writingRecords([&] { return modulo(a, b); }, a);
}
