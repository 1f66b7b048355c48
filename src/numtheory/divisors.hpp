// Greatest common divisor and least common multiple.
#pragma once

#include "core/record.hpp"

namespace quillon {

// destination := gcd(a, b); destination may be a or b. The magnitude is the
// gcd of the magnitudes; the result is negative when an operand is negative
// (the sign Euclid's remainders leave); an operand 0 gives the other operand.
Z* greatestCommonDivisor(Z* destination, const Z* a, const Z* b);
// destination := a * b / gcd(a, b); negative only when both operands are.
// destination may be a or b; an operand 0 gives 0.
Z* leastCommonMultiple(Z* destination, const Z* a, const Z* b);

}  // namespace quillon
