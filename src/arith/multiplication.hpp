// Signed multiplication and shifting of records.
#pragma once

#include "core/record.hpp"

namespace quillon {

Z* multiply(Z* a, const Z* b);     // a := a * b; a and b may be one record
Z* shift(Z* z, Word bitCount);     // |z| := |z| * 2^bitCount, toward zero for bitCount < 0

}  // namespace quillon
