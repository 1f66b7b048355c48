// Which records the limb-level fast paths of number theory accept.
#pragma once

#include "core/record.hpp"

namespace quillon {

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

}  // namespace quillon
