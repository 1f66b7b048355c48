// Signed division and remainder: quotient toward zero, a non-zero remainder
// with the divisor's sign. Both take records as a host passes them (see
// core/operand.hpp).
#pragma once

#include "core/record.hpp"

namespace quillon {

// a := a / b; remainder, when not null, := the remainder. remainder may be
// b (decisions use b's value on entry); a remainder that is a itself is
// treated as none. A divisor of kind number whose limbs are all zero (out
// of normal form) gives the error value in a and in the remainder.
Z* divide(Z* a, const Z* b, Z* remainder);
Z* modulo(Z* a, const Z* b);

}  // namespace quillon
