#include "kernel/multiplication.hpp"

#include <cmath>
#include <cstring>

#include "kernel/fast_paths.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/product_methods.hpp"
#include "kernel/scratch.hpp"
#include "kernel/toom_steps.hpp"
#include "kernel/transform_product.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

namespace {

// row[0 .. count + 1] := row[0 .. count) + operand * (low + high * 2^LimbBits),
// two rows of the schoolbook product in one pass: row[count] and
// row[count + 1] are stored, not added to. At limb j the pending value from
// the previous limb (two limbs) is added; low * operand[j] + row[j] + the
// pending low limb is at most (2^LimbBits - 1)^2 + 2 (2^LimbBits - 1), so it
// fits two limbs, and so does high * operand[j] plus the two carries that
// form the next pending value.
void multiplyAddTwoRows(Limb* row, const Limb* operand, Word count, Limb low, Limb high) noexcept {
    Limb pendingLow = 0;
    Limb pendingHigh = 0;
    for (Word j = 0; j < count; ++j) {
        DoubleLimb first = static_cast<DoubleLimb>(operand[j]) * low + row[j] + pendingLow;
        row[j] = static_cast<Limb>(first);
        DoubleLimb next = static_cast<DoubleLimb>(operand[j]) * high + static_cast<Limb>(first >> LimbBits) +
                          pendingHigh;
        pendingLow = static_cast<Limb>(next);
        pendingHigh = static_cast<Limb>(next >> LimbBits);
    }
    row[count] = pendingLow;
    row[count + 1] = pendingHigh;
}

// Limbs of the low half when the longer operand has `longerCount` limbs: the
// low half takes the extra limb of an odd count.
Word splitPointFor(Word longerCount) noexcept { return (longerCount + 1) / 2; }

// One operand cut at the split point: the low part is at most splitPoint
// limbs, the high part whatever lies above (possibly nothing).
struct Halves {
    const Limb* low;
    Word lowCount;
    const Limb* high;
    Word highCount;
};

Halves cut(const Limb* operand, Word count, Word splitPoint) noexcept {
    if (count <= splitPoint) return {operand, count, operand + count, 0};
    return {operand, splitPoint, operand + splitPoint, count - splitPoint};
}

// An operand cut in three parts of `part` limbs (the top one shorter), at
// 1, -1 and 2: atOne = a0 + a1 + a2, atMinusOne = |a0 - a1 + a2| (returns
// whether a0 - a1 + a2 is negative), atTwo = a0 + 2 a1 + 4 a2, the last
// as 2 (atOne + a2) - a0; each part + 1 limbs (values below 7 X).
bool evaluate(Limb* atOne, Limb* atMinusOne, Limb* atTwo, const Limb* operand, Word count, Word part) noexcept {
    const Word evaluation = part + 1;
    const Limb* low = operand;
    const Limb* middle = operand + part;
    const Limb* top = operand + 2 * part;
    const Word topCount = count - 2 * part;
    atOne[part] = sumOf(atOne, low, part, top, topCount);  // a0 + a2 for now
    const bool negative = compareLimbs(atOne, evaluation, middle, part) < 0;
    if (negative) {
        atMinusOne[part] = 0;
        differenceOf(atMinusOne, middle, atOne, part);  // atOne[part] is 0 then
    } else {
        atMinusOne[part] = atOne[part] - differenceOf(atMinusOne, atOne, middle, part);
    }
    atOne[part] += sumOf(atOne, atOne, middle, part);
    atTwo[part] = atOne[part] + sumOf(atTwo, atOne, part, top, topCount);
    sumOf(atTwo, atTwo, atTwo, evaluation);
    differenceOf(atTwo, atTwo, evaluation, low, part);
    return negative;
}

// The cross products of a square: product[1 .. 2 count - 1) := the sum of
// a_i a_j 2^(LimbBits (i + j)) over i < j, row i adding operand[i + 1 ..
// count) times a_i at limb 2 i + 1 (the fast path stores the first row).
void crossProducts(Limb* product, const Limb* operand, Word count) noexcept {
    if (count < 2) return;
    if (fast::wholeRowsAvailable()) {
        product[count] = fast::productRowStored(product + 1, operand + 1, count - 1, operand[0]);
        for (Word i = 1; i + 1 < count; ++i)
            product[i + count] = fast::productRow(product + 2 * i + 1, operand + i + 1, count - i - 1, operand[i]);
        return;
    }
    for (Word i = 0; i + 1 < count; ++i)
        product[i + count] = addProductRow(product + 2 * i + 1, operand + i + 1, count - i - 1, operand[i]);
}

// The shortest products of the portable loop, both operands at most
// FixedProductLimbs limbs (a fixed count of instances, not a tuned
// threshold), in code made for each pair of counts: the operands and the
// product are held in locals that the compiler keeps in registers, every
// row unrolled, so
// that nothing is spent on loops, row calls or product limbs read back from
// memory. Each row's limb products are formed first; their low limbs are
// added at the row's place on one carry chain and their high limbs one limb
// higher on another. The row's top limb is new, so the first chain's carry
// is stored there; the second chain's last carry is 0, the partial product
// fitting its limbs.
constexpr Word FixedProductLimbs = 4;

template <Word LongerCount, Word ShorterCount>
void fixedProduct(Limb* product, const Limb* longer, const Limb* shorter) noexcept {
    Limb a[LongerCount];
    Limb sum[LongerCount + ShorterCount];
#pragma GCC unroll 8
    for (Word j = 0; j < LongerCount; ++j) a[j] = longer[j];
#pragma GCC unroll 8
    for (Word i = 0; i < ShorterCount; ++i) {
        const Limb factor = shorter[i];
        Limb low[LongerCount];
        Limb high[LongerCount];
#pragma GCC unroll 8
        for (Word j = 0; j < LongerCount; ++j) low[j] = multiplyFull(a[j], factor, high[j]);
        if (i == 0) {
            sum[0] = low[0];
            unsigned char carry = 0;
#pragma GCC unroll 8
            for (Word j = 1; j < LongerCount; ++j) carry = fast::addCarry(carry, low[j], high[j - 1], sum[j]);
            sum[LongerCount] = high[LongerCount - 1] + carry;
            continue;
        }
        unsigned char lowCarry = 0;
#pragma GCC unroll 8
        for (Word j = 0; j < LongerCount; ++j) lowCarry = fast::addCarry(lowCarry, sum[i + j], low[j], sum[i + j]);
        sum[i + LongerCount] = lowCarry;
        unsigned char highCarry = 0;
#pragma GCC unroll 8
        for (Word j = 0; j < LongerCount; ++j)
            highCarry = fast::addCarry(highCarry, sum[i + j + 1], high[j], sum[i + j + 1]);
    }
#pragma GCC unroll 16
    for (Word k = 0; k < LongerCount + ShorterCount; ++k) product[k] = sum[k];
}

// The fixed product for the shorter count, 1 .. LongerCount.
template <Word LongerCount, Word ShorterCount = 1>
void fixedProductOfShorter(Limb* product, const Limb* longer, const Limb* shorter, Word shorterCount) noexcept {
    if constexpr (ShorterCount < LongerCount) {
        if (shorterCount != ShorterCount) {
            fixedProductOfShorter<LongerCount, ShorterCount + 1>(product, longer, shorter, shorterCount);
            return;
        }
    }
    fixedProduct<LongerCount, ShorterCount>(product, longer, shorter);
}

void shortProduct(Limb* product, const Limb* longer, Word longerCount, const Limb* shorter,
                  Word shorterCount) noexcept {
    static_assert(FixedProductLimbs == 4, "one case for each longer count");
    switch (longerCount) {
        case 1: fixedProductOfShorter<1>(product, longer, shorter, shorterCount); return;
        case 2: fixedProductOfShorter<2>(product, longer, shorter, shorterCount); return;
        case 3: fixedProductOfShorter<3>(product, longer, shorter, shorterCount); return;
        default: fixedProductOfShorter<4>(product, longer, shorter, shorterCount); return;
    }
}

}  // namespace

