#include "kernel/reciprocal.hpp"

#include <cstring>
#include <optional>
#include <utility>

#include "kernel/division.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/transform_product.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

// The reciprocal and the division through it.
//
// Write B = 2^LimbBits, D for a divisor of m limbs (top limb not zero, so
// B^(m-1) <= D < B^m), G = ReciprocalGuardLimbs and s = 2m + G. The
// reciprocal R approximates B^s / D, which lies in (B^(m+G), B^(m+G+1)].
//
// Newton's iteration. Let t = ceil((m + G + 3) / 2) < m and D_t = floor(D /
// B^(m-t)), D's top t limbs. Its reciprocal Y ~ B^(2t+G) / D_t, computed the
// same way, gives R0 = Y B^k (k = m - t) = (B^s / D)(1 - e) with |e| below
// about B^-(t-1): D_t B^k <= D < (D_t + 1) B^k contributes at most 1 / D_t,
// Y's own few units far less. One Newton step
//     R1 = R0 + R0 (B^s - D R0) / B^s = (B^s / D)(1 - e^2)
// leaves an error of (B^s / D) e^2 < B^(m+G+1) B^(2-2t) <= 1. In limbs:
// E = B^(m+t+G) - D Y (signed) is (B^s - D R0) / B^k, and the correction
// R0 E / B^s is Y E / B^(2t+G). E's lowest t - 3 limbs change that by less
// than Y B^(t-3) / B^(2t+G) < B^-1, so they are dropped before the product.
// With the floors taken on the way R ends within a few units of B^s / D.
// The costs: D Y is m by about m/2 limbs, Y E about m/2 by m/2, half as much
// again for the levels below: about three products of m limbs in all.
//
// A reciprocal of precision p >= m is that of D padded with p - m zero
// limbs below: B^(2p+G) / (D B^(p-m)) = B^(m+p+G) / D, computed the same
// way (the padding's zero limbs skipped in the products); p = m is the
// plain reciprocal above.
//
// The division. For a window N < B^(m+p) with q = floor(N / D),
//     floor(floor(N / B^(m-1)) R / B^(p+G+1))
// lies in [q - 2, q + 1]: dropping N's low m - 1 limbs moves the estimate by
// less than B^(m-1) / D <= 1, R's error of a few units by less than
// 3 N / B^(m+p+G) < 3 B^-G, and the floor by less than one. The estimate
// q' is that quotient with the product formed as a high short product
// (multiplyHighLimbs from limb p+G-1), short of the true one by less than
// B^(p+G) (its operands are shorter than B limbs), which lowers it by at
// most one more: q' lies in [q - 3, q + 1].
// N - q' D then lies in [-D, 4D), well inside m + 1 limbs of two's
// complement (4D < B^(m+1) / 2), so only the low m + 1 limbs of q' D are
// formed (multiplyLowLimbs), and at most three subtractions or one
// addition of D make the remainder, the quotient following.
//
// A longer number is divided in windows from the top: the first takes
// between m + 1 and m + p limbs (all of them when the number is no longer),
// every later one the remainder so far (below D) with the next p limbs, so
// each window is below D B^p and yields p quotient limbs.
//
// A precision p below m is the reciprocal of D's top p limbs, D_p =
// floor(D / B^(m-p)): R ~ B^(2p+G) / D_p, which is B^(m+p+G) / D for a
// divisor truncated to its top p limbs. The windows then take p - 2
// quotient limbs each (s = p - 2), so that the truncation costs the
// estimate little: for N < D B^s and q = floor(N / D) < B^s,
//     N / (D_p B^(m-p)) - N / D = N (D - D_p B^(m-p)) / (D D_p B^(m-p))
// lies in [0, q / D_p), below B^s / B^(p-1) = 1 / B, and the other two
// errors are as above: q' still lies in [q - 3, q + 1] with the same
// formula. The products shrink to about s limbs by s for the estimate and
// s by m for the multiple of D, and the reciprocal to that of p limbs: a
// long quotient in a few such windows costs less than through a reciprocal
// of D's full length (the block count chosen in kernel/division.cpp).
namespace {

constexpr Word GuardLimbs = ReciprocalGuardLimbs;

void negateLimbs(Limb* limbs, Word count) noexcept {
    for (Word i = 0; i < count; ++i) limbs[i] = ~limbs[i];
    addLimb(limbs, count, 1);
}

// product := first * second into a zero-filled product, the operands in
// either order; empty operands give 0.
void multiplyInto(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    if (firstCount == 0 || secondCount == 0) return;
    multiplyLimbsLongerFirst(product, first, firstCount, second, secondCount);
}

// The short product. Write P = A B for operands truncated to their low
// k limbs (the limbs above do not reach P mod B^k), A the longer. When
// A and B together have at most k limbs, P is their full product. When B
// is at most 0.7 k limbs, A = A0 + A1 B^j with j = k - |B| gives A0 B in
// exactly k limbs and A1 B B^j, of which only the short product of A1 and B
// to k - j limbs counts. Otherwise (Mulders' split) A = A0 + A1 B^h and
// B = B0 + B1 B^h with h = ceil(0.7 k), so 2h >= k: the full product A0 B0
// of h by h limbs and the short products A1 B0 and A0 B1 to k - h limbs,
// A1 B1 lying above B^k. With the three-product split the full part costs
// about 0.57 of a k-limb product and the short ones 0.15 each, so the
// whole about 0.8 of one; the transform product's cost grows about as its
// length, so there the split saves nothing and the full product is taken
// (from Tuned::DivisionTransformThreshold limbs, measured on divisions), as
// it is below the Karatsuba threshold.
void multiplyTruncated(Limb* low, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                       Word count) {
    const Word productCount = firstCount + secondCount;
    ScratchLimbs product(static_cast<std::size_t>(productCount));
    clearLimbs(product.data(), productCount);
    multiplyLimbsLongerFirst(product.data(), first, firstCount, second, secondCount);
    const Word kept = productCount < count ? productCount : count;
    copyLimbs(low, product.data(), kept);
    clearLimbs(low + kept, count - kept);
}

// low[0 .. count) += (first * second) mod B^count, dropping the carry out.
void addLowProduct(Limb* low, const Limb* first, Word firstCount, const Limb* second, Word secondCount, Word count) {
    if (firstCount == 0 || secondCount == 0) return;
    ScratchLimbs part(static_cast<std::size_t>(count));
    multiplyLowLimbs(part.data(), first, firstCount, second, secondCount, count);
    addLimbs(low, count, part.data(), count);
}

// product[0 .. productCount) += the high short product of the operands
// from `from` (multiplyHighLimbs).
void addHighProduct(Limb* product, Word productCount, const Limb* first, Word firstCount, const Limb* second,
                    Word secondCount, Word from) {
    if (firstCount == 0 || secondCount == 0) return;
    const Word partCount = firstCount + secondCount;
    ScratchLimbs part(static_cast<std::size_t>(partCount));
    clearLimbs(part.data(), partCount);
    multiplyHighLimbs(part.data(), first, firstCount, second, secondCount, from);
    addLimbs(product, productCount, part.data(), partCount);
}

// The reciprocal of a short divisor by one long division of B^s.
Word reciprocalByLongDivision(Limb* reciprocal, const Limb* divisor, Word count) {
    const Word numeratorCount = 2 * count + GuardLimbs + 1;
    ScratchLimbs numerator(static_cast<std::size_t>(numeratorCount));
    numerator[static_cast<std::size_t>(numeratorCount - 1)] = 1;
    clearLimbs(reciprocal, reciprocalCapacity(count));
    divideLimbsBlockwise(reciprocal, numerator.data(), numeratorCount, divisor, count, nullptr);
    return significantLimbs(reciprocal, reciprocalCapacity(count));
}

// The Newton step of the essay: reciprocal := Y B^k + Y E / B^(2t+G), from
// the reciprocal Y of the divisor's top t limbs.
Word refineReciprocal(Limb* reciprocal, const Limb* estimate, Word estimateCount, const Limb* divisor, Word count,
                      Word top) {
    const Word shift = count - top;
    const Word errorScale = count + top + GuardLimbs;  // E = B^errorScale - D Y
    const Word productCount = count + estimateCount;
    const Word errorCount = (productCount > errorScale ? productCount : errorScale + 1) + 1;
    ScratchLimbs error(static_cast<std::size_t>(errorCount));
    // A divisor padded with zero limbs (a reciprocal of extra precision)
    // multiplies from its first limb that is not zero.
    Word zeros = 0;
    while (divisor[zeros] == 0) ++zeros;
    multiplyInto(error.data() + zeros, divisor + zeros, count - zeros, estimate, estimateCount);
    negateLimbs(error.data(), errorCount);
    addLimb(error.data() + errorScale, errorCount - errorScale, 1);
    const bool negative = (error[static_cast<std::size_t>(errorCount - 1)] >> (LimbBits - 1)) != 0;
    if (negative) negateLimbs(error.data(), errorCount);

    const Word dropped = top - 3;
    const Word errorSignificant = significantLimbs(error.data() + dropped, errorCount - dropped);
    const Word correctionCount = estimateCount + errorSignificant;
    ScratchLimbs correction(static_cast<std::size_t>(correctionCount + 1));
    multiplyInto(correction.data(), estimate, estimateCount, error.data() + dropped, errorSignificant);

    const Word capacity = reciprocalCapacity(count);
    clearLimbs(reciprocal, capacity);
    copyLimbs(reciprocal + shift, estimate, estimateCount);
    const Word correctionShift = 2 * top + GuardLimbs - dropped;
    if (correctionCount > correctionShift) {
        const Limb* high = correction.data() + correctionShift;
        const Word highCount = correctionCount - correctionShift;
        if (negative) subtractLimbs(reciprocal, capacity, high, highCount);
        else addLimbs(reciprocal, capacity, high, highCount);
    }
    if (negative) subtractLimb(reciprocal, capacity, 1);
    return significantLimbs(reciprocal, capacity);
}

// The work areas of one division by a divisor of m limbs through a
// reciprocal of precision p: the window of up to m + p limbs with its spare
// limb, the products (the estimate times the reciprocal, then times the
// divisor), and the quotient estimate.
struct DivisionScratch {
    DivisionScratch(Word count, Word precision)
        : limbs(static_cast<std::size_t>(count + precision + 1 + productLimbs(count, precision) + precision + 2)),
          window(limbs.data()),
          product(window + count + precision + 1),
          estimate(product + productLimbs(count, precision)) {}
    static Word productLimbs(Word count, Word precision) noexcept {
        const Word byReciprocal = 2 * precision + GuardLimbs + 3;
        const Word byDivisor = precision + 2 + count;
        return byReciprocal > byDivisor ? byReciprocal : byDivisor;
    }
    ScratchLimbs limbs;
    Limb* window;
    Limb* product;
    Limb* estimate;  // precision + 2 limbs
};

// The two products of every window: the estimate, the window's top limbs
// times the reciprocal (a high short product, or the full one), and the
// estimate times the divisor, of which the low m + 1 limbs count. When
// several windows follow one another, the caller allows it
// (FixedOperands::Transformed) and a product is long (from
// Tuned::DivisionTransformThreshold limbs of its shorter operand), its fixed
// operand, the reciprocal or the divisor, is transformed once for all of
// them (TransformedOperand), so that each window's product transforms only
// its other operand.
class WindowProducts {
public:
    WindowProducts(const Limb* divisor, Word count, const ReciprocalLimbs& reciprocal, Word step, bool severalWindows)
        : divisor_(divisor), count_(count), reciprocal_(reciprocal) {
        if (!severalWindows) return;
        const Word topLimit = step + 1;  // the window's top limbs
        const Word estimateLimit = reciprocal.precision + 2;
        if (prepares(count, estimateLimit)) divisorTransform_.emplace(divisor, count, estimateLimit);
        if (prepares(reciprocal.count, topLimit))
            reciprocalTransform_.emplace(reciprocal.limbs, reciprocal.count, topLimit,
                                         divisorTransform_ ? &*divisorTransform_ : nullptr);
    }

