// Constructors, accessors, copy and comparison of records.
#pragma once

#include <cstdint>

#include "core/record.hpp"

namespace quillon {

Z* zero(Z* z);
Z* one(Z* z, Word sign);
Z* infinity(Z* z, Word sign);
Z* error(Z* z);
Z* set(Z* z, std::int64_t value);

std::int64_t get(const Z* z) noexcept;
Word isQuad(const Z* z) noexcept;
Word isZero(const Z* z) noexcept;
Z* absolute(Z* z) noexcept;
Z* negate(Z* z) noexcept;
// Orders by Sign first, then by magnitude; Kind is not consulted.
Word compare(const Z* a, const Z* b) noexcept;

// The general case of copy below: a source without limbs, or a destination
// whose own block does not hold the source (host storage, a new block, a
// temporary's inline limb). Out of line, so that the kept block sets up no
// frame for it.
Z* copyGenerally(Z* destination, const Z* source);

// True when the destination's own block holds a copy of the source (see
// copyIntoKeptBlock below).
inline bool keepsBlockForCopy(const Z* destination, const Z* source) noexcept {
    return source->Limbs != nullptr && keepsBlockFor(destination, source->LastIndex + 1);
}

// The limbs of a copy longer than a few limbs (copyLongArray), out of line
// so that the short copies set up no frame for the call; returns the
// destination.
[[gnu::noinline]] Z* copyLongLimbs(Z* destination, const Limb* sourceLimbs, Word limbCount) noexcept;

// destination := source in the destination's kept block, which holds it
// (keepsBlockForCopy); never fails.
inline Z* copyIntoKeptBlock(Z* destination, const Z* source) noexcept {
    const Limb* sourceLimbs = source->Limbs;
    const Word limbCount = source->LastIndex + 1;
    Heap::resizeWithinCapacity(destination->Limbs, static_cast<std::size_t>(limbCount) * sizeof(Limb));
    destination->Kind = source->Kind;
    destination->LastIndex = limbCount - 1;
    destination->Sign = source->Sign;
    if (limbCount > ShortMoveLimbs) return copyLongLimbs(destination, sourceLimbs, limbCount);
    copyShortLimbs(destination->Limbs, sourceLimbs, limbCount);
    return destination;
}

// destination := source, fields and limbs as they are (in normal form or
// not); a source without limbs copies as its one zero limb.
inline Z* copy(Z* destination, const Z* source) {
    if (destination == source) return destination;
    if (!keepsBlockForCopy(destination, source)) return copyGenerally(destination, source);
    return copyIntoKeptBlock(destination, source);
}

}  // namespace quillon
