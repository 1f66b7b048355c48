// Reading records from decimal text.
#pragma once

#include <cstddef>

#include "core/build_parameters.hpp"

namespace quillon {

// The lenient scanner: sets `destination` to zero, then walks the text once,
// stepping over every unit without a role. Every "-" before the mantissa
// negates it; a digit run (a digit 1 to 9 and the digits after it) replaces
// the value read so far; an "e" after a mantissa starts the exponent, whose
// first digit run multiplies the value by ten to that (always positive)
// power and ends the scan; "err" and "inf" in any letter case anywhere on
// the path give the error value and the signed infinity. A null text gives
// zero. Throws AllocationFailure.
Z* readDecimal(Z* destination, const TextUnit* text);

// Converts the `digitCount` >= 1 decimal digits at `digits` into `record` with
// `sign`: DimLimbs of the estimated limb count, the digits folded in, then
// the normal form. Throws AllocationFailure.
void convertDigitRun(Z* record, const TextUnit* digits, std::size_t digitCount, Word sign);

}  // namespace quillon
