// The limb division against GMP: the refused zero divisor, trimmed divisors,
// short dividends, the estimate that is two too large, the dividend offset,
// and guard limbs around the quotient and remainder buffers.
#include <algorithm>

#include "support/arith_support.hpp"

using namespace qt;

namespace {

size_t trimmedCount(const Limbs& limbs) {
    size_t count = limbs.size();
    while (count > 0 && limbs[count - 1] == 0) --count;
    return count;
}

// Divides through the export into guarded buffers sized as the interface
// asks (a zero-filled quotient of dividend + offset - trimmed + 1 limbs, a
// remainder of min(dividend, trimmed) limbs) and checks both against GMP.
::testing::AssertionResult divisionMatches(const Limbs& dividend, const Limbs& divisor, size_t offset = 0) {
    const size_t trimmed = trimmedCount(divisor);
    const size_t quotientCount = dividend.size() + offset >= trimmed ? dividend.size() + offset - trimmed + 1 : 1;
    const size_t remainderCount = std::min(dividend.size(), trimmed);
    GuardedLimbs quotient(quotientCount);
    GuardedLimbs remainder(remainderCount, 0x5A);
    intptr_t result = MemoryArithmetic_Division(quotient.data(), dividend.data(), byteLength(dividend.size()),
                                                divisor.data(), byteLength(divisor.size()), remainder.data(),
                                                byteLength(offset));
    if (result != 1) return ::testing::AssertionFailure() << "result " << result;
    if (!quotient.guardsIntact()) return quotient.guardsIntact() << " (quotient)";
    if (!remainder.guardsIntact()) return remainder.guardsIntact() << " (remainder)";
    Mpz x, y, q, r;
    limbsToMpz(x, dividend.data(), dividend.size());
    mpz_mul_2exp(x, x, offset * LimbBits);
    limbsToMpz(y, divisor.data(), divisor.size());
    mpz_fdiv_qr(q, r, x, y);
    if (quotient.contents() != mpzToLimbs(q, quotientCount))
        return ::testing::AssertionFailure() << dividend.size() << " / " << divisor.size() << " limbs: quotient differs";
    if (remainder.contents() != mpzToLimbs(r, remainderCount))
        return ::testing::AssertionFailure() << dividend.size() << " / " << divisor.size() << " limbs: remainder differs";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(LimbDivision, AllZeroDivisorIsRefusedAndTouchesNothing) {
    Limbs dividend{7, 9, 11};
    for (size_t divisorCount : {1, 2, 5}) {
        Limbs divisor(divisorCount, 0);
        GuardedLimbs quotient(3, 0x11);
        GuardedLimbs remainder(3, 0x22);
        EXPECT_EQ(MemoryArithmetic_Division(quotient.data(), dividend.data(), byteLength(3), divisor.data(),
                                            byteLength(divisorCount), remainder.data(), 0),
                  0);
        EXPECT_EQ(quotient.contents(), Limbs(3, 0x11));
        EXPECT_EQ(remainder.contents(), Limbs(3, 0x22));
        EXPECT_TRUE(quotient.guardsIntact());
        EXPECT_TRUE(remainder.guardsIntact());
    }
}

TEST(LimbDivision, DivisorWithZeroTopLimbs) {
    EXPECT_TRUE(divisionMatches({5, 6, 7, 8}, {3, 0, 0}));
    EXPECT_TRUE(divisionMatches({AllOnes, AllOnes, 1}, {TopBit, 5, 0}));
    EXPECT_TRUE(divisionMatches({1, 2}, {9, 9, 9, 0, 0}));
}

TEST(LimbDivision, DividendShorterThanDivisorIsTheRemainder) {
    EXPECT_TRUE(divisionMatches({AllOnes, 3}, {1, 2, 3}));
    EXPECT_TRUE(divisionMatches({42}, {0, 1}));
}

TEST(LimbDivision, EqualOperandsAndOneLimbDivisors) {
    EXPECT_TRUE(divisionMatches({4, 5, 6}, {4, 5, 6}));
    EXPECT_TRUE(divisionMatches({AllOnes, AllOnes, AllOnes}, {TopBit}));
    EXPECT_TRUE(divisionMatches({AllOnes, 12345, AllOnes}, {AllOnes}));
    EXPECT_TRUE(divisionMatches({AllOnes, 12345, 77}, {3}));
    EXPECT_TRUE(divisionMatches({0, 0, 1}, {1}));
}

// Divisor (all ones, top bit alone) and a dividend of three all-ones limbs:
// the estimate from the top limbs is two too large and is corrected twice.
TEST(LimbDivision, EstimateTwoTooLarge) {
    EXPECT_TRUE(divisionMatches({AllOnes, AllOnes, AllOnes}, {AllOnes, TopBit}));
    EXPECT_TRUE(divisionMatches({AllOnes, AllOnes, AllOnes, AllOnes}, {AllOnes, AllOnes, TopBit}));
    EXPECT_TRUE(divisionMatches({0, 0, TopBit - 1}, {AllOnes, TopBit >> 1}));
}

TEST(LimbDivision, DividendOffset) {
    EXPECT_TRUE(divisionMatches({7, 8, 9}, {5, 3}, 1));
    EXPECT_TRUE(divisionMatches({AllOnes, AllOnes}, {AllOnes, TopBit}, 1));
    EXPECT_TRUE(divisionMatches({12345}, {7}, 2));
}

// Seeded random shapes, with dividends just above and below a multiple of
// the divisor, normalised and unnormalised divisors.
TEST(LimbDivision, RandomShapesAgainstGmp) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        size_t divisorCount = 1 + random.below(round < 150 ? 12 : 600);
        size_t dividendCount = divisorCount - 1 + random.below(round < 150 ? 15 : 1500);
        if (dividendCount == 0) dividendCount = 1;
        Limbs divisor = random.limbs(divisorCount);
        Limbs dividend = random.limbs(dividendCount);
        if (round % 4 == 1 && dividendCount >= divisorCount) {
            // A multiple of the divisor, then nudged by one either way.
            Mpz y, multiple, factor;
            limbsToMpz(y, divisor.data(), divisorCount);
            Limbs factorLimbs = random.limbs(dividendCount - divisorCount + 1);
            limbsToMpz(factor, factorLimbs.data(), factorLimbs.size());
            mpz_mul(multiple, y, factor);
            if (random.below(2) == 0) mpz_add_ui(multiple, multiple, 1);
            else if (mpz_sgn(multiple.value) > 0) mpz_sub_ui(multiple, multiple, 1);
            size_t count = (mpz_sizeinbase(multiple, 2) + LimbBits - 1) / LimbBits;
            dividend = mpzToLimbs(multiple, count == 0 ? 1 : count);
        }
        size_t offset = round % 10 == 3 ? 1 + random.below(3) : 0;
        ASSERT_TRUE(divisionMatches(dividend, divisor, offset))
            << "round " << round << ", offset " << offset << ", " << random.trace();
    }
}
