// Toom-4: seven products of a quarter's size (evaluation at 0, 1, -1, 2,
// -2, 1/2 and infinity).
//
//   first  = a3 X^3 + a2 X^2 + a1 X + a0        X = 2^(LimbBits k),
//   second = b3 X^3 + b2 X^2 + b1 X + b0        k = ceil(longer / 4),
//
//   |  a0  |  a1  |  a2  | a3 |      a3 (and b3) shorter, but not empty:
//   0      k      2k     3k   n      the shorter operand exceeds 3k limbs
//
// The product c(X) = c6 X^6 + ... + c0 has the values
//     v0 = a0 b0 = c0,                    vinf = a3 b3 = c6,
//     v1 = a(1) b(1),                     vm1 = a(-1) b(-1),
//     v2 = a(2) b(2),                     vm2 = a(-2) b(-2),
//     vh = (8 a(1/2)) (8 b(1/2)) = 64 c(1/2) = sum of 2^(6 - i) c_i,
// vm1 and vm2 the only signed ones (from |a(-1)| |b(-1)| and the signs).
// The coefficients follow with every intermediate value a non-negative
// combination of them, so unsigned limb arithmetic with exact divisions by
// 2, 3, 4 and 5 serves throughout:
//     E1 = (v1 + vm1) / 2 = c0 + c2 + c4 + c6,   O1 = (v1 - vm1) / 2 = c1 + c3 + c5,
//     E2 = (v2 + vm2) / 2 = c0 + 4 c2 + 16 c4 + 64 c6,
//     O2 = (v2 - vm2) / 4 = c1 + 4 c3 + 16 c5,
//     S = E1 - c0 - c6 = c2 + c4,            T = (E2 - c0 - 64 c6) / 4 = c2 + 4 c4,
//     c4 = (T - S) / 3,                      c2 = S - c4,
//     R = (vh - 64 c0 - 16 c2 - 4 c4 - c6) / 2 = 16 c1 + 4 c3 + c5,
//     U = (O2 - O1) / 3 = c3 + 5 c5,         W = (16 O1 - R) / 3 = 4 c3 + 5 c5,
//     c3 = (W - U) / 3,   c5 = (U - c3) / 5,   c1 = O1 - c3 - c5.
//
// Sizes. Each evaluation is below 15 X and fits k + 1 limbs; each of the
// five middle products, every coefficient (below 4 X^2) and every
// intermediate value above (at most 225 X^2) fits 2k + 2 limbs, the width
// all of them are computed in, modulo which the subtractions may wrap on
// the way but not at the end. v0 and vinf are formed straight into the
// product (limbs 0 to 2k - 1 and 6k up, which the zero-filled product keeps
// apart), c1 to c5 are added in at k to 5k; each fits what is left of the
// product above its place, so the clipped additions lose nothing. One
// zero-filled scratch block from the working heap holds the ten evaluations,
// the five products, one work area and a top part padded to a whole part,
// released on every path.
#include "kernel/product_methods.hpp"
#include "kernel/scratch.hpp"
#include "kernel/toom_steps.hpp"

