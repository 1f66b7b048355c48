// The half-gcd, after Moller ("On Schonhage's algorithm and subquadratic
// integer gcd computation", 2008), in limbs (B = 2^LimbBits).
//
// The top-part lemma: let a, b < B^n, split as a = A B^p + a0, b = A' B^p + b0
// with a0, b0 < B^p, and let M reduce (A, A') < B^k (k = n - p) to values
// >= B^t with t = k / 2 + 1. Then the row sums of M are below B^(k - t) <=
// B^(t - 1), and M^-1 (a; b) = (alpha' B^p + m11 a0 - m01 b0, beta' B^p +
// m00 b0 - m10 a0) >= B^(p + t) - B^(p + t - 1) >= B^(p + t - 1): M reduces the
// whole pair to the floor B^(p + t - 1).
//
// halfGcd(n) needs the floor B^s, s = n / 2 + 1. Its first recursive call is
// on the top ceil(n / 2) limbs (p = n / 2), which reduces to B^(p + t - 1) >=
// B^s and leaves about 3n / 4 limbs; single steps bring the pair to at most
// 3n / 4 + 1 limbs; the second call, on n' limbs, splits at p = 2s - n' + 1,
// so that k = 2 (n' - s) - 1, t = n' - s and the floor is again exactly
// B^s; single steps finish. A single step is the double-limb reduction of the
// leading bits (gcd_reduction.hpp) taken at a position that keeps the floor:
// for n' >= s + 2 limbs the normalised top 2 LimbBits bits (their position P
// has P + LimbBits > s LimbBits), for n' = s + 1 the top two limbs as they
// stand; when that makes no step, one division with the floor.
#include "kernel/gcd_half.hpp"

#include <algorithm>

#include "kernel/division.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"

