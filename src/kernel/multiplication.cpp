#include "kernel/multiplication.hpp"

#include <cstring>

#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

namespace {

void copyLimbs(Limb* destination, const Limb* source, Word count) noexcept {
    std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(Limb));
}

void clearLimbs(Limb* destination, Word count) noexcept {
    std::memset(destination, 0, static_cast<std::size_t>(count) * sizeof(Limb));
}

// row[0 .. count) += operand[0 .. count) * factor; returns the limb that
// belongs above the row. Four limbs per round keep the multiplier busy while
// the carries of the previous limbs settle.
Limb multiplyAddRow(Limb* row, const Limb* operand, Word count, Limb factor) noexcept {
    Limb carry = 0;
    Word i = 0;
    auto step = [&](Word index) {
        DoubleLimb sum = static_cast<DoubleLimb>(operand[index]) * factor + row[index] + carry;
        row[index] = static_cast<Limb>(sum);
        carry = static_cast<Limb>(sum >> LimbBits);
    };
    for (; i + 4 <= count; i += 4) {
        step(i);
        step(i + 1);
        step(i + 2);
        step(i + 3);
    }
    for (; i < count; ++i) step(i);
    return carry;
}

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

// Schoolbook product, two limbs of the shorter operand per pass (the rows
// are then as long as possible). The pass for limbs i and i + 1 adds into
// product limbs i to i + longerCount - 1 and stores the two limbs above,
// which no earlier pass has reached, so on a zero-filled product the stores
// and additions agree.
void schoolbookProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second,
                       Word secondCount) noexcept {
    const bool firstIsLonger = firstCount >= secondCount;
    const Limb* longer = firstIsLonger ? first : second;
    const Limb* shorter = firstIsLonger ? second : first;
    const Word longerCount = firstIsLonger ? firstCount : secondCount;
    const Word shorterCount = firstIsLonger ? secondCount : firstCount;
    Word i = 0;
    for (; i + 2 <= shorterCount; i += 2)
        multiplyAddTwoRows(product + i, longer, longerCount, shorter[i], shorter[i + 1]);
    if (i < shorterCount) product[i + longerCount] = multiplyAddRow(product + i, longer, longerCount, shorter[i]);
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

// destination[0 .. lowCount + 1) := low + high, with the top limb catching
// the carry (it must be zero on entry).
void formHalfSum(Limb* destination, const Halves& halves) noexcept {
    copyLimbs(destination, halves.low, halves.lowCount);
    if (halves.highCount > 0) addLimbs(destination, halves.lowCount + 1, halves.high, halves.highCount);
}

void splitProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount);

void productOf(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    if (firstCount < SplitThreshold || secondCount < SplitThreshold)
        schoolbookProduct(product, first, firstCount, second, secondCount);
    else
        splitProduct(product, first, firstCount, second, secondCount);
}

// The three-product split.
//
// Cut both operands at the split point h of the longer one (in limbs):
// first = A1 * X + A0 and second = B1 * X + B0 with X = 2^(LimbBits * h).
// Then
//     first * second = A1 B1 X^2 + (A0 B1 + A1 B0) X + A0 B0
// and the middle term is (A0 + A1)(B0 + B1) - A0 B0 - A1 B1, so three
// products of about half the size replace four.
//
// Memory. The product area P (firstCount + secondCount limbs, zero on entry)
// serves first as work space for the half sums S1 = A0 + A1 (h + 1 limbs at
// P[0]) and S2 = B0 + B1 (lowCount(B) + 1 limbs at P[h + 1]); their top limbs
// catch the carries and are read while still zero from the caller's
// zero-fill. Both fit: h + 1 + lowCount(B) + 1 <= 2h + 2 <= firstCount +
// secondCount because both operands have at least SplitThreshold limbs and
// the longer has 2h or 2h - 1. One zero-filled scratch block T of 2h + 2
// limbs from the working heap receives S1 * S2 (at most 2h + 2 limbs). After
// that P is cleared and receives A0 B0 at P[0] (2h limbs at most, exactly
// lowCount(A) + lowCount(B)) and A1 B1 at P[2h]; they cannot overlap because
// A0 B0 has at most 2h limbs.
//
// The middle term is then T - A0 B0 - A1 B1, computed in the low
// lowCount(A) + lowCount(B) + 1 limbs of T: the true middle term is below
// 2 * 2^(LimbBits (lowCount(A) + lowCount(B))) and so fits, and working
// modulo that window makes the wrap-around of the subtractions harmless
// (whatever T held above the window is simply not used). Added in at P[h],
// clipped to the limbs P has left, it produces no carry out of the top: the
// sum is the full product, which fits P.
//
// When the shorter operand lies wholly in its low half (B1 = 0, the
// unbalanced case) only two products are needed: S1 * B0 = A0 B0 + A1 B0,
// minus A0 B0 leaves the middle term A1 B0.
//
// Every sub-product is at most h + 1 limbs on its longer side, less than the
// longer operand (at least SplitThreshold > 2), so the recursion ends in the
// schoolbook method once one side falls below SplitThreshold. The scratch
// block is owned by this step alone and is released on every path, including
// an AllocationFailure thrown by a deeper step.
void splitProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    const Word productCount = firstCount + secondCount;
    const Word splitPoint = splitPointFor(firstCount > secondCount ? firstCount : secondCount);
    const Halves a = cut(first, firstCount, splitPoint);
    const Halves b = cut(second, secondCount, splitPoint);

    ScratchLimbs sums(static_cast<std::size_t>(2 * splitPoint + 2));
    Limb* firstSum = product;
    Limb* secondSum = product + splitPoint + 1;
    formHalfSum(firstSum, a);
    formHalfSum(secondSum, b);
    productOf(sums.data(), firstSum, a.lowCount + 1, secondSum, b.lowCount + 1);

    clearLimbs(product, 2 * splitPoint + 2);
    const Word middleCount = a.lowCount + b.lowCount + 1;
    productOf(product, a.low, a.lowCount, b.low, b.lowCount);
    subtractLimbs(sums.data(), middleCount, product, a.lowCount + b.lowCount);
    if (a.highCount > 0 && b.highCount > 0) {
        Limb* highProduct = product + 2 * splitPoint;
        productOf(highProduct, a.high, a.highCount, b.high, b.highCount);
        subtractLimbs(sums.data(), middleCount, highProduct, a.highCount + b.highCount);
    }
    addLimbs(product + splitPoint, productCount - splitPoint, sums.data(), middleCount);
}

}  // namespace

void multiplyLimbs(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    productOf(product, first, firstCount, second, secondCount);
}

}  // namespace quillon
