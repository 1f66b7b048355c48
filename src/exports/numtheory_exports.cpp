// Exports of powers, divisors, rising factorials, the logarithm estimate and
// random numbers.
#include "core/operand.hpp"
#include "exports/boundary.hpp"
#include "numtheory/divisors.hpp"
#include "numtheory/factorial.hpp"
#include "numtheory/log_estimate.hpp"
#include "numtheory/power.hpp"
#include "numtheory/random.hpp"

using namespace quillon;

Z* QUILLON_CALL Z_Power(Z* base, const Z* exponent, const Z* modulus) {
    return writingRecords(
        [&] {
            trimInPlace(base);
            const OperandValue exponentValue(exponent);
            const OperandValue modulusValue(modulus);
            return power(base, exponentValue, modulusValue);
        },
        base);
}

// The same operation under a second name: the arguments go to Z_Power as
// they are, a null modulus included.
Z* QUILLON_CALL Z_PowerModulo(Z* base, const Z* exponent, const Z* modulus) { return Z_Power(base, exponent, modulus); }

Z* QUILLON_CALL Z_Ten(Z* destination, int64_t exponent) {
    return writingRecords([&] { return ten(destination, exponent); }, destination);
}

namespace {

// operation(destination, a, b) on the values of a and b; a destination that
// is also an operand is trimmed first.
Z* ofTwoValues(Z* (*operation)(Z*, const Z*, const Z*), Z* destination, const Z* a, const Z* b) {
    return writingRecords(
        [&] {
            if (destination == a || destination == b) trimInPlace(destination);
            const OperandValue first(a);
            const OperandValue second(b);
            return operation(destination, first, second);
        },
        destination);
}

}  // namespace

Z* QUILLON_CALL Z_GreatestCommonDivisor(Z* destination, const Z* a, const Z* b) {
    return ofTwoValues(greatestCommonDivisor, destination, a, b);
}

Z* QUILLON_CALL Z_LeastCommonMultiple(Z* destination, const Z* a, const Z* b) {
    return ofTwoValues(leastCommonMultiple, destination, a, b);
}

Z* QUILLON_CALL Z_Pochhammer(Z* x, intptr_t count) {
    return writingRecords(
        [&] {
            trimInPlace(x);
            return pochhammer(x, count);
        },
        x);
}

Z* QUILLON_CALL Z_Factorial(Z* x) {
    return writingRecords(
        [&] {
            trimInPlace(x);
            return factorial(x);
        },
        x);
}

double QUILLON_CALL Z_Log(const Z* z) { return logEstimate(OperandValue(z)); }

Z* QUILLON_CALL Z_Random(Z* destination, const Z* bound) {
    return writingRecords(
        [&] {
            if (destination == bound) trimInPlace(destination);
            const OperandValue boundValue(bound);
            return randomWithin(destination, boundValue);
        },
        destination);
}
