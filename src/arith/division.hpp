// Signed division and remainder: quotient toward zero, a non-zero remainder
// with the divisor's sign.
#pragma once

#include "core/record.hpp"

namespace quillon {

Z* divide(Z* a, const Z* b, Z* remainder);  // remainder may be null or b, never a
Z* modulo(Z* a, const Z* b);

}  // namespace quillon