    // product (zero-filled, topCount + the reciprocal's limbs) := at least
    // the high short product of top and the reciprocal from limb `from`,
    // at most the full product.
    void estimate(Limb* product, const Limb* top, Word topCount, Word from) const {
        if (reciprocalTransform_) reciprocalTransform_->multiply(product, top, topCount);
        else multiplyHighLimbs(product, top, topCount, reciprocal_.limbs, reciprocal_.count, from);
    }

    // low[0 .. m + 1) := (estimate times the divisor) mod B^(m + 1); low
    // holds the whole product.
    void multiple(Limb* low, const Limb* estimate, Word estimateCount) const {
        if (divisorTransform_) divisorTransform_->multiply(low, estimate, estimateCount);
        else multiplyLowLimbs(low, estimate, estimateCount, divisor_, count_, count_ + 1);
    }

private:
    static bool prepares(Word fixedCount, Word otherLimit) noexcept {
        const Word shorter = fixedCount < otherLimit ? fixedCount : otherLimit;
        return shorter >= Tuned::DivisionTransformThreshold && transformTakes(fixedCount, otherLimit);
    }

    const Limb* divisor_;
    Word count_;
    ReciprocalLimbs reciprocal_;
    std::optional<TransformedOperand> divisorTransform_;     // lends its roots to the reciprocal's
    std::optional<TransformedOperand> reciprocalTransform_;
};

// window[0 .. windowCount) (m < windowCount + 1, value below B^(m + p),
// the limb above it zero) := its remainder by the divisor in its low m
// limbs, the limbs above cleared; quotient[0 .. quotientCount) := the
// quotient's low limbs.
void divideWindow(DivisionScratch& work, const WindowProducts& products, Word windowCount, const Limb* divisor,
                  Word count, const ReciprocalLimbs& reciprocal, Limb* quotient, Word quotientCount) {
    const Word topCount = windowCount - (count - 1);
    const Word productCount = topCount + reciprocal.count;
    const Word scale = reciprocal.precision + GuardLimbs + 1;
    clearLimbs(work.product, productCount);
    products.estimate(work.product, work.window + (count - 1), topCount, scale - 2);
    const Word estimateCapacity = reciprocal.precision + 2;
    clearLimbs(work.estimate, estimateCapacity);
    Word estimateCount = productCount > scale ? significantLimbs(work.product + scale, productCount - scale) : 0;
    if (estimateCount > estimateCapacity) estimateCount = estimateCapacity;  // q' <= q + 1 never needs more
    copyLimbs(work.estimate, work.product + scale, estimateCount);

    // N - q' D lies in [-D, 4D), inside m + 1 limbs of two's complement:
    // only the low m + 1 limbs of q' D are needed.
    const Word kept = count + 1;
    bool negative = false;
    if (estimateCount > 0) {
        products.multiple(work.product, work.estimate, estimateCount);
        subtractLimbs(work.window, kept, work.product, kept);
        negative = (work.window[count] >> (LimbBits - 1)) != 0;
    }
    clearLimbs(work.window + kept, windowCount + 1 - kept);
    // Adding the divisor back carries out of the top exactly when the
    // two's-complement difference crosses back to non-negative.
    while (negative) {
        negative = addLimbs(work.window, kept, divisor, count) == 0;
        subtractLimb(work.estimate, estimateCapacity, 1);
    }
    while (compareLimbs(work.window, kept, divisor, count) >= 0) {
        subtractLimbs(work.window, kept, divisor, count);
        addLimb(work.estimate, estimateCapacity, 1);
    }
    copyLimbs(quotient, work.estimate, quotientCount);
}

// window[0 .. count) := limbs from .. from + count of number[0 ..
// numberCount) shifted down by `shift` bits, the limbs above the number zero.
void readShifted(Limb* window, const Limb* number, Word numberCount, Word from, Word count, int shift) noexcept {
    if (shift == 0) {
        copyLimbs(window, number + from, count);
        return;
    }
    for (Word i = 0; i < count; ++i) {
        const Word index = from + i;
        const Limb above = index + 1 < numberCount ? number[index + 1] << (LimbBits - shift) : 0;
        window[i] = (number[index] >> shift) | above;
    }
}

}  // namespace

