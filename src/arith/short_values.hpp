// Values of one or two limbs, for the straight-line paths of the signed
// operations.
//
// A call whose destinations all have library storage sees no storage call,
// so for operands of at most two limbs it may compute the result on double
// limbs, without a loop or the kernel, and store it in one step. Host-storage
// destinations always take the general path, whose storage calls the host
// observes; so do operands outside normal form and special values, for
// which the general path defines the results.
#pragma once

#include "core/record.hpp"

namespace quillon {

// A finite non-zero value of at most two limbs: sign * magnitude.
struct ShortValue {
    DoubleLimb magnitude;
    Word sign;
};

// True when z holds a finite non-zero value of one or two limbs in normal
// form (Kind One or Number agreeing with the limbs, Sign -1 or +1, the top
// limb significant); the value is then in `value`.
inline bool readShortValue(const Z* z, ShortValue& value) noexcept {
    if (z->Limbs == nullptr || (z->Sign != 1 && z->Sign != -1)) return false;
    const Limb low = z->Limbs[0];
    if (z->LastIndex == 0) {
        if (z->Kind == ZKind_One ? low != 1 : (z->Kind != ZKind_Number || low < 2)) return false;
        value = {low, z->Sign};
        return true;
    }
    if (z->LastIndex != 1 || z->Kind != ZKind_Number || z->Limbs[1] == 0) return false;
    value = {static_cast<DoubleLimb>(z->Limbs[1]) << LimbBits | low, z->Sign};
    return true;
}

// True when z holds a number of one limb in normal form other than 1 (Kind
// Number, Sign -1 or +1, the limb at least 2); the limb is then in `limb`.
inline bool readSingleLimbNumber(const Z* z, Limb& limb) noexcept {
    if (z->Limbs == nullptr || z->LastIndex != 0 || z->Kind != ZKind_Number || (z->Sign != 1 && z->Sign != -1))
        return false;
    limb = z->Limbs[0];
    return limb >= 2;
}

// The destination of a straight-line path: a record with library storage,
// whose storage changes no host sees.
inline bool takesShortResult(const Z* z) noexcept { return z != nullptr && hasLibraryStorage(z); }

// z's fields for a result whose count significant limbs are already in its
// kept block (which holds them): the block trimmed to them, then the kind,
// last index and sign that simplify would leave.
inline Z* settleInKeptBlock(Z* z, Word count, Word kind, Word sign) noexcept {
    Heap::resizeWithinCapacity(z->Limbs, static_cast<std::size_t>(count) * sizeof(Limb));
    z->Kind = kind;
    z->LastIndex = count - 1;
    z->Sign = sign;
    return z;
}

// z := the one or two limbs of a result (count 1 or 2) through the general
// dimLimbs (a new block), with the given sign and kind; out of line, and on
// limbs in registers, so that storeDoubleLimbResult sets up no frame.
[[gnu::noinline]] Z* storeDoubleLimbResultGenerally(Z* z, Limb low, Limb high, Word sign, Word kind);

// z := sign * (high * 2^LimbBits + low) in normal form, as storeShortResult
// below, into z's kept block (keepsBlockForTwoLimbs), which cannot fail; and
// the same where z's block may not be kept, false, touching nothing, then.
inline void storeDoubleLimbResultInto(Z* z, Limb low, Limb high, Word sign) noexcept {
    Word kind = ZKind_Number;
    if (high == 0) settleOneLimb(low, kind, sign);
    const Word count = high != 0 ? 2 : 1;
    z->Limbs[0] = low;
    if (high != 0) z->Limbs[1] = high;
    settleInKeptBlock(z, count, kind, sign);
}

inline bool storeDoubleLimbResultInKeptBlock(Z* z, Limb low, Limb high, Word sign) noexcept {
    if (!keepsBlockForTwoLimbs(z)) return false;
    storeDoubleLimbResultInto(z, low, high, sign);
    return true;
}

// The same for any destination of a short result, through a new block when
// the kept one does not hold it.
inline Z* storeDoubleLimbResult(Z* z, Limb low, Limb high, Word sign) {
    if (storeDoubleLimbResultInKeptBlock(z, low, high, sign)) return z;
    Word kind = ZKind_Number;
    if (high == 0) settleOneLimb(low, kind, sign);
    return storeDoubleLimbResultGenerally(z, low, high, sign, kind);
}

inline Z* storeDoubleLimbResult(Z* z, DoubleLimb magnitude, Word sign) {
    return storeDoubleLimbResult(z, static_cast<Limb>(magnitude), static_cast<Limb>(magnitude >> LimbBits), sign);
}

// Up to four limbs of a result, least significant first.
struct ShortLimbs {
    Limb limbs[4];
    Word count;
};

inline ShortLimbs limbsOf(DoubleLimb magnitude) noexcept {
    return {{static_cast<Limb>(magnitude), static_cast<Limb>(magnitude >> LimbBits), 0, 0}, 2};
}

// limbs[0 .. count) := the result's first count limbs, count 1 to 4. (Each
// limb is named by a constant index, so that the limbs stay in registers.)
inline void writeShortLimbs(Limb* limbs, const ShortLimbs& result, Word count) noexcept {
    limbs[0] = result.limbs[0];
    if (count > 1) limbs[1] = result.limbs[1];
    if (count > 2) limbs[2] = result.limbs[2];
    if (count > 3) limbs[3] = result.limbs[3];
}

// z := the result's first count limbs through the general dimLimbs (a new
// block), with the given sign and kind; out of line, so that the kept block
// of storeShortResult sets up no frame for it.
[[gnu::noinline]] Z* storeShortResultGenerally(Z* z, const ShortLimbs& result, Word count, Word sign, Word kind);

// z := sign * the result in its significant limbs, with the kind and sign it
// has in normal form, so that z is left as simplify would leave it. z has
// library storage; a block that holds the result takes it in place.
inline Z* storeShortResult(Z* z, const ShortLimbs& result, Word sign) {
    Word count = 1;
    if (result.count > 3 && result.limbs[3] != 0) count = 4;
    else if (result.count > 2 && result.limbs[2] != 0) count = 3;
    else if (result.limbs[1] != 0) count = 2;
    Word kind = ZKind_Number;
    if (count == 1) settleOneLimb(result.limbs[0], kind, sign);
    if (!keepsBlockFor(z, count)) return storeShortResultGenerally(z, result, count, sign, kind);
    writeShortLimbs(z->Limbs, result, count);
    return settleInKeptBlock(z, count, kind, sign);
}

}  // namespace quillon
