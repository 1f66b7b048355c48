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

constexpr int HalfLimbBits = LimbBits / 2;
constexpr DoubleLimb ReductionFloor = DoubleLimb{1} << (LimbBits + 1);
// The floor of the single-limb phase: values shifted down by half a limb.
constexpr Limb ShiftedFloor = Limb{1} << (HalfLimbBits + 2);

// floor(numerator / denominator) with the remainder, denominator > 0. The
// quotients of a remainder sequence are mostly tiny, so a few subtractions
// come before a division.
template <typename Value>
Limb quotientWithRemainder(Value numerator, Value denominator, Value& remainder) noexcept {
    for (Limb quotient = 0; quotient < 4; ++quotient) {
        if (numerator < denominator) {
            remainder = numerator;
            return quotient;
        }
        numerator -= denominator;
    }
    const Value quotient = numerator / denominator;
    remainder = numerator - quotient * denominator;
    return static_cast<Limb>(quotient) + 4;
}

// The reduction built so far, with which of the pair is the larger.
struct ReductionRun {
    Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    bool aIsLarger = false;
    bool reduced = false;
};

// Steps on (a, b) with the given floor (both at or above it) while
// `proceed(larger)` holds; true when it stopped because of `proceed`, false
// when no further step keeps both values at the floor.
template <typename Value, typename Proceed>
bool subtractiveSteps(Value& a, Value& b, Value floor, ReductionRun& run, Proceed proceed) noexcept {
    for (;;) {
        Value& larger = run.aIsLarger ? a : b;
        const Value smaller = run.aIsLarger ? b : a;
        if (!proceed(larger)) return true;
        if (larger - smaller < floor) return false;
        Value rest;
        const Limb quotient = quotientWithRemainder<Value>(larger - floor, smaller, rest);
        larger = rest + floor;
        if (run.aIsLarger) run.m01 += quotient * run.m00, run.m11 += quotient * run.m10;
        else run.m00 += quotient * run.m01, run.m10 += quotient * run.m11;
        run.reduced = true;
        if (larger >= smaller) return false;
        run.aIsLarger = !run.aIsLarger;
    }
}

}  // namespace

// The double-limb steps run while the larger value has more than 3/2 limbs.
// Then both values shifted down by half a limb fit in one limb, and the
// steps go on there with the floor 2^(LimbBits / 2 + 2): by the top-part
// lemma applied to the double limbs (rows of that phase sum below
// 2^(LimbBits / 2 - 2)) the double limbs then stay at or above 2^(LimbBits /
// 2) (2^(LimbBits / 2 + 2) - 2^(LimbBits / 2 - 2)) >= 2^(LimbBits + 1), the
// floor of the whole reduction.
bool reduceDoubleLimbs(DoubleLimb a, DoubleLimb b, SmallReduction& reduction) noexcept {
    if (a < ReductionFloor || b < ReductionFloor) return false;
    ReductionRun run;
    run.aIsLarger = a > b;
    const bool reachedOneLimb = subtractiveSteps<DoubleLimb>(
        a, b, ReductionFloor, run, [](DoubleLimb larger) { return (larger >> (LimbBits + HalfLimbBits)) != 0; });
    if (reachedOneLimb) {
        Limb x = static_cast<Limb>(a >> HalfLimbBits), y = static_cast<Limb>(b >> HalfLimbBits);
        if (x >= ShiftedFloor && y >= ShiftedFloor)
            subtractiveSteps<Limb>(x, y, ShiftedFloor, run, [](Limb) { return true; });
    }
    reduction = {run.m00, run.m01, run.m10, run.m11};
    return run.reduced;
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
// limb read before the outputs at its index are written. Each output keeps
// one signed double-limb accumulator: its products are below 2^(2 LimbBits
// - 1) (entries below 2^(LimbBits - 1)), so product minus product plus the
// carried high limb always fits.
void applyReductionInverse(Limb* a, Limb* b, Word count, const SmallReduction& reduction) noexcept {
    const DoubleLimb m00 = reduction.m00, m01 = reduction.m01, m10 = reduction.m10, m11 = reduction.m11;
    SignedDoubleLimb alphaCarry = 0, betaCarry = 0;
    for (Word i = 0; i < count; ++i) {
        const DoubleLimb x = a[i], y = b[i];
        const SignedDoubleLimb alpha =
            static_cast<SignedDoubleLimb>(m11 * x) - static_cast<SignedDoubleLimb>(m01 * y) + alphaCarry;
        const SignedDoubleLimb beta =
            static_cast<SignedDoubleLimb>(m00 * y) - static_cast<SignedDoubleLimb>(m10 * x) + betaCarry;
        a[i] = static_cast<Limb>(alpha);
        b[i] = static_cast<Limb>(beta);
        alphaCarry = alpha >> LimbBits;
        betaCarry = beta >> LimbBits;
    }
}

}  // namespace quillon
