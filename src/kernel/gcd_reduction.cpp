// The double-limb reduction of Moller's subtractive half-gcd (see
// gcd_reduction.hpp) and its one-pass application.
//
// With the floor F = 2^(LimbBits + 1), a step on x > y (x - y >= F) takes the
// largest q with x - q y >= F, which is q = floor((x - F) / y), and leaves
// x' = F + (x - F) mod y. Then either x' < y and the next step reduces y by
// x', or x' >= y with x' - y < F and no further step keeps both values at the
// floor. Each step multiplies M from the right by (1 q; 0 1) or (1 0; q 1),
// adding q times one column to the other; the row sums stay below
// 2^(LimbBits - 1), so every entry and quotient fits in a limb.
#include "kernel/gcd_reduction.hpp"

#include "kernel/limb_ops.hpp"

namespace quillon {

namespace {

constexpr DoubleLimb ReductionFloor = DoubleLimb{1} << (LimbBits + 1);

// floor(numerator / denominator) with the remainder, denominator > 0. The
// quotients of a remainder sequence are mostly tiny, so a few subtractions
// come before a division.
Limb quotientWithRemainder(DoubleLimb numerator, DoubleLimb denominator, DoubleLimb& remainder) noexcept {
    for (Limb quotient = 0; quotient < 4; ++quotient) {
        if (numerator < denominator) {
            remainder = numerator;
            return quotient;
        }
        numerator -= denominator;
    }
    remainder = numerator % denominator;
    return static_cast<Limb>(numerator / denominator) + 4;
}

}  // namespace

bool reduceDoubleLimbs(DoubleLimb a, DoubleLimb b, SmallReduction& reduction) noexcept {
    if (a < ReductionFloor || b < ReductionFloor) return false;
    Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    bool reduced = false;
    bool aIsLarger = a > b;
    for (;;) {
        DoubleLimb& larger = aIsLarger ? a : b;
        const DoubleLimb smaller = aIsLarger ? b : a;
        if (larger - smaller < ReductionFloor) break;
        DoubleLimb rest;
        const Limb quotient = quotientWithRemainder(larger - ReductionFloor, smaller, rest);
        larger = rest + ReductionFloor;
        if (aIsLarger) m01 += quotient * m00, m11 += quotient * m10;
        else m00 += quotient * m01, m10 += quotient * m11;
        reduced = true;
        if (larger >= smaller) break;
        aIsLarger = !aIsLarger;
    }
    reduction = {m00, m01, m10, m11};
    return reduced;
}

DoubleLimb doubleLimbWindow(const Limb* limbs, Word count, Word position) noexcept {
    const Word index = position / LimbBits;
    const int offset = static_cast<int>(position % LimbBits);
    auto limbAt = [&](Word i) -> DoubleLimb { return i < count ? limbs[i] : 0; };
    DoubleLimb value = (limbAt(index) | limbAt(index + 1) << LimbBits) >> offset;
    if (offset != 0) value |= limbAt(index + 2) << (2 * LimbBits - offset);
    return value;
}

// alpha = m11 a - m01 b and beta = m00 b - m10 a, limb by limb, each input
// limb read before the outputs at its index are written.
void applyReductionInverse(Limb* a, Limb* b, Word count, const SmallReduction& reduction) noexcept {
    const Limb m00 = reduction.m00, m01 = reduction.m01, m10 = reduction.m10, m11 = reduction.m11;
    Limb carry11 = 0, carry01 = 0, carry00 = 0, carry10 = 0, alphaBorrow = 0, betaBorrow = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb x = a[i], y = b[i];
        const DoubleLimb p11 = static_cast<DoubleLimb>(m11) * x + carry11;
        const DoubleLimb p01 = static_cast<DoubleLimb>(m01) * y + carry01;
        const DoubleLimb p00 = static_cast<DoubleLimb>(m00) * y + carry00;
        const DoubleLimb p10 = static_cast<DoubleLimb>(m10) * x + carry10;
        carry11 = static_cast<Limb>(p11 >> LimbBits), carry01 = static_cast<Limb>(p01 >> LimbBits);
        carry00 = static_cast<Limb>(p00 >> LimbBits), carry10 = static_cast<Limb>(p10 >> LimbBits);
        a[i] = subtractWithBorrow(static_cast<Limb>(p11), static_cast<Limb>(p01), alphaBorrow);
        b[i] = subtractWithBorrow(static_cast<Limb>(p00), static_cast<Limb>(p10), betaBorrow);
    }
}

}  // namespace quillon
