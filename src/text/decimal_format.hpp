// Decimal text of records.
#pragma once

#include <cstddef>

#include "core/build_parameters.hpp"

namespace quillon {

// The decimal text of a record as a text result of the calling thread:
// "Error", "Infinity" or "-Infinity" for the special kinds, the signed
// product Sign x first limb for the kinds zero and one, and otherwise the
// digits of the magnitude, led by "-" when Sign is -1 and empty unless Sign
// is +1 or -1. The record is only read. Throws AllocationFailure.
const TextUnit* decimalText(const Z* z);

// Units the digits of a magnitude of `limbCount` limbs may take: whole
// chunks of ChunkDigits digits, with room to spare.
std::size_t decimalDigitBound(Word limbCount) noexcept;

// Writes exactly `width` digits of the magnitude limbs[0..limbCount) into
// out[0..width), zero-padded on the left; width is a multiple of ChunkDigits
// and the magnitude below 10^width. `limbs` is only read.
// Throws AllocationFailure.
void writePaddedDigits(const Limb* limbs, Word limbCount, TextUnit* out, std::size_t width);

}  // namespace quillon
