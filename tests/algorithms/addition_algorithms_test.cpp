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

namespace {

// The difference of two arrays of `count` limbs by GMP, modulo 2^(count
// limbs), and its borrow out.
Limbs referenceDifference(const Limbs& first, const Limbs& second, QuillonLimb& borrow) {
    Mpz x, y, difference;
    limbsToMpz(x, first.data(), first.size());
    limbsToMpz(y, second.data(), second.size());
    mpz_sub(difference, x, y);
    borrow = mpz_sgn(difference.value) < 0 ? 1 : 0;
    mpz_fdiv_r_2exp(difference, difference, first.size() * sizeof(QuillonLimb) * 8);
    return mpzToLimbs(difference, first.size());
}

// The chain that adds into (subtracts from) the destination in memory,
// reached through addLimbs and subtractLimbs with both counts equal, and its
// reference.
struct InPlaceChain {
    const char* name;
    QuillonLimb (*chain)(QuillonLimb*, intptr_t, const QuillonLimb*, intptr_t) noexcept;
    Limbs (*reference)(const Limbs&, const Limbs&, QuillonLimb&);
};

const InPlaceChain InPlaceChains[] = {
    {"add", quillon::addLimbs, referenceSum},
    {"subtract", quillon::subtractLimbs, referenceDifference},
};

::testing::AssertionResult inPlaceChainMatches(const InPlaceChain& chain, const Limbs& first, const Limbs& second) {
    QuillonLimb expectedCarry;
    const Limbs expected = chain.reference(first, second, expectedCarry);
    GuardedLimbs result(first.size());
    for (size_t i = 0; i < first.size(); ++i) result.data()[i] = first[i];
    const intptr_t count = static_cast<intptr_t>(first.size());
    const QuillonLimb carry = chain.chain(result.data(), count, second.data(), count);
    if (!result.guardsIntact()) return result.guardsIntact();
    if (result.contents() != expected || carry != expectedCarry)
        return ::testing::AssertionFailure() << chain.name << ": result or carry differs";
    Limbs same = first;
    const QuillonLimb sameCarry = chain.chain(same.data(), count, same.data(), count);
    const Limbs sameExpected = chain.reference(first, first, expectedCarry);
    if (same != sameExpected || sameCarry != expectedCarry)
        return ::testing::AssertionFailure() << chain.name << ": one array as destination and operand differs";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Every count of the head limbs and blocks of four up to a few dozen
// blocks, then long arrays: carries (borrows) through every limb and out of
// the top, and the same array as destination and operand.
TEST(AdditionAlgorithms, InPlaceChainsOverTheirDomain) {
    Random random;
    const QuillonLimb allOnes = static_cast<QuillonLimb>(~0ull);
    std::vector<size_t> counts;
    for (size_t count = 1; count <= 80; ++count) counts.push_back(count);
    for (size_t count : {127, 128, 129, 1023, 1024, 1025, 4099}) counts.push_back(count);
    for (const InPlaceChain& chain : InPlaceChains) {
        for (size_t count : counts) {
            Limbs one(count, 0);
            one[0] = 1;
            const std::vector<Limbs> patterns = {Limbs(count, allOnes), Limbs(count, 0), one, random.limbs(count),
                                                 random.limbs(count)};
            for (const Limbs& first : patterns)
                for (const Limbs& second : patterns)
                    ASSERT_TRUE(inPlaceChainMatches(chain, first, second)) << count << " limbs, " << random.trace();
        }
    }
}
