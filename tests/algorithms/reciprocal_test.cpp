// The Newton reciprocal and the division through it, against GMP: divisor
// lengths on both sides of the long-division threshold and several Newton
// levels above it, numbers from the divisor's length to several windows.
#include <algorithm>

#include "algorithms/algorithm_harness.hpp"
#include "kernel/reciprocal.hpp"
#include "kernel/tuning.hpp"

using namespace qt;

namespace {

using quillon::Limb;
using quillon::Word;

constexpr Word NewtonStart = quillon::Tuned::NewtonReciprocalThreshold;

Word wordCount(const Limbs& limbs) { return static_cast<Word>(limbs.size()); }

void toMpz(Mpz& out, const Limbs& limbs) { limbsToMpz(out, limbs.data(), limbs.size()); }

// Divisor lengths from one limb to four Newton levels above the threshold.
size_t randomDivisorLength(Random& random) {
    switch (random.below(3)) {
    case 0: return 1 + random.below(NewtonStart);
    case 1: return NewtonStart + random.below(2 * NewtonStart);
    default: return 1 + random.below(16 * NewtonStart);
    }
}

// reciprocal within `slack` units of floor(B^(2m + guard) / divisor).
::testing::AssertionResult reciprocalIsClose(const Limbs& divisor, const Limbs& reciprocal, long slack) {
    Mpz y, exact, computed, difference;
    toMpz(y, divisor);
    mpz_setbit(exact, (2 * divisor.size() + quillon::ReciprocalGuardLimbs) * LimbBits);
    mpz_tdiv_q(exact, exact, y);
    toMpz(computed, reciprocal);
    mpz_sub(difference, computed, exact);
    if (mpz_cmpabs_ui(difference, static_cast<unsigned long>(slack)) <= 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << divisor.size() << "-limb divisor: reciprocal off by "
                                         << decimal(difference);
}

}  // namespace

TEST(NewtonReciprocal, WithinAFewUnitsOfTheTrueReciprocal) {
    Random random;
    for (int round = 0; round < 60; ++round) {
        const size_t count = randomDivisorLength(random);
        const Limbs divisor = randomDivisor(random, count);
        GuardedLimbs reciprocal(static_cast<size_t>(quillon::reciprocalCapacity(wordCount(divisor))), 0x77);
        const Word significant = quillon::computeReciprocal(reciprocal.data(), divisor.data(), wordCount(divisor));
        ASSERT_TRUE(reciprocal.guardsIntact()) << random.trace();
        const Limbs contents = reciprocal.contents();
        size_t top = contents.size();
        while (top > 0 && contents[top - 1] == 0) --top;
        ASSERT_EQ(significant, static_cast<Word>(top)) << random.trace();
        ASSERT_TRUE(reciprocalIsClose(divisor, contents, 4)) << random.trace();
    }
}

TEST(NewtonReciprocal, DivisionMatchesGmp) {
    Random random;
    for (int round = 0; round < 120; ++round) {
        const size_t count = randomDivisorLength(random);
        const size_t numberCount = count + random.below(round % 3 == 0 ? 4 * count + 3 : count + 2);
        const Limbs divisor = randomDivisor(random, count);
        const Limbs number = randomDividend(random, numberCount, divisor);
        quillon::FixedDivisor fixed(divisor.data(), wordCount(divisor));
        GuardedLimbs quotient(numberCount - count + 1, 0x33);
        GuardedLimbs remainder(count, 0x44);
        fixed.divide(quotient.data(), remainder.data(), number.data(), wordCount(number));
        ASSERT_TRUE(quotient.guardsIntact()) << random.trace();
        ASSERT_TRUE(remainder.guardsIntact()) << random.trace();
        Limbs expectedQuotient, expectedRemainder;
        referenceDivision(number, divisor, quotient.size(), remainder.size(), expectedQuotient, expectedRemainder);
        ASSERT_EQ(quotient.contents(), expectedQuotient) << numberCount << " / " << count << ", " << random.trace();
        ASSERT_EQ(remainder.contents(), expectedRemainder) << numberCount << " / " << count << ", " << random.trace();

        GuardedLimbs reduced(count, 0x55);
        fixed.reduce(reduced.data(), number.data(), wordCount(number));
        ASSERT_TRUE(reduced.guardsIntact());
        ASSERT_EQ(reduced.contents(), expectedRemainder) << random.trace();
    }
}

// Numbers just below the largest a window takes (divisor times B^m, minus
// one) and the all-ones divisors whose estimates run furthest from the truth.
TEST(NewtonReciprocal, ExtremeWindows) {
    for (size_t count : {size_t{1}, size_t{2}, size_t{NewtonStart}, size_t{3 * NewtonStart + 1}}) {
        for (Limb top : {AllOnes, TopBit, Limb{1}}) {
            Limbs divisor(count, AllOnes);
            divisor.back() = top;
            Mpz y, largest;
            toMpz(y, divisor);
            mpz_mul_2exp(largest, y, 3 * count * LimbBits);
            mpz_sub_ui(largest, largest, 1);
            const size_t numberCount = (mpz_sizeinbase(largest, 2) + LimbBits - 1) / LimbBits;
            const Limbs number = mpzToLimbs(largest, numberCount);
            quillon::FixedDivisor fixed(divisor.data(), wordCount(divisor));
            GuardedLimbs quotient(numberCount - count + 1);
            GuardedLimbs remainder(count);
            fixed.divide(quotient.data(), remainder.data(), number.data(), wordCount(number));
            Limbs expectedQuotient, expectedRemainder;
            referenceDivision(number, divisor, quotient.size(), remainder.size(), expectedQuotient, expectedRemainder);
            EXPECT_EQ(quotient.contents(), expectedQuotient) << count << " limbs, top " << top;
            EXPECT_EQ(remainder.contents(), expectedRemainder) << count << " limbs, top " << top;
            EXPECT_TRUE(quotient.guardsIntact());
            EXPECT_TRUE(remainder.guardsIntact());
        }
    }
}

namespace {

// A reciprocal of `precision` limbs for the divisor, as the division takes it.
struct ComputedReciprocal {
    ComputedReciprocal(const Limbs& divisor, size_t precision)
        : limbs(static_cast<size_t>(quillon::reciprocalCapacity(static_cast<Word>(precision))), 0x66),
          count(quillon::computeReciprocal(limbs.data(), divisor.data(), wordCount(divisor),
                                           static_cast<Word>(precision))),
          precision(static_cast<Word>(precision)) {}
    quillon::ReciprocalLimbs view() { return {limbs.data(), count, precision}; }
    GuardedLimbs limbs;
    Word count;
    Word precision;
};

}  // namespace

// Reciprocals of more precision than the divisor's length: within a few
// units of B^(m + p + guard) / divisor.
TEST(NewtonReciprocal, ExtraPrecisionWithinAFewUnits) {
    Random random;
    for (int round = 0; round < 40; ++round) {
        const size_t count = randomDivisorLength(random);
        const size_t precision = count + random.below(round % 2 == 0 ? count + 1 : 3 * count + 8);
        const Limbs divisor = randomDivisor(random, count);
        const ComputedReciprocal reciprocal(divisor, precision);
        ASSERT_TRUE(reciprocal.limbs.guardsIntact()) << random.trace();
        Mpz y, exact, computed, difference;
        toMpz(y, divisor);
        mpz_setbit(exact, (count + precision + quillon::ReciprocalGuardLimbs) * LimbBits);
        mpz_tdiv_q(exact, exact, y);
        toMpz(computed, reciprocal.limbs.contents());
        mpz_sub(difference, computed, exact);
        EXPECT_LE(mpz_cmpabs_ui(difference, 4), 0)
            << count << " / " << precision << " limbs: off by " << decimal(difference) << ", " << random.trace();
    }
}

namespace {

// A precision for the divisor: every third one below its length (the
// reciprocal of its top limbs, from the shortest, 3 limbs), the others from
// its length to a few times it.
size_t randomPrecision(Random& random, size_t count, int round) {
    if (round % 3 == 1 && count > 3) return 3 + random.below(count - 3);
    return count + random.below(round % 3 == 0 ? 2 * count + 3 : 4);
}

}  // namespace

// The division through reciprocals of every precision, of numbers from the
// divisor's length to several windows, read shifted by any number of bits.
TEST(NewtonReciprocal, DivisionOfShiftedNumbersAtEveryPrecision) {
    Random random;
    for (int round = 0; round < 180; ++round) {
        const size_t count = randomDivisorLength(random);
        const size_t precision = randomPrecision(random, count, round);
        const int shift = round % 4 == 0 ? 0 : static_cast<int>(random.below(LimbBits));
        const size_t numberCount = count + random.below(round % 5 == 0 ? 3 * precision + 3 : precision + 2);
        const Limbs divisor = randomDivisor(random, count);
        Limbs number = randomDividend(random, numberCount, divisor);
        if (number.back() >> shift == 0) number.back() |= TopBit;  // the shifted number keeps its length
        ComputedReciprocal reciprocal(divisor, precision);
        GuardedLimbs quotient(numberCount - count + 1, 0x33);
        GuardedLimbs remainder(count, 0x44);
        quillon::divideByReciprocal(quotient.data(), remainder.data(), number.data(), wordCount(number),
                                    divisor.data(), wordCount(divisor), reciprocal.view(), shift);
        ASSERT_TRUE(quotient.guardsIntact()) << random.trace();
        ASSERT_TRUE(remainder.guardsIntact()) << random.trace();
        Mpz x;
        toMpz(x, number);
        mpz_tdiv_q_2exp(x, x, static_cast<unsigned long>(shift));
        const Limbs shifted = mpzToLimbs(x, numberCount);
        Limbs expectedQuotient, expectedRemainder;
        referenceDivision(shifted, divisor, quotient.size(), remainder.size(), expectedQuotient, expectedRemainder);
        ASSERT_EQ(quotient.contents(), expectedQuotient)
            << numberCount << " / " << count << " at precision " << precision << ", shift " << shift << ", "
            << random.trace();
        ASSERT_EQ(remainder.contents(), expectedRemainder)
            << numberCount << " / " << count << " at precision " << precision << ", shift " << shift << ", "
            << random.trace();
    }
}

namespace {

// multiplyLowLimbs of the operands to `count` limbs against GMP's product
// taken modulo B^count.
::testing::AssertionResult lowProductMatches(const Limbs& first, const Limbs& second, size_t count) {
    GuardedLimbs low(count, 0x5a);
    quillon::multiplyLowLimbs(low.data(), first.data(), wordCount(first), second.data(), wordCount(second),
                              static_cast<Word>(count));
    if (!low.guardsIntact()) return ::testing::AssertionFailure() << "guards overwritten";
    const Limbs expected = referenceProduct(first, second, first.size() + second.size());
    Limbs expectedLow(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(
                                                              std::min(count, expected.size())));
    expectedLow.resize(count, 0);
    if (low.contents() == expectedLow) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << first.size() << " x " << second.size() << " to " << count << " limbs";
}

}  // namespace

// The short product over random shapes: each operand from one limb to past
// the divisions' transform threshold, the kept limbs from one to past the
// full product, so that every split (full, one operand cut, Mulders' both
// cut) and the full product at either end are reached; then all-ones
// operands, whose parts carry the furthest.
TEST(LowProduct, MatchesGmpOverRandomShapesAndAllOnes) {
    Random random;
    const size_t longest = static_cast<size_t>(quillon::Tuned::DivisionTransformThreshold) + 400;
    EXPECT_TRUE(forRandomShapes(random, 80, {1, 1}, {longest, longest}, [](Shape) { return true; }, [&](Shape shape) {
        const size_t total = shape.firstCount + shape.secondCount;
        const size_t count = 1 + random.below(total + 2);
        return lowProductMatches(random.limbs(shape.firstCount), random.limbs(shape.secondCount), count);
    }));
    for (size_t firstCount : {size_t{1}, size_t{40}, size_t{300}, size_t{1700}})
        for (size_t secondCount : {size_t{1}, size_t{35}, size_t{250}, size_t{1200}})
            for (size_t count : {firstCount, (firstCount + secondCount) * 7 / 10, firstCount + secondCount - 1})
                if (count > 0) {
                    EXPECT_TRUE(lowProductMatches(Limbs(firstCount, AllOnes), Limbs(secondCount, AllOnes), count));
                }
}

namespace {

// multiplyHighLimbs from limb `from`: at most the product and short of it
// by less than min(first, second) B^(from + 1), against GMP.
::testing::AssertionResult highProductMatches(const Limbs& first, const Limbs& second, size_t from) {
    const size_t productCount = first.size() + second.size();
    GuardedLimbs high(productCount, 0);
    quillon::multiplyHighLimbs(high.data(), first.data(), wordCount(first), second.data(), wordCount(second),
                               static_cast<Word>(from));
    if (!high.guardsIntact()) return ::testing::AssertionFailure() << "guards overwritten";
    Mpz exact, computed, shortfall, bound;
    toMpz(exact, referenceProduct(first, second, productCount));
    toMpz(computed, high.contents());
    mpz_sub(shortfall, exact, computed);
    mpz_set_ui(bound, static_cast<unsigned long>(std::min(first.size(), second.size())));
    mpz_mul_2exp(bound, bound, (from + 1) * LimbBits);
    if (mpz_sgn(shortfall.value) >= 0 && mpz_cmp(shortfall, bound) < 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << first.size() << " x " << second.size() << " from limb " << from
                                         << ": short by " << (mpz_sgn(shortfall.value) < 0 ? "minus " : "")
                                         << "a number of " << mpz_sizeinbase(shortfall, 2) << " bits";
}

}  // namespace

// The high short product over the same shapes, from any limb up to past
// the product's top, and all-ones operands, whose dropped partial products
// are the largest.
TEST(HighProduct, WithinItsBoundOverRandomShapesAndAllOnes) {
    Random random;
    const size_t longest = static_cast<size_t>(quillon::Tuned::DivisionTransformThreshold) + 400;
    EXPECT_TRUE(forRandomShapes(random, 80, {1, 1}, {longest, longest}, [](Shape) { return true; }, [&](Shape shape) {
        const size_t from = random.below(shape.firstCount + shape.secondCount + 2);
        return highProductMatches(random.limbs(shape.firstCount), random.limbs(shape.secondCount), from);
    }));
    for (size_t firstCount : {size_t{1}, size_t{40}, size_t{300}, size_t{1700}})
        for (size_t secondCount : {size_t{1}, size_t{35}, size_t{250}, size_t{1200}})
            for (size_t from : {size_t{0}, firstCount, (firstCount + secondCount) * 3 / 10, secondCount + 3}) {
                EXPECT_TRUE(highProductMatches(Limbs(firstCount, AllOnes), Limbs(secondCount, AllOnes), from));
            }
}

// Several windows of products long enough for the transform (from
// Tuned::DivisionTransformThreshold limbs), whose fixed operands (the
// reciprocal and the divisor) are transformed once for all windows:
// precisions below the divisor's length (its top limbs) and from it up,
// numbers of two to four windows, random divisors and those of all ones, a
// lone top bit and a top limb of one over zeros.
TEST(NewtonReciprocal, WindowsThroughTransformedOperands) {
    Random random;
    const size_t threshold = static_cast<size_t>(quillon::Tuned::DivisionTransformThreshold);
    for (int round = 0; round < 8; ++round) {
        const size_t count = threshold + 8 + random.below(threshold);
        const size_t precision = round % 2 == 0 ? threshold + 3 + random.below(count - threshold - 3)
                                                : count + random.below(count / 2);
        const size_t step = static_cast<size_t>(
            quillon::reciprocalQuotientLimbs(static_cast<Word>(count), static_cast<Word>(precision)));
        const size_t numberCount = count + (2 + round % 3) * step + random.below(step);
        Limbs divisor = randomDivisor(random, count);
        if (round % 4 == 1) divisor.assign(count, AllOnes);
        if (round % 4 == 3) {
            divisor.assign(count, 0);
            divisor.back() = round % 8 == 3 ? TopBit : 1;
        }
        const Limbs number = randomDividend(random, numberCount, divisor);
        ComputedReciprocal reciprocal(divisor, precision);
        GuardedLimbs quotient(numberCount - count + 1, 0x33);
        GuardedLimbs remainder(count, 0x44);
        quillon::divideByReciprocal(quotient.data(), remainder.data(), number.data(), wordCount(number),
                                    divisor.data(), wordCount(divisor), reciprocal.view(), 0,
                                    quillon::FixedOperands::Transformed);
        ASSERT_TRUE(quotient.guardsIntact()) << random.trace();
        ASSERT_TRUE(remainder.guardsIntact()) << random.trace();
        Limbs expectedQuotient, expectedRemainder;
        referenceDivision(number, divisor, quotient.size(), remainder.size(), expectedQuotient, expectedRemainder);
        ASSERT_EQ(quotient.contents(), expectedQuotient)
            << numberCount << " / " << count << " at precision " << precision << ", " << random.trace();
        ASSERT_EQ(remainder.contents(), expectedRemainder)
            << numberCount << " / " << count << " at precision " << precision << ", " << random.trace();
    }
}
