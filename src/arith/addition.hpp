// Signed addition and subtraction of records, with the special values. The
// operations take records as a host passes them (see core/operand.hpp).
#pragma once

#include "core/record.hpp"

namespace quillon {

Z* add(Z* a, const Z* b);       // a := a + b; a and b may be one record
Z* subtract(Z* a, const Z* b);  // a := a - b; a and b may be one record

}  // namespace quillon