void fixedProductOfFours(Limb* product, const Limb* first, const Limb* second) noexcept {
    fixedProduct<4, 4>(product, first, second);
}

// Where the whole rows are available the schoolbook product stores its
// first row and the top limb of every row (the four by four product all
// eight limbs), so it writes every limb of the product (of operands of at
// least one limb) and needs no zero fill; the portable loop adds into the
// zero-filled product.
bool schoolbookStoresEveryLimb() noexcept { return fast::wholeRowsAvailable(); }

// Schoolbook product, rows as long as possible (the longer operand times
// one limb of the shorter). The fast path stores the first row and adds
// the others through the two-carry-chain row, each row one piece of code;
// a four by four product is one straight-line piece wherever the kernel
// has one (multiplyFourByFour: every 32-bit build takes the portable
// loop's, whose row calls would cost more than the rows). The portable
// loop takes the shortest products (at most FixedProductLimbs a side) in
// code made for their counts, and otherwise two limbs of the shorter operand per pass: the
// pass for limbs i and i + 1 adds into product limbs i to i + longerCount - 1
// and stores the two limbs above, which no earlier pass has reached, so on
// a zero-filled product the stores and additions agree.
QUILLON_LINE_ALIGNED void schoolbookProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second,
                       Word secondCount) noexcept {
    const bool firstIsLonger = firstCount >= secondCount;
    const Limb* longer = firstIsLonger ? first : second;
    const Limb* shorter = firstIsLonger ? second : first;
    const Word longerCount = firstIsLonger ? firstCount : secondCount;
    const Word shorterCount = firstIsLonger ? secondCount : firstCount;
    // An operand of no limbs: the zero-filled product is already the answer
    // (the rows below read the shorter operand's first limb).
    if (shorterCount == 0) return;
    if (longerCount == 4 && shorterCount == 4 && hasFourByFourProduct()) {
        multiplyFourByFour(product, longer, shorter);
        return;
    }
    if (fast::wholeRowsAvailable()) {
        product[longerCount] = fast::productRowStored(product, longer, longerCount, shorter[0]);
        for (Word i = 1; i < shorterCount; ++i)
            product[i + longerCount] = fast::productRow(product + i, longer, longerCount, shorter[i]);
        return;
    }
    if (longerCount <= FixedProductLimbs && shorterCount >= 1) {
        shortProduct(product, longer, longerCount, shorter, shorterCount);
        return;
    }
    Word i = 0;
    for (; i + 2 <= shorterCount; i += 2)
        multiplyAddTwoRows(product + i, longer, longerCount, shorter[i], shorter[i + 1]);
    if (i < shorterCount) product[i + longerCount] = addProductRow(product + i, longer, longerCount, shorter[i]);
}

