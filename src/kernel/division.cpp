#include "kernel/division.hpp"

#include <cstring>

#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

namespace {

void copyLimbs(Limb* destination, const Limb* source, Word count) noexcept {
    std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(Limb));
}

// row[0 .. count) -= operand[0 .. count) * factor; returns the limb still to
// be subtracted from row[count]. The returned limb is at most AllOnes - 1
// plus a borrow, so it never wraps.
Limb multiplySubtractRow(Limb* row, const Limb* operand, Word count, Limb factor) noexcept {
    Limb carry = 0;
    for (Word i = 0; i < count; ++i) {
        DoubleLimb product = static_cast<DoubleLimb>(operand[i]) * factor + carry;
        Limb low = static_cast<Limb>(product);
        Limb before = row[i];
        row[i] = before - low;
        carry = static_cast<Limb>(product >> LimbBits) + (before < low);
    }
    return carry;
}

// First guess at the quotient limb of a window whose two top limbs are
// (high, low), against the normalised divisor top limb: never too small, and
// at most two too large.
Limb estimateQuotientLimb(Limb high, Limb low, Limb divisorTop) noexcept {
    if (high >= divisorTop) return AllOnes;
    Limb ignored;
    return divideDouble(high, low, divisorTop, ignored);
}

// window[0 .. divisorCount] -= q * divisor for the largest q not above the
// estimate that keeps the window non-negative; returns that q.
Limb reduceWindow(Limb* window, const Limb* divisor, Word divisorCount, Limb estimate) noexcept {
    Limb owed = multiplySubtractRow(window, divisor, divisorCount, estimate);
    Limb top = window[divisorCount];
    window[divisorCount] = top - owed;
    bool negative = top < owed;
    Limb quotientLimb = estimate;
    // Adding the divisor back carries out of the window exactly when the
    // value crosses back to non-negative.
    while (negative) {
        --quotientLimb;
        negative = addLimbs(window, divisorCount + 1, divisor, divisorCount) == 0;
    }
    return quotientLimb;
}

// A one-limb divisor needs no normalisation and no work areas: the
// single-limb division runs over the dividend, placed offsetLimbs limbs up
// inside the quotient buffer (which holds dividendCount + offsetLimbs limbs
// here), and its remainder is the whole remainder.
void divideByOneLimb(Limb* quotient, const Limb* dividend, Word dividendCount, Limb divisor, Limb* remainder,
                     Word offsetLimbs) noexcept {
    copyLimbs(quotient + offsetLimbs, dividend, dividendCount);
    Limb rest = divideByLimb(quotient, dividendCount + offsetLimbs, divisor);
    if (remainder != nullptr && dividendCount > 0) remainder[0] = rest;
}

}  // namespace

// Long division with a normalised divisor (divisors of two limbs or more; a
// one-limb divisor takes the single-limb division above).
//
// Write b = 2^LimbBits and let d be the divisor trimmed to its t significant
// limbs. Both d and the dividend (placed `offsetLimbs` limbs up) are shifted
// left by s bits, s the leading zeros of d's top limb, so that the top limb
// of D = d * 2^s has its highest bit set; the quotient is unchanged and the
// remainder comes out shifted by s, which the end undoes.
//
// The remainder window R has the shifted dividend, one spare limb for the
// bits shifted out of its top, and one zero limb above that. Working from the
// top, the window at index o is R[o - t + 1 .. o + 1], t + 1 limbs, and the
// invariant is that its value is below D * b (its top t limbs, taken alone,
// are below D). It holds at the start because the top two limbs of the first
// window are 0 and the spare limb (below 2^s), and it is restored by each
// step, which leaves the window below D, i.e. the next window (one limb lower
// and one limb longer on the bottom) below D * b. So each quotient limb is
// the floor of (window / D) and lies below b.
//
// The estimate. Let U be the window, u1 and u0 its two top limbs, q =
// floor(U / D) the true quotient limb, v = dtop the divisor's top limb and
// q^ = min(floor((u1 b + u0) / v), b - 1). Since U >= (u1 b + u0) b^(t-1)
// and D < (v + 1) b^(t-1), q^ is never below q. It is at most two above
// q: with t = 1 the estimate is exact, and for t >= 2 suppose q^ >= q + 3.
// From q^ <= U / (v b^(t-1)) < U / (D - b^(t-1)) and q > U / D - 1,
//     3 <= q^ - q < U / (D - b^(t-1)) - U / D + 1,
// that is U / D > 2 (D - b^(t-1)) / b^(t-1) >= 2 (v - 1). Normalisation
// makes v >= b / 2, so q >= b - 2 and q^ >= q + 3 >= b + 1, against the cap
// q^ <= b - 1. So we subtract q^ D from the window in one fused pass; a
// borrow out of the window's top says q^ was too large, and adding D back
// (at most twice, each time lowering q^ by one) repairs window and limb.
//
// Buffers: one zero-filled working block holds R, dividendCount +
// offsetLimbs + 2 limbs with the spare limb and the zero limb above it,
// followed by D (t limbs); the caller's arrays are only read at the start.
// Quotient limbs are stored only at indices o - t + 1 for o from
// dividendCount + offsetLimbs - 1 down to t - 1 (the very first window
// always estimates 0), hence dividendCount + offsetLimbs - t + 1 quotient
// limbs are enough. After the last window (o = t - 1) the
// shifted remainder occupies R[0 .. t) with R[t] zero.
//
// The remainder delivered is the low min(dividendCount, t) limbs of R
// shifted back down: the whole remainder whenever offsetLimbs is 0 or the
// dividend is at least as long as the trimmed divisor. With an offset and a
// dividend shorter than the divisor the true remainder may be longer; we
// still write only the limbs the caller's buffer is promised to hold, which
// are the low limbs of the true remainder (no caller in the library passes
// an offset).
bool divideLimbs(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor, Word divisorCount,
                 Limb* remainder, Word offsetLimbs) {
    const Word trimmed = significantLimbs(divisor, divisorCount);
    if (trimmed == 0) return false;
    if (trimmed == 1) {
        divideByOneLimb(quotient, dividend, dividendCount, divisor[0], remainder, offsetLimbs);
        return true;
    }
    const int shift = leadingZeros(divisor[trimmed - 1]);
    const Word windowTop = dividendCount + offsetLimbs;

    // One working block: the window R, then the normalised divisor D.
    ScratchLimbs work(static_cast<std::size_t>(windowTop + 2 + trimmed));
    Limb* window = work.data();
    Limb* normalised = window + windowTop + 2;
    copyLimbs(window + offsetLimbs, dividend, dividendCount);
    copyLimbs(normalised, divisor, trimmed);
    if (shift > 0) {
        shiftLimbs(window + offsetLimbs, dividendCount + 1, shift);
        shiftLimbs(normalised, trimmed, shift);
    }
    const Limb divisorTop = normalised[trimmed - 1];

    for (Word top = windowTop; top >= trimmed - 1; --top) {
        Limb estimate = estimateQuotientLimb(window[top + 1], window[top], divisorTop);
        if (estimate == 0) continue;
        Limb quotientLimb = reduceWindow(window + (top - trimmed + 1), normalised, trimmed, estimate);
        if (quotientLimb != 0) quotient[top - trimmed + 1] = quotientLimb;
    }

    if (remainder != nullptr) {
        const Word remainderCount = dividendCount < trimmed ? dividendCount : trimmed;
        if (shift > 0) shiftLimbs(window, remainderCount + 1, -shift);
        copyLimbs(remainder, window, remainderCount);
    }
    return true;
}

}  // namespace quillon
