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

Word longerCount(const Limb* a, const Limb* b, Word count) noexcept {
    return std::max(significantLimbs(a, count), significantLimbs(b, count));
}

// x -= q y with the largest q that keeps x >= B^s (x the larger of the two,
// y >= B^s), recorded in the matrix; 0 when x - y < B^s already, or y <
// B^s, and nothing changes.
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
    divideLimbs(quotient, larger, largerCount, smaller, smallerCount, remainder, 0);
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

// Row (x, y) becomes (x o00 + y o10, x o01 + y o11), four products a row
// (each sum one limb longer than its products).
void ReductionMatrix::multiplyBy(const ReductionMatrix& other) {
    const Word productCount = size_ + other.size_ + 1;
    ScratchLimbs work(4 * static_cast<std::size_t>(productCount));
    for (int row = 0; row < 2; ++row) {
        clearLimbs(work.data(), 4 * productCount);
        const Limb* x = entry(row, 0);
        const Limb* y = entry(row, 1);
        const Word xCount = significantLimbs(x, size_), yCount = significantLimbs(y, size_);
        for (int column = 0; column < 2; ++column) {
            Limb* first = work.data() + 2 * column * productCount;
            Limb* second = first + productCount;
            const Limb* o0 = other.entry(0, column);
            const Limb* o1 = other.entry(1, column);
            productOf(first, x, xCount, o0, significantLimbs(o0, other.size_));
            productOf(second, y, yCount, o1, significantLimbs(o1, other.size_));
            addLimbs(first, productCount, second, productCount);
        }
        for (int column = 0; column < 2; ++column) {
            const Limb* sum = work.data() + 2 * column * productCount;
            Limb* target = entryToChange(row, column);
            clearLimbs(target, capacity_);
            copyLimbs(target, sum, std::min(capacity_, significantLimbs(sum, productCount)));
        }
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