namespace quillon {

namespace {

// The five evaluations of one operand that are not plain parts, each
// k + 1 limbs; at(-1) and at(-2) are magnitudes with their signs.
struct Evaluations {
    Limb* atOne;
    Limb* atMinusOne;
    Limb* atTwo;
    Limb* atMinusTwo;
    Limb* atHalf;  // 8 a(1/2)
    bool minusOneNegative;
    bool minusTwoNegative;
};

// The evaluations of operand = p3 X^3 + p2 X^2 + p1 X + p0 (parts of `part`
// limbs, p3 of count - 3 part), with `work` (2 (part + 1) limbs) and
// `paddedTop` (part limbs: p3 zero-filled to a whole part when shorter, so
// that every step below takes whole parts):
//     a(1), |a(-1)| from p0 + p2 and p1 + p3,
//     a(2), |a(-2)| from p0 + 4 p2 and 2 (p1 + 4 p3),
//     8 a(1/2) = 2 (p2 + 4 p0) + (p3 + 4 p1),
// each step one pass.
void evaluate(Evaluations& e, const Limb* operand, Word count, Word part, Limb* work, Limb* paddedTop) noexcept {
    const Word evaluation = part + 1;
    const Limb* p0 = operand;
    const Limb* p1 = operand + part;
    const Limb* p2 = operand + 2 * part;
    const Limb* p3 = operand + 3 * part;
    const Word topCount = count - 3 * part;
    if (topCount < part) {
        copyLimbs(paddedTop, p3, topCount);
        clearLimbs(paddedTop + topCount, part - topCount);
        p3 = paddedTop;
    }
    Limb* even = work;
    Limb* odd = work + evaluation;

    even[part] = sumOf(even, p0, p2, part);
    odd[part] = sumOf(odd, p1, p3, part);
    sumOf(e.atOne, even, odd, evaluation);
    e.minusOneNegative = absoluteDifference(e.atMinusOne, even, evaluation, odd, evaluation);

    even[part] = sumShifted(even, p0, p2, part, 2);
    odd[part] = sumShifted(odd, p1, p3, part, 2);
    shiftBy(odd, evaluation, 1);
    sumOf(e.atTwo, even, odd, evaluation);
    e.minusTwoNegative = absoluteDifference(e.atMinusTwo, even, evaluation, odd, evaluation);

    even[part] = sumShifted(even, p2, p0, part, 2);
    odd[part] = sumShifted(odd, p3, p1, part, 2);
    sumShifted(e.atHalf, odd, even, evaluation, 1);
}

// From v and vm (a signed value, negative when `negative`), both `wide`
// limbs, and a free array `spare` of as many: the even part
// (v + vm) / 2^evenShift and the odd part (v - vm) / 2^oddShift, in two of
// the three arrays; the third is left free.
struct EvenAndOdd {
    Limb* even;
    Limb* odd;
    Limb* spare;
};

EvenAndOdd splitEvenAndOdd(Limb* v, Limb* vm, bool negative, Word wide, int evenShift, int oddShift,
                           Limb* spare) noexcept {
    sumOf(spare, v, vm, wide);  // v + |vm|
    storeShiftedDifference(vm, v, vm, wide, negative ? evenShift : oddShift);  // (v - |vm|) shifted
    shiftBy(spare, wide, -(negative ? oddShift : evenShift));
    return negative ? EvenAndOdd{vm, spare, v} : EvenAndOdd{spare, vm, v};
}

}  // namespace

bool toom4Takes(Word firstCount, Word secondCount) noexcept {
    const Word longer = firstCount > secondCount ? firstCount : secondCount;
    const Word shorter = firstCount > secondCount ? secondCount : firstCount;
    return shorter > 3 * ((longer + 3) / 4) && shorter >= 4;
}

void toom4Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods) {
    const Word longer = firstCount > secondCount ? firstCount : secondCount;
    const Word part = (longer + 3) / 4;
    const Word productCount = firstCount + secondCount;
    const Word evaluation = part + 1;
    const Word wide = 2 * part + 2;
    const bool square = isSquare(first, firstCount, second, secondCount);

    ScratchLimbs scratch(static_cast<std::size_t>(10 * evaluation + 6 * wide + part));
    Limb* area = scratch.data();
    auto take = [&area](Word count) {
        Limb* block = area;
        area += count;
        return block;
    };
    Evaluations a{take(evaluation), take(evaluation), take(evaluation), take(evaluation), take(evaluation), false,
                  false};
    Evaluations b{take(evaluation), take(evaluation), take(evaluation), take(evaluation), take(evaluation), false,
                  false};
    Limb* v1 = take(wide);
    Limb* vm1 = take(wide);
    Limb* v2 = take(wide);
    Limb* vm2 = take(wide);
    Limb* vh = take(wide);
    Limb* work = take(wide);
    Limb* paddedTop = take(part);

    evaluate(a, first, firstCount, part, work, paddedTop);
    if (square) b = a;
    else evaluate(b, second, secondCount, part, work, paddedTop);

    productOf(v1, a.atOne, evaluation, b.atOne, evaluation, methods);
    productOf(vm1, a.atMinusOne, evaluation, b.atMinusOne, evaluation, methods);
    productOf(v2, a.atTwo, evaluation, b.atTwo, evaluation, methods);
    productOf(vm2, a.atMinusTwo, evaluation, b.atMinusTwo, evaluation, methods);
    productOf(vh, a.atHalf, evaluation, b.atHalf, evaluation, methods);
    const Limb* low = product;  // c0 = v0
    Limb* high = product + 6 * part;
    const Word highCount = productCount - 6 * part;
    productOf(product, first, part, second, part, methods);
    productOf(high, first + 3 * part, firstCount - 3 * part, second + 3 * part, secondCount - 3 * part, methods);

    const EvenAndOdd one = splitEvenAndOdd(v1, vm1, a.minusOneNegative != b.minusOneNegative, wide, 1, 1, work);
    const EvenAndOdd two = splitEvenAndOdd(v2, vm2, a.minusTwoNegative != b.minusTwoNegative, wide, 1, 2, one.spare);
    Limb* sum = one.even;      // S, then c2
    Limb* oddOne = one.odd;    // O1, then c1
    Limb* fourSum = two.even;  // T, then c4
    Limb* oddTwo = two.odd;    // O2, then U, then c5
    Limb* halfValue = vh;      // R, then W, then c3
    Limb* top = two.spare;     // c6 = vinf, zero-filled to the width, then 16 O1
    copyLimbs(top, high, highCount);
    clearLimbs(top + highCount, wide - highCount);

    differenceOf(sum, sum, wide, low, 2 * part);
    differenceOf(sum, sum, top, wide);
    differenceOf(fourSum, fourSum, wide, low, 2 * part);
    differenceShifted(fourSum, fourSum, top, wide, 6);
    shiftBy(fourSum, wide, -2);
    differenceOf(fourSum, fourSum, sum, wide);
    divideExactly<3>(fourSum, wide);
    differenceOf(sum, sum, fourSum, wide);
    Limb* c2 = sum;
    Limb* c4 = fourSum;

    subtractLimb(halfValue + 2 * part, wide - 2 * part, differenceShifted(halfValue, halfValue, low, 2 * part, 6));
    differenceShifted(halfValue, halfValue, c2, wide, 4);
    differenceShifted(halfValue, halfValue, c4, wide, 2);
    differenceOf(halfValue, halfValue, top, wide);
    shiftBy(halfValue, wide, -1);

    differenceOf(oddTwo, oddTwo, oddOne, wide);
    divideExactly<3>(oddTwo, wide);  // U
    // W = (16 O1 - R) / 3.
    copyLimbs(top, oddOne, wide);
    shiftBy(top, wide, 4);
    differenceOf(halfValue, top, halfValue, wide);
    divideExactly<3>(halfValue, wide);  // W
    differenceOf(halfValue, halfValue, oddTwo, wide);
    divideExactly<3>(halfValue, wide);  // c3
    differenceOf(oddTwo, oddTwo, halfValue, wide);
    divideExactly<5>(oddTwo, wide);  // c5
    differenceOf(oddOne, oddOne, halfValue, wide);
    differenceOf(oddOne, oddOne, oddTwo, wide);
    Limb* c1 = oddOne;
    Limb* c3 = halfValue;
    Limb* c5 = oddTwo;

    addLimbs(product + part, productCount - part, c1, wide);
    addLimbs(product + 2 * part, productCount - 2 * part, c2, wide);
    addLimbs(product + 3 * part, productCount - 3 * part, c3, wide);
    addLimbs(product + 4 * part, productCount - 4 * part, c4, wide);
    addLimbs(product + 5 * part, productCount - 5 * part, c5, wide);
}

}  // namespace quillon