void multiplyLowLimbs(Limb* low, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                      Word count) {
    if (firstCount > count) firstCount = count;
    if (secondCount > count) secondCount = count;
    if (firstCount < secondCount) {
        std::swap(first, second);
        std::swap(firstCount, secondCount);
    }
    if (firstCount + secondCount <= count) {
        clearLimbs(low, count);
        multiplyLimbsLongerFirst(low, first, firstCount, second, secondCount);
        return;
    }
    if (secondCount < Tuned::KaratsubaThreshold || secondCount >= Tuned::DivisionTransformThreshold) {
        multiplyTruncated(low, first, firstCount, second, secondCount, count);
        return;
    }
    if (10 * secondCount <= 7 * count) {
        const Word split = count - secondCount;
        clearLimbs(low, count);
        multiplyLimbsLongerFirst(low, first, split, second, secondCount);
        addLowProduct(low + split, first + split, firstCount - split, second, secondCount, secondCount);
        return;
    }
    const Word split = (7 * count + 9) / 10;
    multiplyTruncated(low, first, split, second, split, count);
    addLowProduct(low + split, first + split, firstCount - split, second, split, count - split);
    addLowProduct(low + split, first, split, second + split, secondCount - split, count - split);
}

// The high short product. Limbs of one operand that meet none of the
// other's at `from` or above are dropped first. Then, k limbs of the
// product above B^from, both operands' top h = ceil(0.7 k) limbs (at most
// the shorter's length) give the full product A1 B1, which holds every
// pair from (a - h) + (b - h) <= from up; the pairs of A0 B1 and A1 B0
// from `from` up are short products of their own, and A0 B0 lies below.
void multiplyHighLimbs(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                       Word from) {
    const Word firstSkip = from - (secondCount - 1) > 0 ? from - (secondCount - 1) : 0;
    const Word secondSkip = from - (firstCount - 1) > 0 ? from - (firstCount - 1) : 0;
    if (firstSkip >= firstCount || secondSkip >= secondCount) return;
    first += firstSkip;
    firstCount -= firstSkip;
    second += secondSkip;
    secondCount -= secondSkip;
    product += firstSkip + secondSkip;
    from -= firstSkip + secondSkip;
    const Word shorter = firstCount < secondCount ? firstCount : secondCount;
    if (from <= 0 || shorter < Tuned::KaratsubaThreshold || shorter >= Tuned::DivisionTransformThreshold) {
        multiplyLimbsLongerFirst(product, first, firstCount, second, secondCount);
        return;
    }
    const Word kept = firstCount + secondCount - from;
    Word top = (7 * kept + 9) / 10;
    if (top > shorter) top = shorter;
    const Word firstLow = firstCount - top;
    const Word secondLow = secondCount - top;
    multiplyLimbsLongerFirst(product + firstLow + secondLow, first + firstLow, top, second + secondLow, top);
    addHighProduct(product + secondLow, firstCount + secondCount - secondLow, first, firstLow, second + secondLow,
                   top, from - secondLow);
    addHighProduct(product + firstLow, firstCount + secondCount - firstLow, first + firstLow, top, second,
                   secondLow, from - firstLow);
}

