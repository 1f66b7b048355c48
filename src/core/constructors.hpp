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

// destination := source when the destination's own block holds it (or the
// two are one record); false, touching nothing, otherwise. Never fails.
inline bool copyIntoKeptBlock(Z* destination, const Z* source) noexcept {
    if (destination == source) return true;
    const Limb* sourceLimbs = source->Limbs;
    const Word limbCount = source->LastIndex + 1;
    if (sourceLimbs == nullptr || !keepsBlockFor(destination, limbCount)) return false;
    Heap::resizeWithinCapacity(destination->Limbs, static_cast<std::size_t>(limbCount) * sizeof(Limb));
    destination->Kind = source->Kind;
    destination->LastIndex = limbCount - 1;
    destination->Sign = source->Sign;
    copyShortLimbs(destination->Limbs, sourceLimbs, limbCount);
    return true;
}

// destination := source, fields and limbs as they are (in normal form or
// not); a source without limbs copies as its one zero limb.
inline Z* copy(Z* destination, const Z* source) {
    if (copyIntoKeptBlock(destination, source)) return destination;
    return copyGenerally(destination, source);
}

}  // namespace quillon
