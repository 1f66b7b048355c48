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

// destination := source, fields and limbs as they are (in normal form or
// not); a source without limbs copies as its one zero limb.
inline Z* copy(Z* destination, const Z* source) {
    if (destination == source) return destination;
    // The source's fields are read before the destination's storage call, in
    // case a host callback touches the source record.
    const Word sign = source->Sign;
    const Word kind = source->Kind;
    const Limb* sourceLimbs = source->Limbs;
    if (sourceLimbs == nullptr) {
        dimLimbs(destination, 1, sign, kind);
        return destination;
    }
    const Word limbCount = source->LastIndex + 1;
    dimLimbs(destination, limbCount, sign, kind, FreshLimbs::Overwritten);
    copyShortLimbs(destination->Limbs, sourceLimbs, limbCount);
    return destination;
}

}  // namespace quillon
