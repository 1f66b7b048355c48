// Hexadecimal text of raw limb arrays.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// A new zero-filled block of LimbBytes x ceil(L / (2 x LimbBytes)) bytes
// from the heap for working blocks (never released before unload), holding
// the hexadecimal text of L > 0 units: chunks of 2 x LimbBytes units cut from
// the end of the text, the last chunk limb 0; each chunk's value is read from
// its left up to the first unit that is not a hexadecimal digit. Null for an
// empty or null text. Throws AllocationFailure.
Limb* limbsFromHexadecimal(const TextUnit* text);

// The 32-bit words of the first byteLength bytes of `limbs`, highest word
// first, each as eight uppercase hexadecimal digits, separated by "'"; the
// empty text for byteLength <= 0. A text result of the calling thread.
// Throws AllocationFailure.
const TextUnit* hexadecimalText(const Limb* limbs, Word byteLength);

}  // namespace quillon
