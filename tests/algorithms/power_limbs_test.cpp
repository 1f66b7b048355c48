// The kernel's power without a modulus called directly, against GMP, with
// guard limbs around the room it asks for: every exponent up to a few
// hundred (each pattern of bits, the last step with and without the
// product by the base) for one-limb bases odd and even, multi-limb bases
// with low zero limbs and zero bits (the offset and the shift of the power
// of two), powers of two alone, and long powers of ten into the transform.
#include "kernel/power_limbs.hpp"

#include "support/arith_support.hpp"

using namespace qt;

namespace {

::testing::AssertionResult powerMatches(const Limbs& base, unsigned long exponent) {
    const auto baseCount = static_cast<intptr_t>(base.size());
    const auto exponentWord = static_cast<intptr_t>(exponent);
    const intptr_t room = quillon::powerLimbsRoom(base.data(), baseCount, exponentWord);
    GuardedLimbs result(static_cast<size_t>(room));
    const intptr_t count = quillon::powerLimbs(result.data(), base.data(), baseCount, exponentWord);
    if (!result.guardsIntact()) return result.guardsIntact() << " (exponent " << exponent << ")";
    Mpz expected, baseValue;
    limbsToMpz(baseValue, base.data(), base.size());
    mpz_pow_ui(expected, baseValue, exponent);
    const size_t expectedCount = mpz_size(expected);
    if (count != static_cast<intptr_t>(expectedCount) || result.contents() != mpzToLimbs(expected, result.size()))
        return ::testing::AssertionFailure() << decimal(baseValue) << " ^ " << exponent << " differs (" << count
                                             << " limbs, " << expectedCount << " expected)";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(PowerLimbs, OneLimbBasesEveryExponentUpTo300) {
    const QuillonLimb topBit = QuillonLimb{1} << (LimbBits - 1);
    const QuillonLimb bases[] = {2, 3, 5, 7, 10, 12, 1000, topBit, topBit + 1, topBit | 2, AllOnes, AllOnes - 1};
    for (QuillonLimb base : bases)
        for (unsigned long exponent = 1; exponent <= 300; ++exponent)
            ASSERT_TRUE(powerMatches(Limbs{base}, exponent));
}

TEST(PowerLimbs, MultiLimbBasesWithLowZeroBits) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 200; ++round) {
        const size_t zeroLimbs = random.below(3);
        Limbs base(zeroLimbs, 0);
        Limbs high = random.limbs(1 + random.below(round < 150 ? 4 : 40));
        if (high.back() == 0) high.back() = 1;
        if (round % 2 == 0) high.front() &= ~QuillonLimb{0} << random.below(LimbBits);
        if (high.front() == 0) high.front() = QuillonLimb{1} << (LimbBits - 1);
        base.insert(base.end(), high.begin(), high.end());
        const unsigned long exponent = 1 + random.below(round < 150 ? 40 : 12);
        ASSERT_TRUE(powerMatches(base, exponent));
    }
}

// Past the Toom and transform thresholds, odd and even exponents.
TEST(PowerLimbs, LongPowersOfTenAndThree) {
    for (unsigned long exponent : {20000ul, 65537ul, 300000ul, 1000001ul}) {
        ASSERT_TRUE(powerMatches(Limbs{10}, exponent));
        ASSERT_TRUE(powerMatches(Limbs{3}, exponent));
    }
}
