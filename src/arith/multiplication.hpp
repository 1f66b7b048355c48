// Signed multiplication and shifting of records. multiply takes records as a
// host passes them (see core/operand.hpp); shift expects a trimmed record.
#pragma once

#include "core/record.hpp"

namespace quillon {

Z* multiply(Z* a, const Z* b);     // a := a * b; a and b may be one record
Z* shift(Z* z, Word bitCount);     // |z| := |z| * 2^bitCount, toward zero for bitCount < 0

}  // namespace quillon
