// Euclid's remainder loop on records. Three records take turns as dividend,
// divisor and remainder, so each step is exactly one division (its quotient,
// written into the dividend record, is discarded) and no value is copied
// inside the loop. Remainders take the divisor's sign; the smaller operand
// (in signed order) is the first divisor, so a negative operand makes every
// later remainder, and so the result, negative.
//
// Where no host can watch the steps (a destination with library storage and
// two finite non-zero operands) the kernel's gcd on limbs gives the very
// record the loop would end with, without a division per step.
#include "numtheory/divisors.hpp"

#include <cstring>

#include "arith/division.hpp"
#include "arith/multiplication.hpp"
#include "core/constructors.hpp"
#include "core/operand.hpp"
#include "core/record.hpp"
#include "core/temporary.hpp"
#include "kernel/gcd.hpp"
#include "kernel/scratch.hpp"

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

// For two finite non-zero operands the remainder loop ends with the
// magnitude gcd(|a|, |b|), and every remainder takes the sign of the first
// divisor, the smaller operand in signed order (b when they are equal).
// The kernel's gcd gives the same record far faster. Only the destination's
// storage calls differ from the loop's, so the shortcut is taken only when
// the library owns the destination's limbs and no host callback can see
// them. Both operands are read in full before the destination is written.
Z* gcdOfMagnitudes(Z* destination, const Z* a, const Z* b) {
    const Word sign = compare(a, b) == -1 ? a->Sign : b->Sign;
    const Word aCount = limbCountOf(a), bCount = limbCountOf(b);
    ScratchLimbs gcd(static_cast<std::size_t>(aCount < bCount ? aCount : bCount));
    const Word gcdCount = greatestCommonDivisorLimbs(gcd.data(), a->Limbs, aCount, b->Limbs, bCount);
    dimLimbs(destination, gcdCount, sign, ZKind_Number);
    std::memcpy(destination->Limbs, gcd.data(), static_cast<std::size_t>(gcdCount) * sizeof(Limb));
    return simplify(destination);
}

}  // namespace

Z* greatestCommonDivisor(Z* destination, const Z* a, const Z* b) {
    if (hasLibraryStorage(destination) && isNormalNonZero(a) && isNormalNonZero(b))
        return gcdOfMagnitudes(destination, a, b);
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
