// Euclid's remainder loop on records. Three records take turns as dividend,
// divisor and remainder, so each step is exactly one division (its quotient,
// written into the dividend record, is discarded) and no value is copied
// inside the loop. Remainders take the divisor's sign; the smaller operand
// (in signed order) is the first divisor, so a negative operand makes every
// later remainder, and so the result, negative.
#include "numtheory/divisors.hpp"

#include "arith/division.hpp"
#include "arith/multiplication.hpp"
#include "core/constructors.hpp"
#include "core/temporary.hpp"

namespace quillon {

namespace {

// Runs Euclid from the given dividend and divisor records (the remainder
// record is the third role) and returns the record holding the last non-zero
// divisor. The division rules end the loop on special values too: they count
// as zero for isZero, and dividing by or of them leaves a special remainder
// or the dividend itself.
Z* euclid(Z* dividend, Z* divisor, Z* remainder) {
    do {
        divide(dividend, divisor, remainder);
        Z* formerDividend = dividend;
        dividend = divisor;
        divisor = remainder;
        remainder = formerDividend;
    } while (isZero(divisor) == 0);
    return dividend;
}

}  // namespace

Z* greatestCommonDivisor(Z* destination, const Z* a, const Z* b) {
    // 0 is divisible by everything: gcd(x, 0) = gcd(0, x) = x (and 0 for two
    // zeros). Euclid would divide by the zero and keep the 0 instead.
    if (isZeroKind(b)) return copy(destination, a);
    if (isZeroKind(a)) return copy(destination, b);
    const bool aIsSmaller = compare(a, b) == -1;
    const Z* larger = aIsSmaller ? b : a;
    const Z* smaller = aIsSmaller ? a : b;
    Temporary first, second;
    // The larger value is saved first, since the destination may be it.
    copy(first, larger);
    copy(destination, smaller);
    const Z* result = euclid(first, destination, second);
    if (result != destination) copy(destination, result);
    return destination;
}

Z* leastCommonMultiple(Z* destination, const Z* a, const Z* b) {
    // The divisor is formed before the destination is written, so the
    // destination may be either operand.
    Temporary divisor;
    greatestCommonDivisor(divisor, a, b);
    if (destination == b) {
        multiply(destination, a);
    } else {
        copy(destination, a);
        multiply(destination, b);
    }
    // A zero divisor means both operands are 0: the product 0 is the answer.
    if (isZeroKind(divisor)) return destination;
    return divide(destination, divisor, nullptr);
}

}  // namespace quillon