// Schoolbook square of operand[0 .. count) into a zero-filled product of
// 2 count limbs: each cross product a_i a_j (i < j) is formed once, and one
// pass then doubles their sum (a one-bit shift, two limbs at a time) and
// adds the squares a_i^2 on the diagonal (on the fast paths' two carry
// chains where the processor has them); about half the limb products of
// the general method.
void schoolbookSquare(Limb* product, const Limb* operand, Word count) noexcept {
    crossProducts(product, operand, count);
    if (fast::wholeRowsAvailable() && count >= 1) {
        fast::addDoubledSquares(product, operand, count);
        return;
    }
    Limb shiftedOut = 0;
    unsigned char carry = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb low = product[2 * i];
        const Limb high = product[2 * i + 1];
        const Limb doubledLow = (low << 1) | shiftedOut;
        const Limb doubledHigh = (high << 1) | (low >> (LimbBits - 1));
        shiftedOut = high >> (LimbBits - 1);
        Limb squareHigh;
        const Limb squareLow = multiplyFull(operand[i], operand[i], squareHigh);
        carry = fast::addCarry(carry, doubledLow, squareLow, product[2 * i]);
        carry = fast::addCarry(carry, doubledHigh, squareHigh, product[2 * i + 1]);
    }
}

namespace {

// The documented product uses the schoolbook rows and the three-product
// split from SplitThreshold only; the tuned one, for callers that see only
// the product's value, adds the Toom splits, the transform product and
// pieces for unbalanced operands, from the thresholds of kernel/tuning
// (measured by bench/tune.sh).
constexpr Word Never = static_cast<Word>(~static_cast<std::size_t>(0) >> 1);

}  // namespace

