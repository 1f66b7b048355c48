// Exports of the storage protocol and the record constructors, accessors,
// copy and comparison.
#include "core/constructors.hpp"
#include "core/operand.hpp"
#include "exports/boundary.hpp"

using namespace quillon;

intptr_t QUILLON_CALL Z_Init(ZStorageCallback dimCallback, ZStorageCallback reDimCallback) {
    registerCallbacks(dimCallback, reDimCallback);
    return 0;
}

Z* QUILLON_CALL Z_Simplify(Z* z) {
    return writingRecords([&] { return simplify(z); }, z);
}

Z* QUILLON_CALL Z_Zero(Z* z) {
    return writingRecords([&] { return zero(z); }, z);
}

Z* QUILLON_CALL Z_One(Z* z, intptr_t sign) {
    return writingRecords([&] { return one(z, sign); }, z);
}

Z* QUILLON_CALL Z_Infinity(Z* z, intptr_t sign) {
    return writingRecords([&] { return infinity(z, sign); }, z);
}

Z* QUILLON_CALL Z_Error(Z* z) {
    storeErrorValue(z);
    return z;
}

Z* QUILLON_CALL Z_Set(Z* z, int64_t value) {
    return writingRecords([&] { return set(z, value); }, z);
}

// The accessors read their record by its value, like every operand.
int64_t QUILLON_CALL Z_Get(const Z* z) { return get(OperandValue(z)); }

intptr_t QUILLON_CALL Z_IsQuad(const Z* z) { return isQuad(OperandValue(z)); }

intptr_t QUILLON_CALL Z_IsZero(const Z* z) { return isZero(OperandValue(z)); }

intptr_t QUILLON_CALL Z_Sign(const Z* z) { return z->Sign; }

Z* QUILLON_CALL Z_Abs(Z* z) { return absolute(z); }

Z* QUILLON_CALL Z_Neg(Z* z) { return negate(z); }

namespace {

[[gnu::noinline]] Z* copyAtBoundary(Z* destination, const Z* source) noexcept {
    return writingRecords([&] { return copyGenerally(destination, source); }, destination);
}

}  // namespace

QUILLON_LINE_ALIGNED Z* QUILLON_CALL Z_Copy(Z* destination, const Z* source) {
    // The source is copied as it is, in normal form or not.
    if (destination == source) return destination;
    if (!keepsBlockForCopy(destination, source)) return copyAtBoundary(destination, source);
    return copyIntoKeptBlock(destination, source);
}

intptr_t QUILLON_CALL Z_Compare(const Z* a, const Z* b) { return compare(OperandValue(a), OperandValue(b)); }