Word reciprocalCapacity(Word precision) noexcept { return precision + GuardLimbs + 2; }

Word computeReciprocal(Limb* reciprocal, const Limb* divisor, Word divisorCount) {
    const Word top = (divisorCount + GuardLimbs + 4) / 2;
    if (divisorCount < Tuned::NewtonReciprocalThreshold || top >= divisorCount)
        return reciprocalByLongDivision(reciprocal, divisor, divisorCount);
    ScratchLimbs estimate(static_cast<std::size_t>(reciprocalCapacity(top)));
    const Word estimateCount = computeReciprocal(estimate.data(), divisor + (divisorCount - top), top);
    return refineReciprocal(reciprocal, estimate.data(), estimateCount, divisor, divisorCount, top);
}

// B^(2p + G) / (D B^(p - m)) is B^(m + p + G) / D: the reciprocal of the
// divisor padded with p - m zero limbs below; below the divisor's length,
// that of its top p limbs.
Word computeReciprocal(Limb* reciprocal, const Limb* divisor, Word divisorCount, Word precision) {
    if (precision == divisorCount) return computeReciprocal(reciprocal, divisor, divisorCount);
    if (precision < divisorCount)
        return computeReciprocal(reciprocal, divisor + (divisorCount - precision), precision);
    ScratchLimbs padded(static_cast<std::size_t>(precision));
    copyLimbs(padded.data() + (precision - divisorCount), divisor, divisorCount);
    return computeReciprocal(reciprocal, padded.data(), precision);
}