const ProductMethods DocumentedMethods{SplitThreshold, SplitThreshold, Never, Never, Never, Never, Never, Never, false};
TunedConstant<ProductMethods> TunedMethods{Tuned::KaratsubaThreshold, Tuned::KaratsubaSquareThreshold,
                                           Tuned::Toom3Threshold,     Tuned::Toom4Threshold,
                                           Tuned::Toom6Threshold,     Tuned::Toom8Threshold,
                                           Tuned::Toom62Threshold,
                                           Tuned::TransformThreshold, true};

namespace {

// The transform product costs about length log2(length) for its transform
// length, the splits about n^1.465 per balanced n by n product, and an
// unbalanced pair is multiplied in longer / shorter balanced pieces
// (splitProductCost). The cost of one transform point in those units,
// Tuned::TransformPointCost, is fitted by the tuning program to the times
// of both methods over a range of lengths (see kernel/tuning).
bool transformPays(Word shorterCount, Word longerCount, const ProductMethods& methods) noexcept {
    if (shorterCount < methods.transformThreshold || !transformTakes(shorterCount, longerCount)) return false;
    const double transform = Tuned::TransformPointCost * transformCost(shorterCount, longerCount);
    return transform <= splitProductCost(shorterCount, longerCount);
}

void piecewiseProduct(Limb* product, const Limb* longer, Word longerCount, const Limb* shorter, Word shorterCount,
                      const ProductMethods& methods);

}  // namespace

double splitProductCost(Word shorterCount, Word longerCount) noexcept {
    const double shorter = static_cast<double>(shorterCount);
    return std::pow(shorter, 1.465) * (static_cast<double>(longerCount) / shorter);
}

// The one place that chooses the method of a product (and of every
// sub-product of the splits, which come back here).
QUILLON_LINE_ALIGNED void productOf(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
               const ProductMethods& methods) {
    const bool firstIsLonger = firstCount >= secondCount;
    const Word longerCount = firstIsLonger ? firstCount : secondCount;
    const Word shorterCount = firstIsLonger ? secondCount : firstCount;
    const bool square = isSquare(first, firstCount, second, secondCount);
    if (square && shorterCount < methods.karatsubaSquareThreshold)
        schoolbookSquare(product, first, firstCount);
    else if (!square && shorterCount < methods.karatsubaThreshold)
        schoolbookProduct(product, first, firstCount, second, secondCount);
    else if (transformPays(shorterCount, longerCount, methods))
        transformProduct(product, first, firstCount, second, secondCount);
    else if (methods.cutUnbalanced && longerCount >= 2 * shorterCount)
        piecewiseProduct(product, firstIsLonger ? first : second, longerCount, firstIsLonger ? second : first,
                         shorterCount, methods);
    else if (shorterCount >= methods.toom8Threshold && toom8Takes(firstCount, secondCount))
        toom8Product(product, first, firstCount, second, secondCount, methods);
    else if (shorterCount >= methods.toom6Threshold && toom6Takes(firstCount, secondCount))
        toom6Product(product, first, firstCount, second, secondCount, methods);
    else if (shorterCount >= methods.toom4Threshold && toom4Takes(firstCount, secondCount))
        toom4Product(product, first, firstCount, second, secondCount, methods);
    else if (shorterCount >= methods.toom3Threshold && toom3Takes(firstCount, secondCount))
        toom3Product(product, first, firstCount, second, secondCount, methods);
    else
        karatsubaProduct(product, first, firstCount, second, secondCount, methods);
}

