// The double-limb reduction of Moller's subtractive half-gcd (see
// gcd_reduction.hpp) and its one-pass application.
//
// With a floor F, a step on x > y (x - y >= F) takes the largest q with
// x - q y >= F, which is q = floor((x - F) / y), and leaves x' = F + (x - F)
// mod y. Then either x' < y and the next step reduces y by x', or x' >= y
// with x' - y < F and no further step keeps both values at the floor. Each
// step multiplies the matrix from the right by (1 q; 0 1) or (1 0; q 1),
// adding q times one column to the other.
//
// The steps run on single limbs, which divide several times faster than
// double limbs: each pass takes the top LimbBits bits of the pair (x, y)
// from bit h up and reduces them with a floor 2^t, t > LimbBits / 2, whose
// rows then sum below 2^(LimbBits - t) <= 2^(t - 1); by the top-part lemma
// the double limbs reduce to at least 2^h (2^t - 2^(LimbBits - t)) >=
// 2^(h + t - 1). The pass's floor is the lowest with h + t - 1 >= LimbBits +
// 1, so that the pair never goes below the reduction's floor 2^(LimbBits +
// 1); the first pass (h = LimbBits) brings the pair to about 3/2 limbs, the
// second to about LimbBits + 2 bits, and the passes stop when the floor
// leaves no room for a step.
#include "kernel/gcd_reduction.hpp"

#include <algorithm>

#include "kernel/limb_ops.hpp"

namespace quillon {

namespace {

constexpr int HalfLimbBits = LimbBits / 2;
constexpr DoubleLimb ReductionFloor = DoubleLimb{1} << (LimbBits + 1);

// The reduction matrix of one pass, with which of the pair is the larger.
struct ReductionRun {
    Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    bool aIsLarger = false;
    bool reduced = false;
};

// The steps on single limbs x, y (both at or above the floor). Each
// quotient comes from one division: the quotients of a remainder sequence
// are mostly tiny, but branching on them (subtracting first, or a
// shift-and-subtract loop) mispredicts often enough to cost more (measured).
ReductionRun singleLimbSteps(Limb x, Limb y, Limb floor) noexcept {
    ReductionRun run;
    run.aIsLarger = x > y;
    for (;;) {
        Limb& larger = run.aIsLarger ? x : y;
        const Limb smaller = run.aIsLarger ? y : x;
        if (larger - smaller < floor) return run;
        const Limb numerator = larger - floor;
        const Limb quotient = numerator / smaller;
        larger = numerator - quotient * smaller + floor;
        if (run.aIsLarger) run.m01 += quotient * run.m00, run.m11 += quotient * run.m10;
        else run.m00 += quotient * run.m01, run.m10 += quotient * run.m11;
        run.reduced = true;
        if (larger >= smaller) return run;
        run.aIsLarger = !run.aIsLarger;
    }
}

int bitLength(DoubleLimb value) noexcept {
    const Limb high = static_cast<Limb>(value >> LimbBits);
    return high != 0 ? 2 * LimbBits - leadingZeros(high) : LimbBits - leadingZeros(static_cast<Limb>(value));
}

}  // namespace

bool reduceDoubleLimbs(DoubleLimb a, DoubleLimb b, SmallReduction& reduction) noexcept {
    if (a < ReductionFloor || b < ReductionFloor) return false;
    Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    bool reduced = false;
    for (;;) {
        const int shift = bitLength(std::max(a, b)) - LimbBits;
        const int floorBits = std::max(HalfLimbBits + 1, LimbBits + 2 - shift);
        if (floorBits > LimbBits - 2) break;
        const Limb floor = Limb{1} << floorBits;
        const Limb x = static_cast<Limb>(a >> shift), y = static_cast<Limb>(b >> shift);
        if (x < floor || y < floor) break;
        const ReductionRun run = singleLimbSteps(x, y, floor);
        if (!run.reduced) break;
        // The pair's new values are exact modulo 2^(2 LimbBits), where they lie.
        const DoubleLimb nextA = a * run.m11 - b * run.m01;
        b = b * run.m00 - a * run.m10;
        a = nextA;
        const Limb n00 = m00 * run.m00 + m01 * run.m10, n01 = m00 * run.m01 + m01 * run.m11;
        const Limb n10 = m10 * run.m00 + m11 * run.m10, n11 = m10 * run.m01 + m11 * run.m11;
        m00 = n00, m01 = n01, m10 = n10, m11 = n11;
        reduced = true;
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
