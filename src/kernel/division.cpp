#include "kernel/division.hpp"

#include <cstring>

#include "kernel/fast_paths.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/reciprocal.hpp"
#include "kernel/scratch.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

namespace {

// limb - operand * factor - carry, the limb to subtract from the next limb
// coming out in carry.
inline Limb multiplySubtractLimb(Limb limb, Limb operand, Limb factor, Limb& carry) noexcept {
    Limb high;
    Limb low = multiplyFull(operand, factor, high);
    low += carry;
    high += low < carry;
    carry = high + (limb < low);
    return limb - low;
}

// row[0 .. count) -= operand[0 .. count) * factor; returns the limb still to
// be subtracted from row[count]. The returned limb is at most AllOnes - 1
// plus a borrow, so it never wraps. Four limbs per round, as in the rows of
// the product; a row shorter than a round (the 3/2 step leaves the divisor's
// low limbs, two of a four-limb divisor) limb by limb, with nothing around.
inline Limb multiplySubtractRow(Limb* row, const Limb* operand, Word count, Limb factor) noexcept {
    Limb carry = 0;
    auto step = [&](Word i) { row[i] = multiplySubtractLimb(row[i], operand[i], factor, carry); };
    if (count < 4) {
        for (Word i = 0; i < count; ++i) step(i);
        return carry;
    }
    if (fast::quotientRowsAvailable()) {
        const Word head = count % 4;
        for (Word i = 0; i < head; ++i) step(i);
        return fast::quotientRowBlocks(row + head, operand + head, count / 4, factor, carry);
    }
    forEachLimb(count, step);
    return carry;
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

// The two top limbs (high, low) of a normalised divisor with the reciprocal
// v = floor((b^3 - 1) / (high b + low)) - b of the 3/2 quotient step
// (Moller and Granlund, "Improved division by invariant integers", 2011):
// the step divides three limbs by these two with two limb products and a
// few corrections, and its quotient is the window's quotient limb or one
// above it.
struct TwoLimbReciprocal {
    Limb high;
    Limb low;
    Limb reciprocal;
};

// v from the reciprocal of the top limb alone, lowered by at most three.
TwoLimbReciprocal twoLimbReciprocalOf(Limb high, Limb low) noexcept {
    Limb v = reciprocalOf(high).reciprocal;
    Limb p = high * v + low;
    if (p < low) {
        --v;
        if (p >= high) {
            --v;
            p -= high;
        }
        p -= high;
    }
    Limb productHigh;
    const Limb productLow = multiplyFull(v, low, productHigh);
    p += productHigh;
    if (p < productHigh) {
        --v;
        if (p > high || (p == high && productLow >= low)) --v;
    }
    return {high, low, v};
}

// (u2 b^2 + u1 b + u0) / (high b + low) with (u2, u1) below (high, low); the
// two-limb remainder comes out in (remainderHigh, remainderLow).
Limb divideThreeByTwo(Limb u2, Limb u1, Limb u0, const TwoLimbReciprocal& d, Limb& remainderHigh,
                      Limb& remainderLow) noexcept {
    const DoubleLimb divisor = (static_cast<DoubleLimb>(d.high) << LimbBits) | d.low;
    const DoubleLimb estimate =
        static_cast<DoubleLimb>(d.reciprocal) * u2 + ((static_cast<DoubleLimb>(u2) << LimbBits) | u1);
    Limb quotient = static_cast<Limb>(estimate >> LimbBits);
    const Limb fraction = static_cast<Limb>(estimate);
    const Limb r1 = u1 - quotient * d.high;
    DoubleLimb rest = ((static_cast<DoubleLimb>(r1) << LimbBits) | u0) - static_cast<DoubleLimb>(quotient) * d.low -
                      divisor;
    ++quotient;
    if (static_cast<Limb>(rest >> LimbBits) >= fraction) {
        --quotient;
        rest += divisor;
    }
    if (rest >= divisor) {
        ++quotient;
        rest -= divisor;
    }
    remainderHigh = static_cast<Limb>(rest >> LimbBits);
    remainderLow = static_cast<Limb>(rest);
    return quotient;
}

// One quotient limb by the 3/2 step: window[0 .. count] (count >= 2 divisor
// limbs and one above, its top count limbs below the divisor) := its
// remainder, the top limb cleared; returns the quotient limb. The step
// divides the window's top three limbs by the divisor's top two, which
// leaves only the divisor's count - 2 low limbs for the row; the step's
// quotient is exact or one too large, and then the row's borrow shows it
// and one addition of the divisor repairs it. A window whose top two limbs
// equal the divisor's (outside the step's domain) takes the estimate
// AllOnes and the general repair.
Limb reduceWindowByThreeByTwo(Limb* window, const Limb* divisor, Word count, const TwoLimbReciprocal& top) noexcept {
    const Limb u2 = window[count];
    const Limb u1 = window[count - 1];
    if (u2 == top.high && u1 == top.low) return reduceWindow(window, divisor, count, AllOnes);
    Limb remainderHigh, remainderLow;
    Limb quotientLimb = divideThreeByTwo(u2, u1, window[count - 2], top, remainderHigh, remainderLow);
    if (quotientLimb == 0) return 0;  // the window is its own remainder
    const Limb owed = multiplySubtractRow(window, divisor, count - 2, quotientLimb);
    const Limb borrow = remainderLow < owed;
    window[count - 2] = remainderLow - owed;
    window[count - 1] = remainderHigh - borrow;
    window[count] = 0;
    if (remainderHigh < borrow) {
        --quotientLimb;
        addLimbs(window, count, divisor, count);
    }
    return quotientLimb;
}

// window[0 .. Fixed] := its remainder in window[0 .. Fixed) by the 3/2
// step and a row over the divisor's Fixed - 2 low limbs, as in
// reduceWindowByThreeByTwo, on limbs the compiler can keep in registers
// (window[Fixed] is left as it was); returns the quotient limb. The fast
// kernel's 64-bit build takes the same step in assembly
// (fast::divideWindow).
template <int Fixed>
[[gnu::always_inline]] inline Limb divideFixedWindow(Limb* window, const Limb* divisor,
                                                     const TwoLimbReciprocal& top) noexcept {
    Limb remainderHigh, remainderLow;
    Limb quotientLimb =
        divideThreeByTwo(window[Fixed], window[Fixed - 1], window[Fixed - 2], top, remainderHigh, remainderLow);
    Limb owed = 0;
    for (int k = 0; k < Fixed - 2; ++k) window[k] = multiplySubtractLimb(window[k], divisor[k], quotientLimb, owed);
    const Limb borrow = remainderLow < owed;
    window[Fixed - 2] = remainderLow - owed;
    window[Fixed - 1] = remainderHigh - borrow;
    if (remainderHigh < borrow) {
        --quotientLimb;
        Limb carry = 0;
        for (int k = 0; k < Fixed; ++k) window[k] = addWithCarry(window[k], divisor[k], carry);
    }
    return quotientLimb;
}

// reduceWindow with the estimate AllOnes on window[0 .. Fixed], through a
// copy in memory: the window's limbs are passed and returned by value, so
// that the caller's window can stay in registers.
template <int Fixed>
struct FixedWindow {
    Limb limbs[Fixed + 1];
    Limb quotientLimb;
};

template <int Fixed>
[[gnu::noinline, gnu::cold]] FixedWindow<Fixed> reduceWindowByValue(FixedWindow<Fixed> window,
                                                                     const Limb* divisor) noexcept {
    window.quotientLimb = reduceWindow(window.limbs, divisor, Fixed, AllOnes);
    return window;
}

template <int Fixed>
[[gnu::always_inline]] inline Limb reduceWindowInMemory(Limb* window, const Limb* divisor) noexcept {
    FixedWindow<Fixed> copy{};
#pragma GCC unroll 8
    for (int k = 0; k <= Fixed; ++k) copy.limbs[k] = window[k];
    copy = reduceWindowByValue<Fixed>(copy, divisor);
#pragma GCC unroll 8
    for (int k = 0; k <= Fixed; ++k) window[k] = copy.limbs[k];
    return copy.quotientLimb;
}

// A window whose top limb is zero, the limb limbIn below rest's low Fixed -
// 1 limbs, is below b^Fixed <= 2 D for the normalised divisor D: its
// quotient limb, returned, is 0 or 1, which one subtraction decides without
// the reciprocal (so that it overlaps the reciprocal's division); rest :=
// the window's remainder. The outcome is selected by masks rather than a
// branch, so that the compiler keeps the limbs in registers.
template <int Fixed>
[[gnu::always_inline]] inline Limb reduceWindowBelowTwiceDivisor(Limb (&rest)[Fixed], Limb limbIn,
                                                                 const Limb* divisor) noexcept {
    Limb window[Fixed];
    window[0] = limbIn;
    for (int k = 0; k + 1 < Fixed; ++k) window[k + 1] = rest[k];
    Limb difference[Fixed];
    Limb borrow = 0;
    for (int k = 0; k < Fixed; ++k) difference[k] = subtractWithBorrow(window[k], divisor[k], borrow);
    const Limb keepWindow = Limb{0} - borrow;
    for (int k = 0; k < Fixed; ++k) rest[k] = difference[k] ^ ((difference[k] ^ window[k]) & keepWindow);
    return 1 - borrow;
}

// The windows of a division by a normalised divisor of Fixed limbs (2 to 4)
// from the top, unrolled, with the running remainder kept in registers from
// one window to the next: rest (the top Fixed limbs of the first window,
// below the divisor) takes the limb limbAt(index) in at the bottom, for
// index = last down to 0, and quotient[index] := that window's quotient
// limb; rest ends as the remainder. Each window reads only the limb it
// brings in and stores only its quotient limb, which the next one does not
// wait for. A window whose top two limbs equal the divisor's (outside the
// 3/2 step's domain) takes the estimate AllOnes and the general repair, on
// a copy in memory, so that the other windows stay in registers.
template <int Fixed, typename LimbAt>
[[gnu::always_inline]] inline void divideFixedWindows(Limb (&rest)[Fixed], Word last, LimbAt limbAt,
                                                      const Limb* divisor, Limb* quotient) noexcept {
    const TwoLimbReciprocal top = twoLimbReciprocalOf(divisor[Fixed - 1], divisor[Fixed - 2]);
    if (last >= 0 && rest[Fixed - 1] == 0) {
        quotient[last] = reduceWindowBelowTwiceDivisor<Fixed>(rest, limbAt(last), divisor);
        --last;
    }
    for (Word index = last; index >= 0; --index) {
        Limb window[Fixed + 1];
        window[0] = limbAt(index);
        for (int k = 0; k < Fixed; ++k) window[k + 1] = rest[k];
        if (rest[Fixed - 1] == top.high && rest[Fixed - 2] == top.low) [[unlikely]] {
            quotient[index] = reduceWindowInMemory<Fixed>(window, divisor);
            for (int k = 0; k < Fixed; ++k) rest[k] = window[k];
            continue;
        }
        if constexpr (fast::WindowStepsAvailable)
            quotient[index] = fast::divideWindow<Fixed>(window, divisor, top.reciprocal);
        else
            quotient[index] = divideFixedWindow<Fixed>(window, divisor, top);
        for (int k = 0; k < Fixed; ++k) rest[k] = window[k];
    }
}

// The functions that run divideFixedWindows keep to scalar limbs: the
// compiler's vector code for the copies and shifts around the windows would
// keep the running remainder in memory, stored at every window and read
// back in wider loads than it was stored with.
#if defined(__clang__)
#define QUILLON_SCALAR_LIMBS
#else
#define QUILLON_SCALAR_LIMBS __attribute__((optimize("no-tree-vectorize")))
#endif

// schoolbookDivide for a divisor of Fixed limbs (2 to 4): the windows of
// divideFixedWindows over the numerator in memory, whose remainder is
// stored at the end and the limbs above it cleared. Every quotient limb is
// stored, zero or not.
template <int Fixed>
[[gnu::noinline]] QUILLON_SCALAR_LIMBS void schoolbookDivideFixed(Limb* numerator, Word count, const Limb* divisor,
                                             Limb* quotient) noexcept {
    if (count <= Fixed) return;
    Limb rest[Fixed];
    for (int k = 0; k < Fixed; ++k) rest[k] = numerator[count - Fixed + k];
    const auto numeratorLimb = [&](Word index) { return numerator[index]; };
    divideFixedWindows<Fixed>(rest, count - Fixed - 1, numeratorLimb, divisor, quotient);
    for (int k = 0; k < Fixed; ++k) numerator[k] = rest[k];
    clearLimbs(numerator + Fixed, count - Fixed);
}

// The long division proper (see the essay below): numerator[0 .. count),
// whose top divisorCount limbs are below the normalised divisor, is reduced
// to the remainder in numerator[0 .. divisorCount), the limbs above ending
// zero; quotient limb i, for i below count - divisorCount, is stored into
// quotient[i] when it is not zero (the quotient must be zero-filled).
// Divisors of two to four limbs take the unrolled steps above.
void schoolbookDivide(Limb* numerator, Word count, const Limb* divisor, Word divisorCount, Limb* quotient) noexcept {
    switch (divisorCount) {
    case 2: return schoolbookDivideFixed<2>(numerator, count, divisor, quotient);
    case 3: return schoolbookDivideFixed<3>(numerator, count, divisor, quotient);
    case 4: return schoolbookDivideFixed<4>(numerator, count, divisor, quotient);
    default: break;
    }
    const TwoLimbReciprocal top = twoLimbReciprocalOf(divisor[divisorCount - 1], divisor[divisorCount - 2]);
    for (Word index = count - divisorCount - 1; index >= 0; --index) {
        const Limb quotientLimb = reduceWindowByThreeByTwo(numerator + index, divisor, divisorCount, top);
        if (quotientLimb != 0) quotient[index] = quotientLimb;
    }
}

// destination[0 .. count) := source[0 .. count) shifted up by shift bits
// (below LimbBits); returns the bits shifted out of the top.
Limb copyShiftedUp(Limb* destination, const Limb* source, Word count, int shift) noexcept {
    if (shift == 0) {
        copyLimbs(destination, source, count);
        return 0;
    }
    Limb below = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb limb = source[i];
        destination[i] = fast::shiftedPair(limb, below, shift);
        below = limb;
    }
    return below >> (LimbBits - shift);
}

// destination[0 .. count) := source[0 .. count] shifted down by shift bits
// (below LimbBits), the bits of source[count] coming in at the top.
void storeShiftedDown(Limb* destination, const Limb* source, Word count, int shift) noexcept {
    if (shift == 0) {
        copyLimbs(destination, source, count);
        return;
    }
    for (Word i = 0; i < count; ++i) destination[i] = fast::shiftedPair(source[i + 1], source[i], LimbBits - shift);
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

// The long division proper of divideLimbs (see the essay below) in the
// caller's work area: window (dividendCount + offsetLimbs + 1 limbs) takes
// the shifted dividend, normalised (trimmed limbs) the shifted divisor.
// Every limb read is written first: the offset limbs cleared, the rest the
// shifted copies. The dividend is read in full before the quotient is
// written, so the two may be one array.
[[gnu::always_inline]] inline void divideInWorkArea(Limb* window, Limb* normalised, Limb* quotient,
                                                    const Limb* dividend, Word dividendCount, const Limb* divisor,
                                                    Word trimmed, Limb* remainder, Word offsetLimbs) noexcept {
    const int shift = leadingZeros(divisor[trimmed - 1]);
    const Word windowTop = dividendCount + offsetLimbs;
    clearLimbs(window, offsetLimbs);
    window[windowTop] = copyShiftedUp(window + offsetLimbs, dividend, dividendCount, shift);
    copyShiftedUp(normalised, divisor, trimmed, shift);

    schoolbookDivide(window, windowTop + 1, normalised, trimmed, quotient);

    if (remainder != nullptr)
        storeShiftedDown(remainder, window, dividendCount < trimmed ? dividendCount : trimmed, shift);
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
// The remainder window R has the shifted dividend and one spare limb above
// it for the bits shifted out of its top. Working from the top, the window
// at index o is R[o - t + 1 .. o + 1], t + 1 limbs, and the invariant is
// that its value is below D * b (its top t limbs, taken alone, are below D).
// It holds at the start because the first window's top limb is the spare
// limb, below 2^s, so its top t limbs are below 2^s b^(t-1) <= D, and it is
// restored by each step, which leaves the window below D, i.e. the next
// window (one limb lower and one limb longer on the bottom) below D * b. So
// each quotient limb is the floor of (window / D) and lies below b.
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
// q^ <= b - 1. So we could subtract q^ D from the window in one fused pass;
// a borrow out of the window's top says q^ was too large, and adding D back
// (at most twice, each time lowering q^ by one) repairs window and limb.
// That is what a window whose top two limbs equal D's top two does (q^ =
// b - 1). Every other window takes the sharper 3/2 step instead: its top
// three limbs divided by D's top two give q or q + 1 together with their
// two-limb remainder, so the fused pass runs over D's t - 2 low limbs only,
// and a borrow out of the remainder's limbs means q + 1, repaired by one
// addition of D.
//
// Buffers: one working block holds R, dividendCount + offsetLimbs + 1
// limbs with the spare limb on top, followed by D (t limbs); the caller's
// arrays are only read at the start, each copied and shifted in one pass.
// Quotient limbs are stored only at indices o - t + 1 for o from
// dividendCount + offsetLimbs down to t - 1, hence dividendCount +
// offsetLimbs - t + 1 quotient limbs are enough. After the last window
// (o = t - 1) the shifted remainder occupies R[0 .. t) with R[t] zero; the
// remainder is shifted back down as it is stored.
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
    const Word windowTop = dividendCount + offsetLimbs;

    // One working block: the window R, then the normalised divisor D, on
    // the stack for every 2n / n division below the recursion threshold.
    ShortScratchLimbs<400> work(static_cast<std::size_t>(windowTop + 1 + trimmed), ScratchFill::Unfilled);
    divideInWorkArea(work.data(), work.data() + windowTop + 1, quotient, dividend, dividendCount, divisor, trimmed,
                     remainder, offsetLimbs);
    return true;
}

namespace {

// limb shifted up by shift bits (0 <= shift < LimbBits), the top bits of
// below coming in: a shift of 0 included, unlike fast::shiftedPair.
inline Limb shiftedUpAnyCount(Limb limb, Limb below, int shift) noexcept {
    return (limb << shift) | ((below >> 1) >> (LimbBits - 1 - shift));
}

// limb shifted down by shift bits (0 <= shift < LimbBits), the low bits of
// above coming in.
inline Limb shiftedDownAnyCount(Limb limb, Limb above, int shift) noexcept {
    return (limb >> shift) | ((above << 1) << (LimbBits - 1 - shift));
}

// divideShortLimbs for a divisor of Fixed limbs: the divisor normalised
// into a local array, the dividend shifted as each window brings its limb
// in (the shifted numerator has dividendCount + 1 limbs, its top limb the
// dividend's bits shifted out), and the remainder shifted back from the
// registers into its destination. The dividend's limb i and the one below
// it are read before quotient limb i is stored, and no later window reads
// them, so the quotient may be the dividend's own array.
template <int Fixed>
[[gnu::always_inline]] inline void divideShortFixed(Limb* quotient, const Limb* dividend, Word dividendCount,
                                                    const Limb* divisor, Limb* remainder) noexcept {
    const int shift = leadingZeros(divisor[Fixed - 1]);
    Limb normalised[Fixed];
    normalised[0] = divisor[0] << shift;
    for (int k = 1; k < Fixed; ++k) normalised[k] = shiftedUpAnyCount(divisor[k], divisor[k - 1], shift);
    const auto numeratorLimb = [&](Word index) {
        return shiftedUpAnyCount(dividend[index], index > 0 ? dividend[index - 1] : 0, shift);
    };
    Limb rest[Fixed];
    const Word restStart = dividendCount - Fixed + 1;
    for (int k = 0; k + 1 < Fixed; ++k)
        rest[k] = shiftedUpAnyCount(dividend[restStart + k], dividend[restStart + k - 1], shift);
    rest[Fixed - 1] = shiftedUpAnyCount(0, dividend[dividendCount - 1], shift);
    divideFixedWindows<Fixed>(rest, dividendCount - Fixed, numeratorLimb, normalised, quotient);
    if (remainder == nullptr) return;
    for (int k = 0; k + 1 < Fixed; ++k) remainder[k] = shiftedDownAnyCount(rest[k], rest[k + 1], shift);
    remainder[Fixed - 1] = shiftedDownAnyCount(rest[Fixed - 1], 0, shift);
}

}  // namespace

// Each divisor length has its own copy of the windows, its divisor's
// normalisation and the remainder's shift back unrolled, on scalar limbs.
QUILLON_SCALAR_LIMBS void divideShortLimbs(Limb* quotient, const Limb* dividend, Word dividendCount,
                                           const Limb* divisor, Word divisorCount, Limb* remainder) noexcept {
    switch (divisorCount) {
    case 2: return divideShortFixed<2>(quotient, dividend, dividendCount, divisor, remainder);
    case 3: return divideShortFixed<3>(quotient, dividend, dividendCount, divisor, remainder);
    default: return divideShortFixed<4>(quotient, dividend, dividendCount, divisor, remainder);
    }
}

}  // namespace quillon

namespace quillon {

namespace {

// Divisors (and quotients) shorter than Tuned::DivisionRecursionThreshold
// take the long division; the recursive halving below also stops under it
// (the crossover measured by the tuning program, see kernel/tuning).

void divideTwoByOne(Limb* quotient, Limb* numerator, const Limb* divisor, Word count, Limb* scratch);

// numerator[0 .. 3 half) below divisor * b^half, the divisor of 2 half limbs
// normalised: quotient[0 .. half) := the quotient, the remainder left in
// numerator[0 .. 2 half), the limbs above it cleared. scratch holds 2 half
// limbs: first the recursion below uses it, then the correction product.
void divideThreeHalvesByTwo(Limb* quotient, Limb* numerator, const Limb* divisor, Word half, Limb* scratch) {
    const Limb* divisorHigh = divisor + half;
    Limb* middle = numerator + half;
    Limb* top = numerator + 2 * half;
    if (compareLimbs(top, half, divisorHigh, half) < 0) {
        divideTwoByOne(quotient, middle, divisorHigh, half, scratch);
    } else {
        // The top half cannot exceed the divisor's, so it equals it: the
        // estimate is b^half - 1, and the top two thirds minus the estimate
        // times the divisor's high half leave middle + divisorHigh.
        for (Word i = 0; i < half; ++i) quotient[i] = AllOnes;
        clearLimbs(top, half);
        top[0] = addLimbs(middle, half, divisorHigh, half);
    }
    Limb* correction = scratch;
    clearLimbs(correction, 2 * half);
    multiplyLimbsTuned(correction, quotient, half, divisor, half);
    bool negative = subtractLimbs(numerator, 2 * half + 1, correction, 2 * half) != 0;
    while (negative) {
        subtractLimb(quotient, half, 1);
        negative = addLimbs(numerator, 2 * half + 1, divisor, 2 * half) == 0;
    }
}

// numerator[0 .. 2 count) below divisor * b^count, the divisor of count
// limbs normalised: quotient[0 .. count) := the quotient, the remainder left
// in numerator[0 .. count), the limbs above it cleared. scratch holds count
// limbs, which the two half steps use one after the other.
void divideTwoByOne(Limb* quotient, Limb* numerator, const Limb* divisor, Word count, Limb* scratch) {
    if (count < Tuned::DivisionRecursionThreshold || count % 2 != 0) {
        clearLimbs(quotient, count);
        schoolbookDivide(numerator, 2 * count, divisor, count, quotient);
        return;
    }
    const Word half = count / 2;
    divideThreeHalvesByTwo(quotient + half, numerator + half, divisor, half, scratch);
    divideThreeHalvesByTwo(quotient, numerator, divisor, half, scratch);
}

// One block of the block division: as divideTwoByOne, but a numerator
// whose top half holds only a few significant limbs (the top block of a
// dividend not much longer than the divisor, whose quotient is a few limbs)
// is divided by the long division alone, at a cost of about u T for u
// significant limbs in the top half instead of a full block. The long
// division gets the numerator's low T + u + 1 limbs (the limbs above are
// zero); their top T limbs form a number below b^(T - 1), so below the
// normalised divisor, as it requires, and it stores at most u + 1 quotient
// limbs.
void divideBlock(Limb* quotient, Limb* numerator, const Limb* divisor, Word count, Limb* scratch) {
    const Word upper = significantLimbs(numerator + count, count);
    if (upper >= Tuned::DivisionRecursionThreshold) {
        divideTwoByOne(quotient, numerator, divisor, count, scratch);
        return;
    }
    clearLimbs(quotient, count);
    schoolbookDivide(numerator, count + upper + 1, divisor, count, quotient);
}

// The block length for a divisor of `count` limbs: count rounded up to
// m * 2^k with m below the recursion threshold, so that halving k times
// stays even and ends under the threshold.
Word blockLengthFor(Word count) noexcept {
    Word halvings = 0;
    Word base = count;
    while (base >= Tuned::DivisionRecursionThreshold) {
        base = (base + 1) / 2;
        ++halvings;
    }
    return base << halvings;
}

}  // namespace

// Block division. The normalised divisor D (t limbs) is padded with e zero
// limbs below it to a block length T = t + e that can be halved down to the
// threshold, and the shifted dividend is placed e limbs up as well, which
// leaves the quotient unchanged and moves the remainder e limbs up. The
// numerator is cut in blocks of T limbs; from the top, each block together
// with the remainder so far (below D, so the pair is below D b^T) is divided
// by D, giving T quotient limbs and the next remainder.
//
// Dividing 2T limbs by T limbs works on halves: with D = D1 b^h + D0
// (h = T / 2), the top three halves of the numerator are divided by D,
// then the remaining three halves. For three halves [A2 A1 A0] below D b^h
// the quotient block is estimated from [A2 A1] / D1 (recursively, or b^h - 1
// when A2 = D1) and the remainder [R1 A0] - estimate * D0 formed with one
// product; as with single limbs, a normalised D makes the estimate never too
// small and at most two too large, so at most two additions of D repair a
// negative remainder. Work space: one block of T limbs from the working heap,
// which every step's product reuses.
bool divideLimbsRecursively(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                            Word divisorCount, Limb* remainder) {
    const Word trimmed = significantLimbs(divisor, divisorCount);
    const Word threshold = Tuned::DivisionRecursionThreshold;
    if (trimmed < threshold || dividendCount - trimmed < threshold)
        return divideLimbs(quotient, dividend, dividendCount, divisor, divisorCount, remainder, 0);
    const int shift = leadingZeros(divisor[trimmed - 1]);
    const Word blockLength = blockLengthFor(trimmed);
    const Word padding = blockLength - trimmed;
    const Word blocks = (padding + dividendCount + 1 + blockLength - 1) / blockLength;

    ScratchLimbs numerator(static_cast<std::size_t>((blocks + 1) * blockLength));
    ScratchLimbs normalised(static_cast<std::size_t>(blockLength));
    ScratchLimbs quotientBlock(static_cast<std::size_t>(blockLength));
    ScratchLimbs scratch(static_cast<std::size_t>(blockLength));
    copyLimbs(numerator.data() + padding, dividend, dividendCount);
    copyLimbs(normalised.data() + padding, divisor, trimmed);
    if (shift > 0) {
        shiftLimbs(numerator.data() + padding, dividendCount + 1, shift);
        shiftLimbs(normalised.data() + padding, trimmed, shift);
    }

    const Word quotientCount = dividendCount - trimmed + 1;
    for (Word block = blocks - 1; block >= 0; --block) {
        Limb* part = numerator.data() + block * blockLength;
        if (compareLimbs(part, 2 * blockLength, normalised.data(), blockLength) < 0) continue;
        divideBlock(quotientBlock.data(), part, normalised.data(), blockLength, scratch.data());
        const Word start = block * blockLength;
        if (start < quotientCount) {
            Word count = quotientCount - start < blockLength ? quotientCount - start : blockLength;
            copyLimbs(quotient + start, quotientBlock.data(), count);
        }
    }

    if (remainder != nullptr) {
        Limb* rest = numerator.data() + padding;
        if (shift > 0) shiftLimbs(rest, trimmed + 1, -shift);
        copyLimbs(remainder, rest, trimmed);
    }
    return true;
}

namespace {

// The quotient limbs of each window of the division through a reciprocal:
// the shorter of quotient and divisor in Tuned::NewtonDivisionWindows
// parts. Windows well below the divisor's length take the reciprocal of
// the divisor's top limbs only (kernel/reciprocal.hpp), which is cheaper to
// compute, and their two products are shorter: the estimate's is about the
// window by the window, the divisor's the window by the divisor, where one
// window of the divisor's length costs a full product of that length and
// one longer still for the estimate.
Word newtonWindowLimbs(Word divisorCount, Word quotientCount) noexcept {
    const Word shorter = quotientCount < divisorCount ? quotientCount : divisorCount;
    return (shorter + Tuned::NewtonDivisionWindows - 1) / Tuned::NewtonDivisionWindows;
}

// The precision of the reciprocal that gives windows of `window` quotient
// limbs (reciprocalQuotientLimbs): two limbs more, or the divisor's length
// when that is not shorter than the divisor.
Word newtonPrecisionFor(Word divisorCount, Word window) noexcept {
    return window + 2 < divisorCount ? window + 2 : (window > divisorCount ? window : divisorCount);
}

}  // namespace

// The one dispatch point of the internal callers' division. From
// Tuned::NewtonDivisionThreshold divisor and quotient limbs the division
// goes through a Newton reciprocal (kernel/reciprocal): that of the
// divisor's top limbs, about as long as a window of the quotient (see
// newtonWindowLimbs), then two products for every window, where the
// halving of the block division costs about a product at every one of its
// levels; the reciprocal and the divisor are transformed once for all the
// windows' long products (FixedOperands::Transformed). The thresholds are
// the crossovers measured by the tuning program (see kernel/tuning).
bool divideLimbsByNewtonReciprocal(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                                   Word divisorCount, Limb* remainder) {
    const Word trimmed = significantLimbs(divisor, divisorCount);
    if (trimmed == 0) return false;
    const Word quotientCount = dividendCount - trimmed + 1;
    const Word precision = newtonPrecisionFor(trimmed, newtonWindowLimbs(trimmed, quotientCount));
    ScratchLimbs reciprocal(static_cast<std::size_t>(reciprocalCapacity(precision)));
    const Word reciprocalCount = computeReciprocal(reciprocal.data(), divisor, trimmed, precision);
    divideByReciprocal(quotient, remainder, dividend, dividendCount, divisor, trimmed,
                       {reciprocal.data(), reciprocalCount, precision}, 0, FixedOperands::Transformed);
    return true;
}

bool divideLimbsBlockwise(Limb* quotient, const Limb* dividend, Word dividendCount, const Limb* divisor,
                          Word divisorCount, Limb* remainder) {
    // A divisor shorter than both thresholds goes straight to the long
    // division, which the methods below would choose for it as well.
    if (divisorCount < Tuned::DivisionRecursionThreshold && divisorCount < Tuned::NewtonDivisionThreshold)
        return divideLimbs(quotient, dividend, dividendCount, divisor, divisorCount, remainder, 0);
    const Word trimmed = significantLimbs(divisor, divisorCount);
    if (trimmed >= Tuned::NewtonDivisionThreshold && dividendCount - trimmed >= Tuned::NewtonDivisionThreshold)
        return divideLimbsByNewtonReciprocal(quotient, dividend, dividendCount, divisor, trimmed, remainder);
    return divideLimbsRecursively(quotient, dividend, dividendCount, divisor, divisorCount, remainder);
}

}  // namespace quillon