namespace {

// An unbalanced product: the longer operand is cut into pieces of the
// shorter one's length and each piece times the shorter operand (a balanced
// product, or a smaller one for the top piece) is added in at the piece's
// place. From methods.toom62Threshold limbs of the shorter operand the
// pieces are three times its length, each one Toom-6/2 product (seven
// products of half its length instead of three balanced ones), and what is
// left below three lengths goes in pieces of one. One scratch block serves
// every piece.
void piecewiseProduct(Limb* product, const Limb* longer, Word longerCount, const Limb* shorter, Word shorterCount,
                      const ProductMethods& methods) {
    const Word productCount = longerCount + shorterCount;
    const Word longPiece = 3 * shorterCount;
    const bool longPieces = shorterCount >= methods.toom62Threshold && toom62Takes(longPiece, shorterCount);
    ScratchLimbs piece(static_cast<std::size_t>((longPieces ? longPiece : shorterCount) + shorterCount));
    Word start = 0;
    for (; longPieces && longerCount - start >= longPiece; start += longPiece) {
        clearLimbs(piece.data(), longPiece + shorterCount);
        toom62Product(piece.data(), longer + start, longPiece, shorter, shorterCount, methods);
        addLimbs(product + start, productCount - start, piece.data(), longPiece + shorterCount);
    }
    for (; start < longerCount; start += shorterCount) {
        const Word pieceCount = longerCount - start < shorterCount ? longerCount - start : shorterCount;
        clearLimbs(piece.data(), pieceCount + shorterCount);
        productOf(piece.data(), shorter, shorterCount, longer + start, pieceCount, methods);
        addLimbs(product + start, productCount - start, piece.data(), pieceCount + shorterCount);
    }
}

// Limbs of the three-product split's scratch that live on the stack.
constexpr std::size_t ShortSplitScratch = 256;

}  // namespace

// The three-product split (Karatsuba, in its subtractive form).
//
// Cut both operands at the split point h of the longer one (in limbs):
// first = A1 * X + A0 and second = B1 * X + B0 with X = 2^(LimbBits * h),
// the low parts h limbs, the high parts at most h. Then
//     first * second = A1 B1 X^2 + (A0 B1 + A1 B0) X + A0 B0
// and the middle term is A0 B0 + A1 B1 - (A0 - A1)(B0 - B1), so three
// products of h limbs replace four. The differences are formed as
// magnitudes |A0 - A1| and |B0 - B1| with their signs, so the third product
// M is an unsigned h by h product (a square for a square), added or
// subtracted by the signs.
//
// Interpolation in place. v0 = A0 B0 = L0 + H0 X goes straight into the
// product at limb 0 and vinf = A1 B1 = L1 + H1 X at limb 2h (the
// zero-filled product keeps them apart; L0, H0, L1 have h limbs, H1 what
// is left). The product is
//     L0 + (L0 + H0 + L1) X + (H0 + L1 + H1) X^2 + H1 X^3 -/+ M X,
// and with t = H0 + L1 (one sum, its carry c1 weighing X^2 at limb 2h) the
// limbs h to 3h become t + L0 and t + H1: three sums of h limbs, then M
// and the carries. vinf has at least h limbs (the longer operand's high
// part has h - 1 or h, the shorter's at least one), so H1 is empty at the
// least. Every step works modulo the product's length, whose final value
// fits: wrap-arounds on the way are harmless.
//
// Memory: one zero-filled scratch block holds the two differences (h
// limbs each) and M (2h), on the stack when short; it is released on every
// path, including an AllocationFailure thrown by a deeper step.
//
// When the shorter operand lies wholly in its low half (B1 = 0, the
// unbalanced case) two products suffice: A0 B0 into the product and A1 B0
// added in at limb h.
//
// Every sub-product is at most h limbs on its longer side, less than the
// longer operand (at least SplitThreshold > 2), so the recursion ends in the
// schoolbook method once one side falls below the threshold.
void karatsubaProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                      const ProductMethods& methods) {
    const Word productCount = firstCount + secondCount;
    const Word h = splitPointFor(firstCount > secondCount ? firstCount : secondCount);
    const Halves a = cut(first, firstCount, h);
    const Halves b = cut(second, secondCount, h);
    if (a.highCount == 0 || b.highCount == 0) {
        const Halves& split = a.highCount == 0 ? b : a;
        const Halves& whole = a.highCount == 0 ? a : b;
        ShortScratchLimbs<ShortSplitScratch> high(static_cast<std::size_t>(split.highCount + whole.lowCount));
        productOf(product, split.low, split.lowCount, whole.low, whole.lowCount, methods);
        productOf(high.data(), split.high, split.highCount, whole.low, whole.lowCount, methods);
        addLimbs(product + h, productCount - h, high.data(), split.highCount + whole.lowCount);
        return;
    }

    // The differences are written whole; their product needs the zero fill
    // unless it takes the schoolbook rows that store every limb.
    const bool square = isSquare(first, firstCount, second, secondCount);
    const bool storedWhole = !square && h < methods.karatsubaThreshold && schoolbookStoresEveryLimb();
    ShortScratchLimbs<ShortSplitScratch> scratch(static_cast<std::size_t>(4 * h),
                                                 storedWhole ? ScratchFill::Unfilled : ScratchFill::Zeroed);
    Limb* firstDifference = scratch.data();
    Limb* secondDifference = firstDifference + h;
    Limb* differenceProduct = secondDifference + h;
    bool added = absoluteDifference(firstDifference, a.low, h, a.high, a.highCount);  // M is added
    if (square) {
        secondDifference = firstDifference;
        added = false;
    } else {
        added ^= absoluteDifference(secondDifference, b.low, h, b.high, b.highCount);
    }
    productOf(differenceProduct, firstDifference, h, secondDifference, h, methods);

    Limb* low = product;
    Limb* middle = product + h;
    Limb* high = product + 2 * h;
    Limb* top = product + 3 * h;
    const Word topCount = productCount - 3 * h;
    productOf(low, a.low, h, b.low, h, methods);
    productOf(high, a.high, a.highCount, b.high, b.highCount, methods);
    const Limb tCarry = sumOf(high, high, middle, h);     // t = H0 + L1
    const Limb lowCarry = sumOf(middle, high, low, h);    // t + L0
    const Limb highCarry = topCount < h ? addLimbs(high, h, top, topCount) : sumOf(high, high, top, h);  // t + H1
    if (added) addLimb(top, topCount, sumOf(middle, middle, differenceProduct, 2 * h));
    else subtractLimb(top, topCount, differenceOf(middle, middle, differenceProduct, 2 * h));
    addLimb(high, productCount - 2 * h, tCarry + lowCarry);
    addLimb(top, topCount, tCarry + highCarry);
}

