// The straight-line sum of short operands (addShortLimbs) called directly,
// over its whole domain of one to four limbs: carries through every limb and
// out of the top, guard limbs around the destination, and the same array
// as destination and operand.
#include "algorithms/algorithm_harness.hpp"
#include "kernel/linear.hpp"

using namespace qt;

namespace {

// The sum of two arrays of `count` limbs by GMP, and its carry out.
Limbs referenceSum(const Limbs& first, const Limbs& second, QuillonLimb& carry) {
    Mpz x, y, sum;
    limbsToMpz(x, first.data(), first.size());
    limbsToMpz(y, second.data(), second.size());
    mpz_add(sum, x, y);
    carry = mpz_sizeinbase(sum, 2) > first.size() * sizeof(QuillonLimb) * 8 ? 1 : 0;
    mpz_tdiv_r_2exp(sum, sum, first.size() * sizeof(QuillonLimb) * 8);
    return mpzToLimbs(sum, first.size());
}

::testing::AssertionResult shortSumMatches(const Limbs& first, const Limbs& second) {
    QuillonLimb expectedCarry;
    const Limbs expected = referenceSum(first, second, expectedCarry);
    GuardedLimbs sum(first.size());
    for (size_t i = 0; i < first.size(); ++i) sum.data()[i] = first[i];
    const QuillonLimb carry =
        quillon::addShortLimbs(sum.data(), second.data(), static_cast<intptr_t>(second.size()));
    if (!sum.guardsIntact()) return sum.guardsIntact();
    if (sum.contents() != expected || carry != expectedCarry)
        return ::testing::AssertionFailure() << "sum or carry differs";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(AdditionAlgorithms, ShortChainOverItsDomain) {
    Random random;
    const QuillonLimb allOnes = static_cast<QuillonLimb>(~0ull);
    const QuillonLimb topBit = static_cast<QuillonLimb>(1) << (sizeof(QuillonLimb) * 8 - 1);
    for (size_t count = 1; count <= static_cast<size_t>(quillon::ShortAdditionLimbs); ++count) {
        Limbs one(count, 0);
        one[0] = 1;
        const std::vector<Limbs> patterns = {Limbs(count, allOnes), Limbs(count, topBit), Limbs(count, 0), one,
                                             random.limbs(count),   random.limbs(count),  random.limbs(count)};
        for (const Limbs& first : patterns) {
            for (const Limbs& second : patterns)
                ASSERT_TRUE(shortSumMatches(first, second)) << count << " limbs, " << random.trace();
            Limbs doubled = first;
            QuillonLimb expectedCarry;
            const Limbs expected = referenceSum(first, first, expectedCarry);
            const QuillonLimb carry =
                quillon::addShortLimbs(doubled.data(), doubled.data(), static_cast<intptr_t>(count));
            ASSERT_EQ(doubled, expected) << count << " limbs added to themselves";
            ASSERT_EQ(carry, expectedCarry) << count << " limbs added to themselves";
        }
    }
}
