/*
 * Builds records for special values and 64-bit integers, reads them back as integers, and copies,
 * negates and compares them. Code that builds a value first calls dimLimbs for the limb count,
 * sign and kind, and only then writes limbs, since the limb pointer may change in that call. The
 * readers work from Kind, Sign and the limbs and leave the record unchanged.
 */
#include "core/constructors.hpp"

#include <cstring>

#include "kernel/linear.hpp"

namespace quillon {

Z* zero(Z* z) {
    dimLimbs(z, 1, 0, ZKind_Zero);
    return z;
}

Z* one(Z* z, Word sign) {
    dimLimbs(z, 1, sign, ZKind_One);
    z->Limbs[0] = 1;
    return z;
}

Z* infinity(Z* z, Word sign) {
    dimLimbs(z, 1, sign, ZKind_Infinity);
    return z;
}

Z* error(Z* z) {
    dimLimbs(z, 1, 0, ZKind_Error);
    return z;
}

// Moves limbs only: copyIntoKeptBlock has already sized the block and set the fields.
Z* copyLongLimbs(Z* destination, const Limb* sourceLimbs, Word limbCount) noexcept {
    copyLongArray(destination->Limbs, sourceLimbs, limbCount);
    return destination;
}

[[gnu::noinline]] Z* copyGenerally(Z* destination, const Z* source) {
    // The source's fields are read before the destination's storage call, in
    // case a host callback touches the source record.
    const Word sign = source->Sign;
    const Word kind = source->Kind;
    const Limb* sourceLimbs = source->Limbs;
    // LastIndex is ignored here, as it means nothing without limbs.
    if (sourceLimbs == nullptr) {
        dimLimbs(destination, 1, sign, kind);
        return destination;
    }
    const Word limbCount = source->LastIndex + 1;
    // The copy below writes all limbCount limbs, so nothing depends on what the block holds at
    // this point.
    dimLimbs(destination, limbCount, sign, kind, FreshLimbs::Overwritten);
    copyShortLimbs(destination->Limbs, sourceLimbs, limbCount);
    return destination;
}

namespace {

constexpr std::int64_t LargeMagnitude = 4294967296;  // 2^32

// Stores an unsigned 64-bit magnitude in 64 / LimbBits limbs, low limb first.
void storeWideMagnitude(Z* z, std::uint64_t magnitude, Word sign) {
    constexpr Word limbCount = 64 / LimbBits;
    dimLimbs(z, limbCount, sign, ZKind_Number);
    // In a 32-bit build 2^32 + 5 becomes the limbs 5, 1; a 64-bit build runs the loop once with
    // shift 0. As set sends only magnitudes from 2^32 up, the top limb is non-zero either way.
    for (Word i = 0; i < limbCount; ++i) z->Limbs[i] = static_cast<Limb>(magnitude >> (i * LimbBits % 64));
}

void storeNarrowMagnitude(Z* z, std::uint64_t magnitude, Word sign) {
    dimLimbs(z, 1, sign, ZKind_Number);
    z->Limbs[0] = static_cast<Limb>(magnitude);
}

}  // namespace

Z* set(Z* z, std::int64_t value) {
    // Negating as unsigned keeps -2^63 defined: its magnitude 2^63 does not fit the signed type.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value <= -LargeMagnitude) storeWideMagnitude(z, magnitude, -1);
    else if (value >= LargeMagnitude) storeWideMagnitude(z, magnitude, 1);
    else if (value == -1) one(z, -1);
    else if (value == 0) zero(z);
    else if (value == 1) one(z, 1);
    else storeNarrowMagnitude(z, magnitude, value < 0 ? -1 : 1);
    return z;
}

namespace {

constexpr std::uint64_t SignedMaximum = 9223372036854775807ull;
constexpr std::int64_t SignedMinimum = -9223372036854775807ll - 1;

// Any sign other than -1 gives the maximum.
std::int64_t saturated(Word sign) noexcept {
    return sign == -1 ? SignedMinimum : static_cast<std::int64_t>(SignedMaximum);
}

// The magnitude held in the limbs when it fits 64 bits.
bool magnitudeFits64(const Z* z, std::uint64_t& magnitude) noexcept {
    const Limb* limbs = readLimbs(z);
    constexpr Word windowLimbs = 64 / LimbBits;
    const Word limbCount = limbCountOf(z);
    // The limb count alone decides; on false, magnitude stays unset and must not be read.
    if (limbCount > windowLimbs) return false;
    magnitude = 0;
    for (Word i = 0; i < limbCount; ++i) magnitude |= static_cast<std::uint64_t>(limbs[i]) << (i * LimbBits % 64);
    return true;
}

}  // namespace

std::int64_t get(const Z* z) noexcept {
    switch (z->Kind) {
    case ZKind_Zero:
    case ZKind_One:
    case ZKind_Number: {
        std::uint64_t magnitude;
        if (!magnitudeFits64(z, magnitude)) return saturated(z->Sign);
        if (magnitude <= SignedMaximum) return static_cast<std::int64_t>(magnitude) * z->Sign;
        // 2^63 exceeds SignedMaximum, yet with Sign -1 it is exactly the minimum; with Sign 1 it
        // saturates to 2^63 - 1.
        if (magnitude == SignedMaximum + 1 && z->Sign == -1) return SignedMinimum;
        return saturated(z->Sign);
    }
    case ZKind_Infinity:
        return saturated(z->Sign);
    default:
        return 0;
    }
}

// Sign is not consulted: magnitude 2^63 - 1 gives 1, and 2^63 gives 0 even when negative.
Word isQuad(const Z* z) noexcept {
    const Limb* limbs = readLimbs(z);
    constexpr Word windowLimbs = 64 / LimbBits;
    // The window is the limbs of a signed 64-bit magnitude: one limb in the
    // 64-bit builds, two in the 32-bit builds, whose top bit must be clear.
    const Word limbCount = limbCountOf(z);
    if (limbCount < windowLimbs) return 1;
    if (limbCount > windowLimbs) return 0;
    return (limbs[limbCount - 1] >> (LimbBits - 1)) == 0 ? 1 : 0;
}

Word isZero(const Z* z) noexcept {
    if (z->Kind == ZKind_Zero) return 1;
    // A single zero limb counts as zero even where Kind says otherwise.
    return limbCountOf(z) == 1 && readLimbs(z)[0] == 0 ? 1 : 0;
}

Z* absolute(Z* z) noexcept {
    if (z->Sign == -1) z->Sign = 1;
    return z;
}

Z* negate(Z* z) noexcept {
    // Sign 0 stays 0, and Kind needs no change because the magnitude is the same.
    z->Sign = -z->Sign;
    return z;
}

Word compare(const Z* a, const Z* b) noexcept {
    if (a->Sign == b->Sign) {
        // Two records of Sign 0 compare equal without a look at their limbs.
        if (a->Sign != 1 && a->Sign != -1) return 0;
        Word order = compareLimbs(readLimbs(a), limbCountOf(a), readLimbs(b), limbCountOf(b));
        // Among negatives the larger magnitude is the smaller value: for -5 and -3 the limbs order
        // 5 above 3, and the negation puts -5 first.
        return a->Sign == 1 ? order : -order;
    }
    if (a->Sign == -1) return -1;
    if (a->Sign == 1) return 1;
    // Here a has neither sign, as zero does, so it lies below a positive b and above a negative
    // one.
    return b->Sign == 1 ? -1 : 1;
}

}  // namespace quillon