// The five-product split (Toom-3: evaluation at 0, 1, -1, 2 and infinity).
//
// With k = ceil(longer / 3) limbs and X = 2^(LimbBits k), cut
// first = a2 X^2 + a1 X + a0 and second = b2 X^2 + b1 X + b0 (the top parts
// shorter, but not empty: the shorter operand must exceed 2k limbs). The
// product c(X) = c4 X^4 + ... + c0 has the values
//     v0 = a0 b0 = c0,  vinf = a2 b2 = c4,
//     v1 = (a0 + a1 + a2)(b0 + b1 + b2),
//     vm1 = (a0 - a1 + a2)(b0 - b1 + b2)   (the only signed one),
//     v2 = (a0 + 2 a1 + 4 a2)(b0 + 2 b1 + 4 b2).
// The coefficients follow in Bodrato's sequence, every intermediate value a
// non-negative combination of them:
//     r3 = (v2 - vm1) / 3 = c1 + c2 + 3 c3 + 5 c4,
//     r1 = (v1 - vm1) / 2 = c1 + c3,
//     r2 = v1 - v0 = c1 + c2 + c3 + c4,
//     c3 = (r3 - r2) / 2 - 2 vinf,   c2 = r2 - r1 - vinf,   c1 = r1 - c3,
// the divisions by 2 and 3 being exact. v0 and vinf are formed straight
// into the product (limbs 0 to 2k - 1 and 4k up, which the zero-filled
// product keeps apart), the middle coefficients are added in at k, 2k and 3k.
// Evaluations have k + 1 limbs (values below 7 X), the three middle products
// and every intermediate value fit 2k + 2 limbs; all of it lives in one
// zero-filled scratch block from the working heap, released on every path.
bool toom3Takes(Word firstCount, Word secondCount) noexcept {
    const Word longer = firstCount > secondCount ? firstCount : secondCount;
    const Word shorter = firstCount > secondCount ? secondCount : firstCount;
    return shorter > 2 * ((longer + 2) / 3);
}

