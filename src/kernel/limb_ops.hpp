// The primitive steps on single limbs that every kernel loop is built from:
// add with carry, subtract with borrow, the full double-width product and the
// division of a double-width number by one limb.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

constexpr Limb AllOnes = ~Limb{0};
constexpr Limb TopBit = Limb{1} << (LimbBits - 1);

// sum + carry-in; carry is 0 or 1 on entry and on return.
inline Limb addWithCarry(Limb a, Limb b, Limb& carry) noexcept {
    Limb sum = a + b;
    Limb carryOut = sum < a;
    Limb result = sum + carry;
    carryOut |= result < sum;
    carry = carryOut;
    return result;
}

// a - b - borrow-in; borrow is 0 or 1 on entry and on return.
inline Limb subtractWithBorrow(Limb a, Limb b, Limb& borrow) noexcept {
    Limb difference = a - b;
    Limb borrowOut = a < b;
    Limb result = difference - borrow;
    borrowOut |= difference < borrow;
    borrow = borrowOut;
    return result;
}

// a * b as (high, low).
inline Limb multiplyFull(Limb a, Limb b, Limb& high) noexcept {
    DoubleLimb product = static_cast<DoubleLimb>(a) * b;
    high = static_cast<Limb>(product >> LimbBits);
    return static_cast<Limb>(product);
}

// (high * 2^LimbBits + low) / divisor with high < divisor; remainder out.
inline Limb divideDouble(Limb high, Limb low, Limb divisor, Limb& remainder) noexcept {
    DoubleLimb dividend = (static_cast<DoubleLimb>(high) << LimbBits) | low;
    remainder = static_cast<Limb>(dividend % divisor);
    return static_cast<Limb>(dividend / divisor);
}

// Number of zero bits above the highest set bit; value must be non-zero.
inline int leadingZeros(Limb value) noexcept {
    if constexpr (LimbBits == 64) return __builtin_clzll(value);
    else return __builtin_clz(value);
}

}  // namespace quillon
