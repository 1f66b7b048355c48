// Exports of powers, divisors, rising factorials, the logarithm estimate and
// random numbers.
#include "exports/boundary.hpp"
#include "numtheory/divisors.hpp"
#include "numtheory/factorial.hpp"
#include "numtheory/log_estimate.hpp"
#include "numtheory/power.hpp"
#include "numtheory/random.hpp"

using namespace quillon;

Z* QUILLON_CALL Z_Power(Z* base, const Z* exponent, const Z* modulus) {
    return writingRecords([&] { return power(base, exponent, modulus); }, base);
}

// The same operation under a second name: the arguments go to Z_Power as
// they are, a null modulus included.
Z* QUILLON_CALL Z_PowerModulo(Z* base, const Z* exponent, const Z* modulus) { return Z_Power(base, exponent, modulus); }

Z* QUILLON_CALL Z_Ten(Z* destination, int64_t exponent) {
    return writingRecords([&] { return ten(destination, exponent); }, destination);
}

Z* QUILLON_CALL Z_GreatestCommonDivisor(Z* destination, const Z* a, const Z* b) {
    return writingRecords([&] { return greatestCommonDivisor(destination, a, b); }, destination);
}

Z* QUILLON_CALL Z_LeastCommonMultiple(Z* destination, const Z* a, const Z* b) {
    return writingRecords([&] { return leastCommonMultiple(destination, a, b); }, destination);
}

Z* QUILLON_CALL Z_Pochhammer(Z* x, intptr_t count) {
    return writingRecords([&] { return pochhammer(x, count); }, x);
}

Z* QUILLON_CALL Z_Factorial(Z* x) {
    return writingRecords([&] { return factorial(x); }, x);
}

double QUILLON_CALL Z_Log(const Z* z) { return logEstimate(z); }

Z* QUILLON_CALL Z_Random(Z* destination, const Z* bound) {
    return writingRecords([&] { return randomWithin(destination, bound); }, destination);
}
