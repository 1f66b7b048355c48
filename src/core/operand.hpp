// Operands taken by their value.
//
// The operations of the library read a record's magnitude as its limbs up to
// LastIndex and take the top limb as significant. A host may pass records
// for which that does not hold: zero limbs above the top one (the value 5
// written by a 64-bit build reads into a 32-bit build as the limbs 5, 0), or
// no limbs at all (Limbs null, which the library itself leaves after
// exhausted memory and which reads as the one limb 0, whatever LastIndex
// says; or a negative LastIndex). The exports therefore pass every record
// they read through one of two steps first (the signed arithmetic of arith/
// does so in its general cases, behind straight-line paths that accept only
// records in normal form, on which both steps change nothing):
//  - a record the call also writes (an in-place destination, or an operand
//    that is also a destination) loses its zero top limbs in place, or
//    receives its one zero limb;
//  - any other operand is read through an OperandValue: a copy of its five
//    fields with LastIndex at the highest non-zero limb, over the same
//    limbs, which are only read.
// Kind and Sign are kept as they are: they decide the special cases, and a
// kind that disagrees with the magnitude (kind 2 over the magnitude 0) keeps
// the results the operations define for it. A record whose top limb is
// significant is used as it is, so a host sees no storage call and no field
// change it did not see before; the check costs a few comparisons.
#pragma once

#include "core/record.hpp"

namespace quillon {

// True when the record has limbs and its top limb is non-zero (or is its
// only limb).
inline bool hasSignificantTop(const Z* z) noexcept {
    if (z->Limbs == nullptr || z->LastIndex < 0) return false;
    return z->LastIndex == 0 || z->Limbs[z->LastIndex] != 0;
}

// True for a record of kind number whose top limb is significant: both steps
// leave it as it is, and no special case applies to it, so an operation may
// go straight to its magnitudes.
inline bool isPlainNumber(const Z* z) noexcept { return z->Kind == ZKind_Number && hasSignificantTop(z); }

// A finite non-zero value in normal form (sign +-1, a non-zero top limb, and
// the kind that the magnitude calls for): for such records a fast path on
// the limbs knows in advance what the record-level steps would end with.
inline bool isNormalNonZero(const Z* z) noexcept {
    if (z->Sign != 1 && z->Sign != -1) return false;
    if (z->Limbs == nullptr || z->LastIndex < 0 || z->Limbs[z->LastIndex] == 0) return false;
    const bool magnitudeOne = z->LastIndex == 0 && z->Limbs[0] == 1;
    return z->Kind == (magnitudeOne ? ZKind_One : ZKind_Number);
}

// A value of magnitude two or more in normal form.
inline bool isNormalNumber(const Z* z) noexcept { return isNormalNonZero(z) && z->Kind == ZKind_Number; }

// Drops the zero top limbs of a record that the call writes, or gives a
// record without limbs its one zero limb (keeping Kind and Sign). Throws
// AllocationFailure.
void trimStorage(Z* z);
inline void trimInPlace(Z* z) {
    if (!hasSignificantTop(z)) trimStorage(z);
}

// The record's value as a read-only operand (see above). A null record stays
// null (an absent optional operand).
class OperandValue {
public:
    explicit OperandValue(const Z* z) noexcept : record_(z) {
        if (z != nullptr && !hasSignificantTop(z)) record_ = trimmedView(z);
    }
    OperandValue(const OperandValue&) = delete;
    OperandValue& operator=(const OperandValue&) = delete;

    operator const Z*() const noexcept { return record_; }
    const Z* get() const noexcept { return record_; }

private:
    const Z* trimmedView(const Z* z) noexcept;

    Z view_;  // written only when the record needs the trimmed view
    const Z* record_;
};

}  // namespace quillon
