// The kernel's factorial from the primes called directly: the odd part of n!
// for every n up to a few thousand and for random n far beyond (each bit of
// Legendre's exponents, the runs of primes with one exponent, the packing
// of primes into limbs), the exponent of two, and the balanced product tree
// of limbs, against GMP, with guard limbs around every result.
#include <memory>

#include "kernel/factorial_primes.hpp"
#include "support/arith_support.hpp"

using namespace qt;

namespace {

// Room with guard limbs on both sides, filled with zero limbs as promised.
class GuardedDestination final : public quillon::OddFactorialDestination {
public:
    QuillonLimb* reserve(intptr_t limbCount) override {
        ++requests;
        room = std::make_unique<GuardedLimbs>(static_cast<size_t>(limbCount));
        return room->data();
    }
    std::unique_ptr<GuardedLimbs> room;
    int requests = 0;
};

// n! / 2^v with v the exponent of 2 in n!, by GMP.
void referenceOddFactorial(mpz_t out, unsigned long n) {
    mpz_fac_ui(out, n);
    if (mpz_sgn(out) != 0) mpz_tdiv_q_2exp(out, out, mpz_scan1(out, 0));
}

using OddFactorialMethod = intptr_t (*)(intptr_t, quillon::OddFactorialDestination&);

::testing::AssertionResult oddFactorialMatches(intptr_t n, OddFactorialMethod method = quillon::oddFactorial) {
    GuardedDestination destination;
    const intptr_t count = method(n, destination);
    if (destination.requests != 1)
        return ::testing::AssertionFailure() << n << "!: " << destination.requests << " storage requests";
    if (!destination.room->guardsIntact()) return destination.room->guardsIntact() << " (" << n << "!)";
    Mpz expected;
    referenceOddFactorial(expected, static_cast<unsigned long>(n));
    const Limbs contents = destination.room->contents();
    const size_t expectedCount = mpz_size(expected);
    if (count != static_cast<intptr_t>(expectedCount) || contents.size() < expectedCount ||
        contents != mpzToLimbs(expected, contents.size()))
        return ::testing::AssertionFailure() << "the odd part of " << n << "! differs (" << count << " limbs, "
                                             << expectedCount << " expected)";
    return ::testing::AssertionSuccess();
}

}  // namespace

// The chosen method from 0, and each method on its own from 3 (the odd
// runs far past the threshold, out of the stack into the heap).
TEST(FactorialFromPrimes, OddPartOfEveryFactorialUpTo3000) {
    for (intptr_t n = 0; n <= 3000; ++n) ASSERT_TRUE(oddFactorialMatches(n));
    for (intptr_t n = 3; n <= 3000; ++n) {
        ASSERT_TRUE(oddFactorialMatches(n, quillon::oddFactorialFromOddRuns));
        ASSERT_TRUE(oddFactorialMatches(n, quillon::oddFactorialFromPrimes));
    }
}

TEST(FactorialFromPrimes, OddPartOfRandomLargeFactorials) {
    Random random;
    SCOPED_TRACE(random.trace());
    // Squares of primes and their neighbours move a prime between the
    // summed exponents and the runs of one exponent; powers of two end the
    // bits of the exponents.
    std::vector<intptr_t> counts{3481, 3480, 3482, 4096, 4095, 16383, 16384, 16385, 32761, 65536, 100000, 300000};
    for (int round = 0; round < 12; ++round) counts.push_back(3000 + static_cast<intptr_t>(random.below(60000)));
    for (intptr_t n : counts) ASSERT_TRUE(oddFactorialMatches(n, quillon::oddFactorialFromPrimes));
    ASSERT_TRUE(oddFactorialMatches(20000, quillon::oddFactorialFromOddRuns));
}

TEST(FactorialFromPrimes, TwoExponentIsLegendres) {
    Random random;
    SCOPED_TRACE(random.trace());
    std::vector<intptr_t> counts{0, 1, 2, 3, 4, 7, 8, 1023, 1024, 1025};
    for (int round = 0; round < 40; ++round) counts.push_back(static_cast<intptr_t>(random.below(5000)));
    for (intptr_t n : counts) {
        Mpz factorial;
        mpz_fac_ui(factorial, static_cast<unsigned long>(n));
        EXPECT_EQ(quillon::factorialTwoExponent(n), static_cast<intptr_t>(mpz_scan1(factorial, 0))) << n;
    }
    // 2^62 - 1 in the 64-bit builds, 2^30 - 1 in the 32-bit ones: v = n - (bits of n).
    const intptr_t allOnes = (intptr_t{1} << (LimbBits - 2)) - 1;
    EXPECT_EQ(quillon::factorialTwoExponent(allOnes), allOnes - (LimbBits - 2));
}

// Leaves and inner nodes of the tree, with the carry-heavy patterns (all
// ones, lone top bits) as factors.
TEST(FactorialFromPrimes, ProductOfLimbsAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 300; ++round) {
        const size_t count = round < 40 ? static_cast<size_t>(round + 1) : 1 + random.below(round < 250 ? 200 : 3000);
        Limbs factors = random.limbs(count);
        for (QuillonLimb& factor : factors)
            if (factor == 0) factor = AllOnes;
        GuardedLimbs product(count, AllOnes);
        const intptr_t length = quillon::productOfLimbs(product.data(), factors.data(), static_cast<intptr_t>(count));
        ASSERT_TRUE(product.guardsIntact());
        Mpz expected(1), factor;
        for (QuillonLimb limb : factors) {
            limbsToMpz(factor, &limb, 1);
            mpz_mul(expected, expected, factor);
        }
        ASSERT_EQ(length, static_cast<intptr_t>(mpz_size(expected))) << count << " factors";
        Limbs significant = product.contents();
        significant.resize(static_cast<size_t>(length));
        ASSERT_EQ(significant, mpzToLimbs(expected, static_cast<size_t>(length))) << count << " factors";
    }
}