Word reciprocalQuotientLimbs(Word divisorCount, Word precision) noexcept {
    return precision < divisorCount ? precision - 2 : precision;
}

void divideByReciprocal(Limb* quotient, Limb* remainder, const Limb* number, Word numberCount, const Limb* divisor,
                        Word divisorCount, const ReciprocalLimbs& reciprocal, int numberShift,
                        FixedOperands fixedOperands) {
    const Word count = divisorCount;
    const Word step = reciprocalQuotientLimbs(count, reciprocal.precision);  // quotient limbs of every later window
    DivisionScratch work(count, reciprocal.precision);
    const Word laterWindows = numberCount > count + step ? (numberCount - count - 1) / step : 0;
    Word low = laterWindows * step;
    const Word firstCount = numberCount - low;
    const WindowProducts products(divisor, count, reciprocal, step,
                                  laterWindows > 0 && fixedOperands == FixedOperands::Transformed);
    readShifted(work.window, number, numberCount, low, firstCount, numberShift);
    divideWindow(work, products, firstCount, divisor, count, reciprocal, quotient + low, firstCount - count + 1);
    while (low > 0) {
        low -= step;
        std::memmove(work.window + step, work.window, static_cast<std::size_t>(count) * sizeof(Limb));
        readShifted(work.window, number, numberCount, low, step, numberShift);
        divideWindow(work, products, count + step, divisor, count, reciprocal, quotient + low, step);
    }
    if (remainder != nullptr) copyLimbs(remainder, work.window, count);
}

FixedDivisor::FixedDivisor(const Limb* divisor, Word count)
    : divisor_(divisor),
      count_(count),
      reciprocal_(static_cast<std::size_t>(reciprocalCapacity(count))),
      reciprocalCount_(computeReciprocal(reciprocal_.data(), divisor, count)) {}

void FixedDivisor::divide(Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const {
    divideByReciprocal(quotient, remainder, number, numberCount, divisor_, count_,
                       {reciprocal_.data(), reciprocalCount_, count_});
}

void FixedDivisor::reduce(Limb* remainder, const Limb* number, Word numberCount) const {
    ScratchLimbs quotient(static_cast<std::size_t>(numberCount - count_ + 1));
    divide(quotient.data(), remainder, number, numberCount);
}

}  // namespace quillon
