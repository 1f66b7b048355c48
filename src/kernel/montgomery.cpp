// Montgomery reduction (REDC), one limb of the quotient at a time.
//
// For wide = T < m R, each of the count rounds i picks the limb
// q = T[i] (-m^-1) mod 2^LimbBits, which makes T + q m 2^(LimbBits i)
// divisible by 2^(LimbBits (i + 1)): limb i becomes zero. The row's carry
// out belongs at limb i + count; instead of running it up through the
// upper limbs at once, it is parked in limb i (free now, and never read
// again by a later row, which starts at limb i + 1), and the parked
// carries are added to the upper half in one pass at the end. After all
// rounds T + Q m = R t with t < (m R + R m) / R = 2 m, so t fits count limbs
// plus one carry bit, and one conditional subtraction of m leaves t mod m.
#include "kernel/montgomery.hpp"

#include <cstring>

#include "kernel/fast_paths.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"

namespace quillon {

// Newton's iteration for the inverse modulo 2^LimbBits: for odd m, x = m is
// its own inverse modulo 8 (3 bits), and x (2 - m x) doubles the number of
// correct low bits each round: 6, 12, 24, 48, 96.
Limb montgomeryLimbInverse(Limb oddLowLimb) noexcept {
    Limb inverse = oddLowLimb;
    for (int bits = 3; bits < LimbBits; bits *= 2) inverse *= 2 - oddLowLimb * inverse;
    return 0 - inverse;
}

namespace {

// result := upper + parked over count limbs; returns the carry out.
Limb addParkedCarries(Limb* result, const Limb* upper, const Limb* parked, Word count) noexcept {
    unsigned char carry = 0;
    for (Word i = 0; i < count; ++i) carry = fast::addCarry(carry, upper[i], parked[i], result[i]);
    return carry;
}

}  // namespace

void montgomeryReduce(Limb* result, Limb* wide, const Limb* modulus, Word count, Limb inverse) noexcept {
    for (Word i = 0; i < count; ++i) wide[i] = addProductRow(wide + i, modulus, count, wide[i] * inverse);
    const Limb carry = addParkedCarries(result, wide + count, wide, count);
    if (carry != 0 || compareLimbs(result, count, modulus, count) >= 0) subtractLimbs(result, count, modulus, count);
}

void montgomeryMultiply(Limb* result, const Limb* a, const Limb* b, const Limb* modulus, Word count, Limb inverse,
                        Limb* wide) {
    std::memset(wide, 0, 2 * static_cast<std::size_t>(count) * sizeof(Limb));
    multiplyLimbsTuned(wide, a, count, b, count);
    montgomeryReduce(result, wide, modulus, count, inverse);
}

}  // namespace quillon
