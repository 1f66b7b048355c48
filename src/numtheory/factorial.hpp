// Rising factorials and factorials.
#pragma once

#include "core/record.hpp"

namespace quillon {

// x := x * (x + 1) * ... * (x + count - 1). The error value and 0 stay as
// they are; count 0 gives the empty product 1; a negative count leaves x.
Z* pochhammer(Z* x, Word count);
// x := n!, where n is x's value as a signed 64-bit integer (saturated as the
// accessor saturates it) truncated to a machine word; n <= 0 gives 1.
Z* factorial(Z* x);

}  // namespace quillon