namespace quillon {

namespace {

// destination := first * second (zero-filled, first + second counts), for
// counts that may be zero.
void productOf(Limb* destination, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    if (firstCount == 0 || secondCount == 0) return;
    multiplyLimbsLongerFirst(destination, first, firstCount, second, secondCount);
}

// A signed multi-limb value: magnitude limbs (top zeros allowed) and sign.
struct SignedEntry {
    const Limb* limbs;
    Word count;
    bool negative;
};

// destination := x + y, or x - y when `subtract`, in two's complement over
// width limbs (x and y of at most width limbs, non-negative or two's
// complement of that width).
void formSum(Limb* destination, Word width, const Limb* x, Word xCount, const Limb* y, Word yCount,
             bool subtract) noexcept {
    copyLimbs(destination, x, xCount);
    if (subtract) subtractLimbs(destination, width, y, yCount);
    else addLimbs(destination, width, y, yCount);
}

// The magnitude and sign of a two's-complement value of width limbs, made
// in place.
SignedEntry magnitudeOf(Limb* value, Word width) noexcept {
    const bool negative = value[width - 1] >> (LimbBits - 1) != 0;
    if (negative) {
        for (Word i = 0; i < width; ++i) value[i] = ~value[i];
        addLimb(value, width, 1);
    }
    return {value, width, negative};
}

// destination := |x| |y| over width limbs; returns the product's sign.
bool signedProduct(Limb* destination, Word width, const SignedEntry& x, const SignedEntry& y) {
    clearLimbs(destination, width);
    productOf(destination, x.limbs, significantLimbs(x.limbs, x.count), y.limbs, significantLimbs(y.limbs, y.count));
    return x.negative != y.negative;
}

// target += value, or -= when `negative`, modulo B^width.
void addSigned(Limb* target, Word width, const Limb* value, bool negative) noexcept {
    if (negative) subtractLimbs(target, width, value, width);
    else addLimbs(target, width, value, width);
}

Word longerCount(const Limb* a, const Limb* b, Word count) noexcept {
    return std::max(significantLimbs(a, count), significantLimbs(b, count));
}

// x -= q y with the largest q that keeps x >= B^s (x the larger of the two,
// y >= B^s), recorded in the matrix; 0 when x - y < B^s already, or y <
// B^s, and nothing changes. The division goes block by block: a quotient of
// many limbs (up to half the pair) would make a long division quadratic.
Word divisionStep(Limb* a, Limb* b, Word count, Word s, ReductionMatrix& matrix) {
    const Word aCount = significantLimbs(a, count), bCount = significantLimbs(b, count);
    const Word order = compareLimbs(a, aCount, b, bCount);
    if (order == 0) return 0;
    const bool aIsLarger = order > 0;
    Limb* larger = aIsLarger ? a : b;
    const Limb* smaller = aIsLarger ? b : a;
    const Word largerCount = aIsLarger ? aCount : bCount, smallerCount = aIsLarger ? bCount : aCount;
    if (smallerCount <= s) return 0;
    const Word quotientCount = largerCount - smallerCount + 1;
    ScratchLimbs work(static_cast<std::size_t>(largerCount + quotientCount + smallerCount + 1));
    Limb* difference = work.data();
    Limb* quotient = difference + largerCount;
    Limb* remainder = quotient + quotientCount;
    copyLimbs(difference, larger, largerCount);
    subtractLimbs(difference, largerCount, smaller, smallerCount);
    if (significantLimbs(difference, largerCount) <= s) return 0;
    divideLimbsBlockwise(quotient, larger, largerCount, smaller, smallerCount, remainder);
    if (significantLimbs(remainder, smallerCount) <= s) {
        subtractLimb(quotient, quotientCount, 1);
        addLimbs(remainder, smallerCount + 1, smaller, smallerCount);
    }
    clearLimbs(larger, largerCount);
    copyLimbs(larger, remainder, std::min(smallerCount + 1, largerCount));
    matrix.addColumnMultiple(aIsLarger ? 1 : 0, quotient, significantLimbs(quotient, quotientCount));
    return longerCount(a, b, largerCount);
}

// One step of the reduction to the floor B^s of a pair whose longer value
// has count > s limbs; 0 when none is possible.
Word singleStep(Limb* a, Limb* b, Word count, Word s, ReductionMatrix& matrix) {
    const Limb top = a[count - 1] | b[count - 1];
    const Word position =
        count == s + 1 ? (count - 2) * LimbBits : count * LimbBits - leadingZeros(top) - 2 * LimbBits;
    SmallReduction step;
    if (reduceDoubleLimbs(doubleLimbWindow(a, count, position), doubleLimbWindow(b, count, position), step)) {
        applyReductionInverse(a, b, count, step);
        matrix.multiplyBySmall(step);
        return longerCount(a, b, count);
    }
    return divisionStep(a, b, count, s, matrix);
}

// The half-gcd of the pair's top count - p limbs, applied to the whole pair
// of count limbs and multiplied into the matrix; 0 when it made no step.
Word reduceTopPart(Limb* a, Limb* b, Word count, Word p, ReductionMatrix& matrix, Word recursionFrom) {
    const Word topCount = count - p;
    ReductionMatrix topMatrix(topCount - topCount / 2 + 1);
    if (halfGcd(a + p, b + p, topCount, topMatrix, recursionFrom) == 0) return 0;
    const Word reduced = applyMatrixToLowerLimbs(a, b, count, p, topMatrix);
    matrix.multiplyBy(topMatrix);
    return reduced;
}

}  // namespace

ReductionMatrix::ReductionMatrix(Word entryLimbs)
    : storage_(4 * static_cast<std::size_t>(entryLimbs)), capacity_(entryLimbs), entries_(storage_.data()) {
    entryToChange(0, 0)[0] = 1;
    entryToChange(1, 1)[0] = 1;
}

void ReductionMatrix::updateSize() noexcept {
    Word longest = 1;
    for (int i = 0; i < 4; ++i) longest = std::max(longest, significantLimbs(entries_ + i * capacity_, capacity_));
    size_ = longest;
}

// Each row (x, y) becomes (x s00 + y s10, x s01 + y s11), in one pass. The
// step's entries are below 2^(LimbBits - 1), so two products and a carried
// limb fit in one double-limb accumulator per output.
void ReductionMatrix::multiplyBySmall(const SmallReduction& step) noexcept {
    const DoubleLimb s00 = step.m00, s01 = step.m01, s10 = step.m10, s11 = step.m11;
    for (int row = 0; row < 2; ++row) {
        Limb* x = entryToChange(row, 0);
        Limb* y = entryToChange(row, 1);
        DoubleLimb first = 0, second = 0;
        for (Word i = 0; i < size_; ++i) {
            const DoubleLimb xi = x[i], yi = y[i];
            first += s00 * xi + s10 * yi;
            second += s01 * xi + s11 * yi;
            x[i] = static_cast<Limb>(first);
            y[i] = static_cast<Limb>(second);
            first >>= LimbBits;
            second >>= LimbBits;
        }
        // The entries stay below B^(capacity - 1) (the bound on reductions),
        // so the limb above the old size takes the carries.
        if (size_ < capacity_) {
            x[size_] = static_cast<Limb>(first);
            y[size_] = static_cast<Limb>(second);
        }
    }
    if (size_ < capacity_ && (entry(0, 0)[size_] | entry(0, 1)[size_] | entry(1, 0)[size_] | entry(1, 1)[size_]) != 0)
        ++size_;
}

void ReductionMatrix::addColumnMultiple(int target, const Limb* quotient, Word quotientCount) {
    if (quotientCount == 0) return;
    const Word productCount = size_ + quotientCount;
    ScratchLimbs product(static_cast<std::size_t>(productCount));
    for (int row = 0; row < 2; ++row) {
        clearLimbs(product.data(), productCount);
        const Limb* source = entry(row, 1 - target);
        productOf(product.data(), source, significantLimbs(source, size_), quotient, quotientCount);
        addLimbs(entryToChange(row, target), capacity_, product.data(), significantLimbs(product.data(), productCount));
    }
    updateSize();
}

// The Strassen-Winograd scheme, seven products where the rows take eight:
// with A = M and B = other,
//     S1 = A10 + A11, S2 = S1 - A00, S3 = A00 - A10, S4 = A01 - S2,
//     T1 = B01 - B00, T2 = B11 - T1, T3 = B11 - B01, T4 = T2 - B10,
//     P1 = A00 B00, P2 = A01 B10, P3 = S4 B11, P4 = A11 T4,
//     P5 = S1 T1, P6 = S2 T2, P7 = S3 T3,
//     U2 = P1 + P6, U3 = U2 + P7,
//     C00 = P1 + P2, C01 = U2 + P5 + P3, C10 = U3 - P4, C11 = U3 + P5.
// The S and T may be negative: they are formed in two's complement one limb
// wider than the entries (their magnitudes are below twice the largest
// entry), and the products are added in modulo B^width, wide enough for
// every product and for the results, which are non-negative.
void ReductionMatrix::multiplyBy(const ReductionMatrix& other) {
    const Word sWidth = size_ + 1, tWidth = other.size_ + 1, width = sWidth + tWidth;
    ScratchLimbs work(4 * static_cast<std::size_t>(sWidth + tWidth) + 6 * static_cast<std::size_t>(width));
    clearLimbs(work.data(), 4 * (sWidth + tWidth) + 6 * width);
    Limb* s[4];
    Limb* t[4];
    Limb* c[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = work.data() + i * sWidth;
        t[i] = work.data() + 4 * sWidth + i * tWidth;
        c[i] = work.data() + 4 * (sWidth + tWidth) + i * width;
    }
    Limb* product = c[3] + width;
    Limb* fifth = product + width;
    auto a = [&](int row, int column) { return entry(row, column); };
    auto b = [&](int row, int column) { return other.entry(row, column); };
    const Word aCount = size_, bCount = other.size_;
    formSum(s[0], sWidth, a(1, 0), aCount, a(1, 1), aCount, false);
    formSum(s[1], sWidth, s[0], sWidth, a(0, 0), aCount, true);
    formSum(s[2], sWidth, a(0, 0), aCount, a(1, 0), aCount, true);
    formSum(s[3], sWidth, a(0, 1), aCount, s[1], sWidth, true);
    formSum(t[0], tWidth, b(0, 1), bCount, b(0, 0), bCount, true);
    formSum(t[1], tWidth, b(1, 1), bCount, t[0], tWidth, true);
    formSum(t[2], tWidth, b(1, 1), bCount, b(0, 1), bCount, true);
    formSum(t[3], tWidth, t[1], tWidth, b(1, 0), bCount, true);
    SignedEntry sEntry[4], tEntry[4];
    for (int i = 0; i < 4; ++i) {
        sEntry[i] = magnitudeOf(s[i], sWidth);
        tEntry[i] = magnitudeOf(t[i], tWidth);
    }
    auto aEntry = [&](int row, int column) { return SignedEntry{a(row, column), aCount, false}; };
    auto bEntry = [&](int row, int column) { return SignedEntry{b(row, column), bCount, false}; };
    // C00 = P1 + P2; c[3] runs through U2 and U3 to C11, c[1] from U2 to C01.
    signedProduct(product, width, aEntry(0, 0), bEntry(0, 0));
    addSigned(c[0], width, product, false);
    addSigned(c[3], width, product, false);
    signedProduct(product, width, aEntry(0, 1), bEntry(1, 0));
    addSigned(c[0], width, product, false);
    bool negative = signedProduct(product, width, sEntry[1], tEntry[1]);
    addSigned(c[3], width, product, negative);
    copyLimbs(c[1], c[3], width);
    const bool fifthNegative = signedProduct(fifth, width, sEntry[0], tEntry[0]);
    addSigned(c[1], width, fifth, fifthNegative);
    negative = signedProduct(product, width, sEntry[3], bEntry(1, 1));
    addSigned(c[1], width, product, negative);
    negative = signedProduct(product, width, sEntry[2], tEntry[2]);
    addSigned(c[3], width, product, negative);
    copyLimbs(c[2], c[3], width);
    negative = signedProduct(product, width, aEntry(1, 1), tEntry[3]);
    addSigned(c[2], width, product, !negative);
    addSigned(c[3], width, fifth, fifthNegative);
    for (int i = 0; i < 4; ++i) {
        Limb* target = entryToChange(i / 2, i % 2);
        clearLimbs(target, capacity_);
        copyLimbs(target, c[i], std::min(capacity_, significantLimbs(c[i], width)));
    }
    updateSize();
}

Word applyMatrixToLowerLimbs(Limb* a, Limb* b, Word count, Word p, const ReductionMatrix& matrix) {
    const Word size = matrix.size();
    const Word productCount = p + size;
    ScratchLimbs work(4 * static_cast<std::size_t>(productCount));
    Limb* products[4];
    for (int i = 0; i < 4; ++i) products[i] = work.data() + i * productCount;
    const Word a0Count = significantLimbs(a, p), b0Count = significantLimbs(b, p);
    auto entryCount = [&](int row, int column) { return significantLimbs(matrix.entry(row, column), size); };
    productOf(products[0], matrix.entry(1, 1), entryCount(1, 1), a, a0Count);
    productOf(products[1], matrix.entry(0, 1), entryCount(0, 1), b, b0Count);
    productOf(products[2], matrix.entry(0, 0), entryCount(0, 0), b, b0Count);
    productOf(products[3], matrix.entry(1, 0), entryCount(1, 0), a, a0Count);
    clearLimbs(a, p);
    clearLimbs(b, p);
    // The results lie in [0, B^count), so the sums wrap modulo B^count.
    const Word used = std::min(productCount, count);
    addLimbs(a, count, products[0], used);
    subtractLimbs(a, count, products[1], used);
    addLimbs(b, count, products[2], used);
    subtractLimbs(b, count, products[3], used);
    return longerCount(a, b, count);
}

Word halfGcd(Limb* a, Limb* b, Word count, ReductionMatrix& matrix, Word recursionFrom) {
    const Word s = count / 2 + 1;
    Word current = longerCount(a, b, count);
    if (current <= s) return 0;
    bool reduced = false;
    auto record = [&](Word next) {
        if (next == 0) return false;
        current = next;
        reduced = true;
        return true;
    };
    if (count >= recursionFrom) {
        // The matrix is still the identity: the top half's reduction is built
        // in it directly.
        const Word p = count / 2;
        if (halfGcd(a + p, b + p, current - p, matrix, recursionFrom) != 0)
            record(applyMatrixToLowerLimbs(a, b, current, p, matrix));
        const Word limit = 3 * count / 4 + 1;
        while (current > limit)
            if (!record(singleStep(a, b, current, s, matrix))) return reduced ? current : 0;
        if (current > s + 2) record(reduceTopPart(a, b, current, 2 * s - current + 1, matrix, recursionFrom));
    }
    while (record(singleStep(a, b, current, s, matrix))) {
    }
    return reduced ? current : 0;
}

}  // namespace quillon
