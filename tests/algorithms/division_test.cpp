// The division algorithms called one by one, against GMP's mpz_tdiv_qr:
// the long division, the recursive block division and the dispatch between
// them and the Newton reciprocal, each over shapes drawn around its own
// thresholds, with guard limbs around both results.
#include <functional>

#include "algorithm_support.hpp"
#include "kernel/division.hpp"
#include "kernel/tuning.hpp"

using namespace qa;

namespace {

using Division = std::function<bool(Limb*, const Limb*, Word, const Limb*, Word, Limb*)>;

constexpr Word RecursionStart = quillon::Tuned::DivisionRecursionThreshold;

// Divides into guarded, zero-filled buffers of the documented sizes (the
// quotient dividend - divisor + 1 limbs, the remainder divisor limbs) and
// compares with GMP.
::testing::AssertionResult divisionMatches(const Division& divide, const Limbs& dividend, const Limbs& divisor) {
    GuardedLimbs quotient(dividend.size() - divisor.size() + 1);
    GuardedLimbs remainder(divisor.size());
    if (!divide(quotient.data(), dividend.data(), wordCount(dividend), divisor.data(), wordCount(divisor),
                remainder.data()))
        return ::testing::AssertionFailure() << "refused";
    if (!quotient.guardsIntact()) return quotient.guardsIntact() << " (quotient)";
    if (!remainder.guardsIntact()) return remainder.guardsIntact() << " (remainder)";
    Limbs expectedQuotient, expectedRemainder;
    referenceDivision(dividend, divisor, quotient.size(), remainder.size(), expectedQuotient, expectedRemainder);
    if (quotient.contents() != expectedQuotient)
        return ::testing::AssertionFailure() << dividend.size() << " / " << divisor.size() << " limbs: quotient differs";
    if (remainder.contents() != expectedRemainder)
        return ::testing::AssertionFailure() << dividend.size() << " / " << divisor.size()
                                             << " limbs: remainder differs";
    return ::testing::AssertionSuccess();
}

struct Method {
    const char* name;
    Division divide;
    size_t shortestDivisor;
    size_t longestDivisor;
};

bool longDivision(Limb* q, const Limb* x, Word xCount, const Limb* y, Word yCount, Limb* r) {
    return quillon::divideLimbs(q, x, xCount, y, yCount, r, 0);
}

const Method methods[] = {
    {"long division", longDivision, 2, 3 * RecursionStart},
    {"recursive", quillon::divideLimbsRecursively, RecursionStart, 8 * RecursionStart},
    {"dispatch", quillon::divideLimbsBlockwise, 2, 8 * RecursionStart},
};

}  // namespace

// Quotients from one limb to a few times the divisor's length, divisors
// normalised or not, dividends that are multiples of the divisor plus or
// minus one, or whose top limbs repeat the divisor's.
TEST(DivisionAlgorithms, RandomShapesAgainstGmp) {
    Random random;
    for (const Method& method : methods) {
        SCOPED_TRACE(method.name);
        for (int round = 0; round < 50; ++round) {
            const size_t span = method.longestDivisor - method.shortestDivisor + 1;
            const size_t divisorCount = method.shortestDivisor + random.below(span);
            const size_t quotientCount = 1 + random.below(round % 2 == 0 ? 3 * divisorCount : RecursionStart + 2);
            const Limbs divisor = randomDivisor(random, divisorCount);
            const Limbs dividend = randomDividend(random, divisorCount + quotientCount - 1, divisor);
            ASSERT_TRUE(divisionMatches(method.divide, dividend, divisor)) << "round " << round << ", "
                                                                           << random.trace();
        }
    }
}

// The recursive halving's edge: a dividend whose top half equals the
// divisor's top half, so that the estimate is all ones, at each level.
TEST(DivisionAlgorithms, TopHalvesEqualToTheDivisors) {
    for (size_t count : {size_t(RecursionStart), size_t(2 * RecursionStart), size_t(4 * RecursionStart + 6)}) {
        Limbs divisor(count, AllOnes);
        divisor[0] = 5;
        Limbs dividend(2 * count, 0);
        for (size_t i = 0; i < count; ++i) dividend[count + i] = divisor[i];
        dividend[2 * count - 1] = AllOnes - 1;
        for (const Method& method : methods)
            EXPECT_TRUE(divisionMatches(method.divide, dividend, divisor)) << method.name << ", " << count;
    }
}

// One division long enough for the dispatch to take the Newton reciprocal.
TEST(DivisionAlgorithms, DispatchAtTheNewtonThreshold) {
    Random random;
    const size_t count = quillon::Tuned::NewtonDivisionThreshold;
    const Limbs divisor = randomDivisor(random, count);
    const Limbs dividend = randomDividend(random, 2 * count, divisor);
    EXPECT_TRUE(divisionMatches(quillon::divideLimbsBlockwise, dividend, divisor)) << random.trace();
}
