// Copying and clearing a few limbs by plain word moves.
//
// memcpy and memset write short blocks with wide vector stores, and a load
// of one limb from inside such a store (the top limb that simplify reads
// next, or a limb the kernel adds to) waits until the store has completed
// rather than taking its value on the way, which costs more than the whole
// copy at one to eight limbs. Longer blocks go to memcpy and memset.
#pragma once

#include <cstring>

#include "core/build_parameters.hpp"

namespace quillon {

// Both take one compare per limb, without a jump table, so that the
// exports keep plain returns.
constexpr Word ShortMoveLimbs = 8;

// to[0 .. count) := from[0 .. count); the arrays are separate.
inline void copyShortLimbs(Limb* to, const Limb* from, Word count) noexcept {
    if (count > ShortMoveLimbs) {
        std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(Limb));
        return;
    }
    if (count > 0) to[0] = from[0];
    if (count > 1) to[1] = from[1];
    if (count > 2) to[2] = from[2];
    if (count > 3) to[3] = from[3];
    if (count > 4) to[4] = from[4];
    if (count > 5) to[5] = from[5];
    if (count > 6) to[6] = from[6];
    if (count > 7) to[7] = from[7];
}

// to[0 .. count) := 0.
inline void clearShortLimbs(Limb* to, Word count) noexcept {
    if (count > ShortMoveLimbs) {
        std::memset(to, 0, static_cast<std::size_t>(count) * sizeof(Limb));
        return;
    }
    if (count > 0) to[0] = 0;
    if (count > 1) to[1] = 0;
    if (count > 2) to[2] = 0;
    if (count > 3) to[3] = 0;
    if (count > 4) to[4] = 0;
    if (count > 5) to[5] = 0;
    if (count > 6) to[6] = 0;
    if (count > 7) to[7] = 0;
}

}  // namespace quillon