void toom3Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods) {
    const Word longer = firstCount > secondCount ? firstCount : secondCount;
    const Word part = (longer + 2) / 3;

    const Word productCount = firstCount + secondCount;
    const Word evaluation = part + 1;
    const Word wide = 2 * part + 2;
    ScratchLimbs scratch(static_cast<std::size_t>(6 * evaluation + 3 * wide));
    Limb* firstAtOne = scratch.data();
    Limb* secondAtOne = firstAtOne + evaluation;
    Limb* firstAtMinusOne = secondAtOne + evaluation;
    Limb* secondAtMinusOne = firstAtMinusOne + evaluation;
    Limb* firstAtTwo = secondAtMinusOne + evaluation;
    Limb* secondAtTwo = firstAtTwo + evaluation;
    Limb* valueAtOne = secondAtTwo + evaluation;
    Limb* valueAtMinusOne = valueAtOne + wide;
    Limb* valueAtTwo = valueAtMinusOne + wide;

    const bool firstNegative = evaluate(firstAtOne, firstAtMinusOne, firstAtTwo, first, firstCount, part);
    const bool secondNegative =
        isSquare(first, firstCount, second, secondCount)
            ? firstNegative
            : evaluate(secondAtOne, secondAtMinusOne, secondAtTwo, second, secondCount, part);
    if (isSquare(first, firstCount, second, secondCount)) {
        secondAtOne = firstAtOne;
        secondAtMinusOne = firstAtMinusOne;
        secondAtTwo = firstAtTwo;
    }
    productOf(valueAtOne, firstAtOne, evaluation, secondAtOne, evaluation, methods);
    productOf(valueAtMinusOne, firstAtMinusOne, evaluation, secondAtMinusOne, evaluation, methods);
    productOf(valueAtTwo, firstAtTwo, evaluation, secondAtTwo, evaluation, methods);
    const Limb* low = product;  // v0
    const Limb* high = product + 4 * part;  // vinf
    const Word highCount = productCount - 4 * part;
    productOf(product, first, part, second, part, methods);
    productOf(product + 4 * part, first + 2 * part, firstCount - 2 * part, second + 2 * part,
              secondCount - 2 * part, methods);

    // vm1 is negative when exactly one of its factors is: then - vm1 adds.
    const bool minusOneAdds = firstNegative != secondNegative;
    Limb* r3 = valueAtTwo;
    Limb* r1 = valueAtMinusOne;
    Limb* r2 = valueAtOne;
    if (minusOneAdds) sumOf(r3, valueAtTwo, valueAtMinusOne, wide);
    else differenceOf(r3, valueAtTwo, valueAtMinusOne, wide);
    divideExactly<3>(r3, wide);
    if (minusOneAdds) {
        sumOf(r1, valueAtOne, valueAtMinusOne, wide);
        shiftBy(r1, wide, -1);
    } else {
        storeShiftedDifference(r1, valueAtOne, valueAtMinusOne, wide, 1);
    }
    differenceOf(r2, valueAtOne, wide, low, 2 * part);
    storeShiftedDifference(r3, r3, r2, wide, 1);
    subtractShiftedBy(r3, wide, high, highCount, 1);  // c3
    differenceOf(r2, r2, r1, wide);
    differenceOf(r2, r2, wide, high, highCount);  // c2
    differenceOf(r1, r1, r3, wide);               // c1

    addLimbs(product + part, productCount - part, r1, wide);
    addLimbs(product + 2 * part, productCount - 2 * part, r2, wide);
    addLimbs(product + 3 * part, productCount - 3 * part, r3, wide);
}

void multiplyLimbs(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    productOf(product, first, firstCount, second, secondCount, DocumentedMethods);
}

QUILLON_LINE_ALIGNED void multiplyLimbsTuned(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    productOf(product, first, firstCount, second, secondCount, TunedMethods);
}

}  // namespace quillon
