// The gcd algorithms called one by one, against GMP's mpz_gcd: Lehmer's
// method, the half-gcd method with its recursion forced down to a few
// limbs, and the dispatch between them, each over operands that steer a gcd
// into its corners; and the half-gcd reduction itself, checked for the
// properties the gcd relies on.
#include <gmp.h>

#include "algorithms/algorithm_harness.hpp"
#include "kernel/gcd.hpp"
#include "kernel/gcd_half.hpp"
#include "kernel/tuning.hpp"

using namespace qt;

namespace {

using GcdRoutine = intptr_t (*)(QuillonLimb*, const QuillonLimb*, intptr_t, const QuillonLimb*, intptr_t);

constexpr size_t HalfGcdStart = quillon::Tuned::HalfGcdThreshold;

intptr_t halfGcdEverywhere(QuillonLimb* result, const QuillonLimb* first, intptr_t firstCount,
                           const QuillonLimb* second, intptr_t secondCount) {
    return quillon::halfGcdLimbs(result, first, firstCount, second, secondCount, 3, 4);
}

intptr_t halfGcdShallow(QuillonLimb* result, const QuillonLimb* first, intptr_t firstCount,
                        const QuillonLimb* second, intptr_t secondCount) {
    return quillon::halfGcdLimbs(result, first, firstCount, second, secondCount, 12, 40);
}

// A routine with the operand lengths that reach it.
struct GcdCase {
    const char* name;
    GcdRoutine routine;
    size_t longest;
};

const GcdCase GcdCases[] = {
    {"Lehmer", quillon::lehmerGcdLimbs, 400},
    {"half-gcd, recursion from 4 limbs", halfGcdEverywhere, 400},
    {"half-gcd, recursion from 40 limbs", halfGcdShallow, 600},
    {"dispatch", quillon::greatestCommonDivisorLimbs, 3 * HalfGcdStart},
};

Limbs nonZeroLimbs(Random& random, size_t count) {
    Limbs limbs = random.limbs(count);
    if (limbs.back() == 0) limbs.back() = static_cast<QuillonLimb>(1 + random.below(AllOnes));
    return limbs;
}

Limbs limbsOf(const mpz_t value) { return mpzToLimbs(value, mpz_size(value)); }

// A pair of operands of at most the shape's lengths (the first exactly),
// of one of the kinds that stress a gcd: random patterns; a common factor;
// one operand a multiple of the other; equal operands; neighbouring
// Fibonacci numbers (every quotient 1, the most steps), times a common
// factor; powers of two or odd numbers times powers of two; all ones; one
// huge quotient amid quotients 1.
enum class PairKind { Random, CommonFactor, Multiple, Equal, Fibonacci, PowersOfTwo, AllOnes, HugeQuotient, Count };

std::pair<Limbs, Limbs> gcdOperands(Random& random, Shape shape, PairKind kind) {
    const size_t longer = shape.firstCount, shorter = shape.secondCount;
    Mpz a, b, common;
    limbsToMpz(a, nonZeroLimbs(random, longer).data(), longer);
    limbsToMpz(b, nonZeroLimbs(random, shorter).data(), shorter);
    switch (kind) {
    case PairKind::CommonFactor: {  // of any length
        const size_t commonCount = 1 + random.below(shorter);
        limbsToMpz(common, nonZeroLimbs(random, commonCount).data(), commonCount);
        mpz_tdiv_q_2exp(a, a, commonCount * LimbBits);
        mpz_tdiv_q_2exp(b, b, commonCount * LimbBits);
        mpz_add_ui(a, a, 1);
        mpz_add_ui(b, b, 1);
        mpz_mul(a, a, common);
        mpz_mul(b, b, common);
        break;
    }
    case PairKind::Multiple:  // b divides a
        mpz_tdiv_q_2exp(a, a, shorter * LimbBits);
        mpz_add_ui(a, a, 1);
        mpz_mul(a, a, b);
        break;
    case PairKind::Equal: mpz_set(b, a); break;
    case PairKind::Fibonacci: {  // F(k) and F(k + 1) of the first length, or a multiple of them
        const unsigned long index = static_cast<unsigned long>(longer * LimbBits * 1.44) - random.below(LimbBits);
        mpz_fib2_ui(a, b, index < 3 ? 3 : index);
        if (random.below(3) == 0) {
            mpz_set_ui(common, 1 + random.below(1000));
            mpz_mul(a, a, common);
            mpz_mul(b, b, common);
        }
        break;
    }
    case PairKind::PowersOfTwo: {  // or random values times powers of two
        const size_t bits = longer * LimbBits;
        const unsigned long aShift = random.below(bits), bShift = random.below(bits);
        if (random.below(2) == 0) mpz_set_ui(a, 1), mpz_set_ui(b, 1);
        else mpz_tdiv_q_2exp(a, a, aShift), mpz_tdiv_q_2exp(b, b, bShift), mpz_setbit(a, 0), mpz_setbit(b, 0);
        mpz_mul_2exp(a, a, aShift);
        mpz_mul_2exp(b, b, bShift);
        if (mpz_size(a) > longer) mpz_tdiv_q_2exp(a, a, LimbBits);
        if (mpz_size(b) > longer) mpz_tdiv_q_2exp(b, b, LimbBits);
        break;
    }
    case PairKind::AllOnes:  // 2^m - 1 and 2^n - 1: gcd 2^gcd(m, n) - 1
        mpz_set_ui(a, 0), mpz_set_ui(b, 0);
        mpz_setbit(a, 1 + random.below(longer * LimbBits - 1));
        mpz_setbit(b, 1 + random.below(shorter * LimbBits - 1));
        mpz_sub_ui(a, a, 1);
        mpz_sub_ui(b, b, 1);
        break;
    case PairKind::HugeQuotient: {  // one quotient of a quarter of the length, amid quotients 1
        const size_t yCount = 1 + shorter / 2, qCount = 1 + shorter / 4;
        Mpz x, y, quotient, fk, fkBefore;
        limbsToMpz(y, nonZeroLimbs(random, yCount).data(), yCount);
        limbsToMpz(quotient, nonZeroLimbs(random, qCount).data(), qCount);
        limbsToMpz(x, random.limbs(yCount).data(), yCount);
        mpz_mod(x, x, y);
        mpz_addmul(x, quotient, y);
        // (a; b) = (F(k+1) F(k); F(k) F(k-1)) (x; y): k steps of quotient 1 above x, y.
        const size_t rest = longer > yCount + qCount ? longer - yCount - qCount : 0;
        mpz_fib2_ui(fk, fkBefore, static_cast<unsigned long>(rest * LimbBits * 1.44) + 2);
        mpz_add(a, fk, fkBefore);
        mpz_mul(a, a, x);
        mpz_addmul(a, fk, y);
        mpz_mul(b, fk, x);
        mpz_addmul(b, fkBefore, y);
        break;
    }
    default: break;
    }
    return {limbsOf(a), limbsOf(b)};
}

// A pair of a kind drawn at random, random patterns twice as often as the others.
std::pair<Limbs, Limbs> gcdOperands(Random& random, Shape shape) {
    const auto draw = random.below(static_cast<uint64_t>(PairKind::Count) + 1);
    return gcdOperands(random, shape, draw < static_cast<uint64_t>(PairKind::Count) ? static_cast<PairKind>(draw)
                                                                                    : PairKind::Random);
}

// Calls the routine on the operands (with top zero limbs appended now and
// then, which the contract allows) in either order, into a guarded result
// of the documented length, and compares with GMP.
::testing::AssertionResult gcdMatches(GcdRoutine gcd, Random& random, Limbs first, Limbs second) {
    if (random.below(4) == 0) first.resize(first.size() + 1 + random.below(3), 0);
    if (random.below(4) == 0) second.resize(second.size() + 1 + random.below(3), 0);
    if (random.below(2) == 0) std::swap(first, second);
    const Limbs firstBefore = first, secondBefore = second;
    GuardedLimbs result(std::min(first.size(), second.size()));
    const intptr_t count = gcd(result.data(), first.data(), static_cast<intptr_t>(first.size()), second.data(),
                               static_cast<intptr_t>(second.size()));
    if (!result.guardsIntact()) return result.guardsIntact() << " (result)";
    if (first != firstBefore || second != secondBefore) return ::testing::AssertionFailure() << "operand changed";
    Mpz x, y, expected;
    limbsToMpz(x, first.data(), first.size());
    limbsToMpz(y, second.data(), second.size());
    mpz_gcd(expected, x, y);
    if (count != static_cast<intptr_t>(mpz_size(expected)))
        return ::testing::AssertionFailure() << "gcd of " << count << " limbs, expected " << mpz_size(expected);
    if (result.contents() != mpzToLimbs(expected, result.size()))
        return ::testing::AssertionFailure() << "gcd differs (" << mpz_sizeinbase(x, 2) << " and "
                                             << mpz_sizeinbase(y, 2) << " bits)";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Balanced and unbalanced shapes up to each routine's longest length, every
// kind of operand pair.
TEST(GcdAlgorithms, RandomShapesAgainstGmp) {
    Random random;
    for (const GcdCase& gcdCase : GcdCases) {
        SCOPED_TRACE(gcdCase.name);
        const Shape shortest{1, 1};
        const Shape longest{gcdCase.longest, gcdCase.longest};
        EXPECT_TRUE(forRandomShapes(
            random, 150, shortest, longest, [](Shape shape) { return shape.firstCount >= shape.secondCount; },
            [&](Shape shape) {
                // Half the shapes balanced, where the reductions do the work.
                if (random.below(2) == 0) shape.secondCount = shape.firstCount;
                const auto [a, b] = gcdOperands(random, shape);
                return gcdMatches(gcdCase.routine, random, a, b);
            }));
    }
}

// Very unbalanced lengths: a long operand against one of one to a few limbs,
// and against one of about half or a third of its length.
TEST(GcdAlgorithms, UnbalancedLengthsAgainstGmp) {
    Random random;
    for (const GcdCase& gcdCase : GcdCases) {
        SCOPED_TRACE(gcdCase.name);
        for (int round = 0; round < 40; ++round) {
            const size_t longer = gcdCase.longest / 2 + random.below(gcdCase.longest / 2);
            const size_t shorter = round % 2 == 0 ? 1 + random.below(3) : longer / (2 + random.below(2));
            const auto [a, b] = gcdOperands(random, Shape{longer, shorter});
            ASSERT_TRUE(gcdMatches(gcdCase.routine, random, a, b)) << random.trace();
        }
    }
}

// Pairs long enough that the half-gcd's matrices reach the transform product
// (entries of a quarter of the pair's length), of the kinds with the most
// steps or the largest quotients, balanced and a little unbalanced.
TEST(GcdAlgorithms, LongPairsAgainstGmp) {
    Random random;
    const size_t longest = 5 * static_cast<size_t>(quillon::Tuned::TransformThreshold);
    for (PairKind kind :
         {PairKind::Random, PairKind::CommonFactor, PairKind::Multiple, PairKind::Fibonacci, PairKind::HugeQuotient}) {
        SCOPED_TRACE(static_cast<int>(kind));
        for (size_t shorter : {longest, longest - 1 - static_cast<size_t>(random.below(longest / 8))}) {
            const auto [a, b] = gcdOperands(random, Shape{longest, shorter}, kind);
            EXPECT_TRUE(gcdMatches(quillon::greatestCommonDivisorLimbs, random, a, b)) << random.trace();
        }
    }
}

namespace {

// The half-gcd's promises on a pair of `count` limbs: when it reduces,
// (a; b) = M (alpha; beta) with det M = 1 and non-negative entries,
// alpha, beta >= B^s (s = count / 2 + 1), |alpha - beta| < B^s (no further
// step possible), and the returned length is that of the longer value; when
// it does not, nothing changed.
::testing::AssertionResult halfGcdKeepsItsPromises(const Limbs& first, const Limbs& second, intptr_t recursionFrom) {
    const intptr_t count = static_cast<intptr_t>(first.size());
    Limbs alpha = first, beta = second;
    quillon::ReductionMatrix matrix(count - count / 2 + 1);
    const intptr_t reduced = quillon::halfGcd(alpha.data(), beta.data(), count, matrix, recursionFrom);
    if (reduced == 0) {
        if (alpha != first || beta != second) return ::testing::AssertionFailure() << "changed without a step";
        return ::testing::AssertionSuccess();
    }
    Mpz a, b, x, y, m[2][2], sum, product, floor;
    limbsToMpz(a, first.data(), first.size());
    limbsToMpz(b, second.data(), second.size());
    limbsToMpz(x, alpha.data(), alpha.size());
    limbsToMpz(y, beta.data(), beta.size());
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            limbsToMpz(m[row][column], matrix.entry(row, column), static_cast<size_t>(matrix.size()));
    mpz_mul(sum, m[0][0], x);
    mpz_addmul(sum, m[0][1], y);
    if (mpz_cmp(sum, a) != 0) return ::testing::AssertionFailure() << "first row does not give a";
    mpz_mul(sum, m[1][0], x);
    mpz_addmul(sum, m[1][1], y);
    if (mpz_cmp(sum, b) != 0) return ::testing::AssertionFailure() << "second row does not give b";
    mpz_mul(sum, m[0][0], m[1][1]);
    mpz_mul(product, m[0][1], m[1][0]);
    mpz_sub(sum, sum, product);
    if (mpz_cmp_ui(sum.value, 1) != 0) return ::testing::AssertionFailure() << "determinant is not 1";
    mpz_setbit(floor, static_cast<mp_bitcnt_t>((count / 2 + 1) * LimbBits));
    if (mpz_cmp(x, floor) < 0 || mpz_cmp(y, floor) < 0) return ::testing::AssertionFailure() << "below the floor";
    mpz_sub(sum, x, y);
    mpz_abs(sum, sum);
    if (mpz_cmp(sum, floor) >= 0) return ::testing::AssertionFailure() << "stopped early";
    if (reduced != static_cast<intptr_t>(std::max(mpz_size(x), mpz_size(y))))
        return ::testing::AssertionFailure() << "wrong length " << reduced;
    return ::testing::AssertionSuccess();
}

}  // namespace

// The reduction with its recursion from 4 limbs and from the tuned
// threshold, on pairs of every kind and balance.
TEST(GcdAlgorithms, HalfGcdReduction) {
    Random random;
    const intptr_t recursionStarts[] = {4, 9, static_cast<intptr_t>(quillon::Tuned::HalfGcdRecursionThreshold)};
    for (intptr_t recursionFrom : recursionStarts) {
        SCOPED_TRACE(recursionFrom);
        const size_t longest = 3 * static_cast<size_t>(recursionFrom) + 60;
        EXPECT_TRUE(forRandomShapes(
            random, 150, Shape{1, 1}, Shape{longest, longest},
            [](Shape shape) { return shape.firstCount >= shape.secondCount; },
            [&](Shape shape) {
                if (random.below(2) == 0) shape.secondCount = shape.firstCount;
                auto [a, b] = gcdOperands(random, shape);
                const size_t count = std::max(a.size(), b.size());
                a.resize(count, 0);
                b.resize(count, 0);
                if (random.below(2) == 0) std::swap(a, b);
                return halfGcdKeepsItsPromises(a, b, recursionFrom);
            }));
    }
}
