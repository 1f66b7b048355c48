// The exported kernel functions take byte lengths; the kernel works on limb
// counts. A length that is negative counts as empty.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

inline Word limbsIn(Word byteLength) noexcept { return byteLength > 0 ? byteLength / LimbBytes : 0; }
inline Word bytesIn(Word limbCount) noexcept { return limbCount * LimbBytes; }

}  // namespace quillon
