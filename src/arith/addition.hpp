// Signed addition and subtraction of records, with the special values.
#pragma once

#include "core/record.hpp"

namespace quillon {

Z* add(Z* a, const Z* b);       // a := a + b; a and b may be one record
Z* subtract(Z* a, const Z* b);  // a := a - b; a and b may be one record

}  // namespace quillon
