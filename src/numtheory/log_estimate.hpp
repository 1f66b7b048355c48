// The decimal logarithm of a record's magnitude, estimated from its top bytes.
#pragma once

#include "core/record.hpp"

namespace quillon {

// log10 |z| from a window of the top seven or eight bytes of the magnitude;
// -infinity for a zero magnitude. Sign and Kind are not read, so the special
// values (magnitude 0) give -infinity as well.
double logEstimate(const Z* z) noexcept;

}  // namespace quillon
