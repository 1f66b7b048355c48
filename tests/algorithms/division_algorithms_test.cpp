// The division algorithms called one by one, against GMP's mpz_tdiv_qr:
// the long division, the recursive block division, the division through
// Newton reciprocals of the divisor's top limbs and the dispatch between
// them, each over shapes drawn around its own thresholds, with guard limbs
// around both results.
#include "algorithms/algorithm_harness.hpp"
#include "kernel/division.hpp"
#include "kernel/tuning.hpp"

using namespace qt;

namespace {

using DivisionRoutine = bool (*)(QuillonLimb*, const QuillonLimb*, intptr_t, const QuillonLimb*, intptr_t,
                                 QuillonLimb*);

constexpr size_t RecursionStart = quillon::Tuned::DivisionRecursionThreshold;

// Divides into guarded, zero-filled buffers of the documented sizes (the
// quotient dividend - divisor + 1 limbs, the remainder divisor limbs) and
// compares with GMP.
::testing::AssertionResult divisionMatches(DivisionRoutine divide, const Limbs& dividend, const Limbs& divisor) {
    GuardedLimbs quotient(dividend.size() - divisor.size() + 1);
    GuardedLimbs remainder(divisor.size());
    if (!divide(quotient.data(), dividend.data(), static_cast<intptr_t>(dividend.size()), divisor.data(),
                static_cast<intptr_t>(divisor.size()), remainder.data()))
        return ::testing::AssertionFailure() << "refused";
    if (!quotient.guardsIntact()) return quotient.guardsIntact() << " (quotient)";
    if (!remainder.guardsIntact()) return remainder.guardsIntact() << " (remainder)";
    Limbs expectedQuotient, expectedRemainder;
    referenceDivision(dividend, divisor, quotient.size(), remainder.size(), expectedQuotient, expectedRemainder);
    if (quotient.contents() != expectedQuotient) return ::testing::AssertionFailure() << "quotient differs";
    if (remainder.contents() != expectedRemainder) return ::testing::AssertionFailure() << "remainder differs";
    return ::testing::AssertionSuccess();
}

bool longDivision(QuillonLimb* q, const QuillonLimb* x, intptr_t xCount, const QuillonLimb* y, intptr_t yCount,
                  QuillonLimb* r) {
    return quillon::divideLimbs(q, x, xCount, y, yCount, r, 0);
}

// A routine with the divisor lengths that reach it.
struct DivisionCase {
    const char* name;
    DivisionRoutine routine;
    size_t shortestDivisor;
    size_t longestDivisor;
};

const DivisionCase DivisionCases[] = {
    {"long division", longDivision, 2, 3 * RecursionStart},
    {"recursive", quillon::divideLimbsRecursively, RecursionStart, 8 * RecursionStart},
    {"dispatch", quillon::divideLimbsBlockwise, 1, 8 * RecursionStart},
    {"Newton reciprocal", quillon::divideLimbsByNewtonReciprocal, 1, 8 * RecursionStart},
};

}  // namespace

// Shapes (dividend x divisor limbs) with quotients from one limb to a few
// times the divisor's length, divisors normalised or not, dividends that are
// multiples of the divisor plus or minus one, or whose top limbs repeat the
// divisor's.
TEST(DivisionAlgorithms, RandomShapesAgainstGmp) {
    Random random;
    for (const DivisionCase& division : DivisionCases) {
        SCOPED_TRACE(division.name);
        const Shape shortest{division.shortestDivisor, division.shortestDivisor};
        const Shape longest{4 * division.longestDivisor, division.longestDivisor};
        EXPECT_TRUE(forRandomShapes(
            random, 60, shortest, longest, [](Shape shape) { return shape.firstCount >= shape.secondCount; },
            [&](Shape shape) {
                const Limbs divisor = randomDivisor(random, shape.secondCount);
                return divisionMatches(division.routine, randomDividend(random, shape.firstCount, divisor), divisor);
            }));
    }
}

// The recursive halving's edge: a dividend whose top half equals the
// divisor's top half, so that the estimate is all ones, at each level.
TEST(DivisionAlgorithms, TopHalvesEqualToTheDivisors) {
    for (size_t count : {RecursionStart, 2 * RecursionStart, 4 * RecursionStart + 6}) {
        Limbs divisor(count, AllOnes);
        divisor[0] = 5;
        Limbs dividend(2 * count, 0);
        for (size_t i = 0; i < count; ++i) dividend[count + i] = divisor[i];
        dividend[2 * count - 1] = AllOnes - 1;
        for (const DivisionCase& division : DivisionCases)
            EXPECT_TRUE(divisionMatches(division.routine, dividend, divisor)) << division.name << ", " << count;
    }
}

// One division long enough for the dispatch to take the Newton reciprocal.
TEST(DivisionAlgorithms, DispatchAtTheNewtonThreshold) {
    Random random;
    const size_t count = quillon::Tuned::NewtonDivisionThreshold;
    const Limbs divisor = randomDivisor(random, count);
    EXPECT_TRUE(divisionMatches(quillon::divideLimbsBlockwise, randomDividend(random, 2 * count, divisor), divisor))
        << random.trace();
}

namespace {

// Divisors whose shape sits at the edge of some quotient estimate: all ones
// (B^n - 1), a lone top bit (B^(n-1) times a power of two), 2^k - 1 with k
// cutting inside the top limb, and a top limb of one over zeros.
Limbs specialDivisor(int shape, size_t count) {
    Limbs divisor(count, 0);
    switch (shape) {
    case 0: std::fill(divisor.begin(), divisor.end(), AllOnes); break;
    case 1: divisor.back() = TopBit; break;
    case 2:
        std::fill(divisor.begin(), divisor.end(), AllOnes);
        divisor.back() = AllOnes >> 7;
        break;
    default: divisor.back() = 1; break;
    }
    return divisor;
}

}  // namespace

// Each special divisor against dividends of all ones, of a lone top bit,
// random ones and those of the harness, for every routine over its whole
// range of divisor lengths.
TEST(DivisionAlgorithms, SpecialDivisors) {
    Random random;
    for (const DivisionCase& division : DivisionCases) {
        for (int shape = 0; shape < 4; ++shape) {
            for (size_t count : {division.shortestDivisor, division.shortestDivisor + 1, division.longestDivisor / 2 + 3,
                                 division.longestDivisor}) {
                if (count < 2 && shape != 1) continue;
                const Limbs divisor = specialDivisor(shape, count);
                for (size_t extra : {size_t{0}, size_t{1}, count - 1, count + 5, 3 * count}) {
                    const size_t dividendCount = count + extra;
                    Limbs ones(dividendCount, AllOnes);
                    Limbs topBit(dividendCount, 0);
                    topBit.back() = TopBit;
                    for (const Limbs& dividend : {ones, topBit, randomDividend(random, dividendCount, divisor)})
                        EXPECT_TRUE(divisionMatches(division.routine, dividend, divisor))
                            << division.name << ", shape " << shape << ", " << dividendCount << " / " << count << ", "
                            << random.trace();
                }
            }
        }
    }
}

// Every short shape (divisors of two to eight limbs, where the rows beside
// the 3/2 step are shorter than a round of four or just reach one, and
// dividends up to twice as long): the special divisors and random ones
// against dividends of all ones, of a lone top bit and random ones.
TEST(DivisionAlgorithms, ShortDivisionsOfEveryShape) {
    Random random;
    for (const DivisionCase& division : DivisionCases) {
        if (division.shortestDivisor > 2) continue;
        SCOPED_TRACE(division.name);
        for (size_t count = 2; count <= 8; ++count)
            for (int shape = 0; shape < 5; ++shape) {
                const Limbs divisor = shape < 4 ? specialDivisor(shape, count) : randomDivisor(random, count);
                for (size_t dividendCount = count; dividendCount <= 2 * count; ++dividendCount) {
                    Limbs ones(dividendCount, AllOnes);
                    Limbs topBit(dividendCount, 0);
                    topBit.back() = TopBit;
                    for (const Limbs& dividend : {ones, topBit, randomDividend(random, dividendCount, divisor)})
                        ASSERT_TRUE(divisionMatches(division.routine, dividend, divisor))
                            << "shape " << shape << ", " << dividendCount << " / " << count << ", " << random.trace();
                }
            }
    }
}

namespace {

// divisor * factor + offset (offset -1, 0 or divisor - 1), in as many limbs
// as it takes.
Limbs multiplePlus(const Limbs& divisor, const Limbs& factor, int offset) {
    Mpz y, q, x;
    limbsToMpz(y, divisor.data(), divisor.size());
    limbsToMpz(q, factor.data(), factor.size());
    mpz_mul(x, y, q);
    if (offset < 0) mpz_sub_ui(x, x, 1);
    if (offset > 0) {
        mpz_add(x, x, y);
        mpz_sub_ui(x, x, 1);
    }
    return mpzToLimbs(x, (mpz_sizeinbase(x, 2) + LimbBits - 1) / LimbBits);
}

}  // namespace

// Exact multiples of the divisor (remainder zero) and their neighbours just
// below and the largest remainder, for quotients of one limb to three times
// the divisor's length and every special divisor, for each routine over its
// whole range of divisor lengths.
TEST(DivisionAlgorithms, ExactMultiplesAndTheirNeighbours) {
    Random random;
    for (const DivisionCase& division : DivisionCases) {
        SCOPED_TRACE(division.name);
        for (size_t count : {division.shortestDivisor + 1, division.longestDivisor / 2 + 3, division.longestDivisor})
            for (int shape = 0; shape < 5; ++shape) {
                const Limbs divisor = shape < 4 ? specialDivisor(shape, count) : randomDivisor(random, count);
                for (size_t factorCount : {size_t{1}, count / 2 + 1, 3 * count}) {
                    Limbs factor = random.limbs(factorCount);
                    if (factor.back() == 0) factor.back() = 1;
                    for (int offset : {-1, 0, 1}) {
                        const Limbs dividend = multiplePlus(divisor, factor, offset);
                        if (dividend.size() < count) continue;
                        ASSERT_TRUE(divisionMatches(division.routine, dividend, divisor))
                            << "shape " << shape << ", " << dividend.size() << " / " << count << ", offset "
                            << offset << ", " << random.trace();
                    }
                }
            }
    }
}

// The division through Newton reciprocals at lengths where every window's
// products are just short of Tuned::DivisionTransformThreshold (Mulders'
// short products), where they take the transform with the reciprocal and
// the divisor transformed once (windows of the threshold's length and
// longer), and up to twice the dispatch threshold, called directly and
// through the dispatch: random and special divisors, random dividends and
// exact multiples, quotients as long as the divisor and longer (the longest
// divisor with a random one only).
TEST(DivisionAlgorithms, NewtonDivisionWithTransformedWindows) {
    Random random;
    const size_t windows = quillon::Tuned::NewtonDivisionWindows;
    const size_t transformed = quillon::Tuned::DivisionTransformThreshold;
    const size_t shortFrom = windows * (transformed - 8);
    const size_t transformFrom = windows * transformed + 8;
    const size_t dispatchFrom = quillon::Tuned::NewtonDivisionThreshold;
    for (size_t count : {shortFrom, transformFrom, dispatchFrom, 2 * dispatchFrom + 5}) {
        const std::vector<int> shapes = count > dispatchFrom ? std::vector<int>{4} : std::vector<int>{0, 3, 4};
        for (int shape : shapes) {
            const Limbs divisor = shape < 4 ? specialDivisor(shape, count) : randomDivisor(random, count);
            const size_t quotientCount = count + random.below(count);
            const Limbs dividends[] = {randomDividend(random, count + quotientCount, divisor),
                                       multiplePlus(divisor, random.limbs(quotientCount), 0)};
            for (const Limbs& dividend : dividends) {
                if (dividend.size() < count) continue;
                EXPECT_TRUE(divisionMatches(quillon::divideLimbsByNewtonReciprocal, dividend, divisor))
                    << "shape " << shape << ", " << dividend.size() << " / " << count << ", " << random.trace();
                EXPECT_TRUE(divisionMatches(quillon::divideLimbsBlockwise, dividend, divisor))
                    << "shape " << shape << ", " << dividend.size() << " / " << count << ", " << random.trace();
            }
        }
    }
}

// The unrolled long division of divisors of two to four limbs (and five, the
// first the general loop takes), over the edges of its 3/2 step: divisor top
// limbs 100..0, 0111..1 and all ones over random low limbs; dividends that
// are a multiple of the divisor (remainder zero), one below it, the largest
// remainder above it, with quotient limbs of all ones; and dividends whose
// top limbs are the divisor minus one, so that from three limbs a window's
// top two limbs equal the divisor's (the 3/2 step's excluded case).
TEST(DivisionAlgorithms, UnrolledShortDivisorsAtTheirEdges) {
    Random random;
    const QuillonLimb topLimbs[] = {TopBit, AllOnes >> 1, AllOnes};
    for (size_t count = 2; count <= 5; ++count)
        for (QuillonLimb topLimb : topLimbs) {
            Limbs divisor = random.limbs(count);
            divisor.back() = topLimb;
            divisor.front() |= 1;
            for (size_t factorCount : {size_t{1}, count, 2 * count + 1}) {
                const Limbs ones(factorCount, AllOnes);
                const Limbs factors[] = {ones, random.limbs(factorCount)};
                for (const Limbs& factor : factors)
                    for (int offset : {-1, 0, 1}) {
                        const Limbs dividend = multiplePlus(divisor, factor, offset);
                        EXPECT_TRUE(divisionMatches(longDivision, dividend, divisor))
                            << dividend.size() << " / " << count << ", top " << topLimb << ", offset " << offset
                            << ", " << random.trace();
                    }
                Limbs belowDivisor = random.limbs(factorCount);
                belowDivisor.insert(belowDivisor.end(), divisor.begin(), divisor.end());
                --belowDivisor[factorCount];
                EXPECT_TRUE(divisionMatches(longDivision, belowDivisor, divisor))
                    << "divisor - 1 on top, " << belowDivisor.size() << " / " << count << ", " << random.trace();
            }
        }
}

// Windows whose top three limbs are an exact multiple of the divisor's top
// two, over random low limbs: the 3/2 step's estimate is then often one too
// small with a remainder equal to the divisor's top two limbs, the edge of
// its rare correction. Normalised divisors of two to five limbs (top limb
// 100..0, all ones or random) times one-limb factors (all ones, random,
// small), each divided as one window of divisor + 1 limbs.
TEST(DivisionAlgorithms, ThreeByTwoStepsWithExactTopRemainders) {
    Random random;
    for (size_t count = 2; count <= 5; ++count)
        for (int trial = 0; trial < 300; ++trial) {
            Limbs divisor = random.limbs(count);
            const QuillonLimb tops[] = {TopBit, AllOnes, TopBit | random.limb()};
            divisor.back() = tops[trial % 3];
            const QuillonLimb factors[] = {AllOnes, random.limb(), QuillonLimb(random.below(1000) + 1)};
            const Limbs topTwo(divisor.end() - 2, divisor.end());
            Limbs top = multiplePlus(topTwo, Limbs{factors[trial / 3 % 3]}, 0);
            top.resize(3, 0);
            Limbs dividend = random.limbs(count - 2);
            dividend.insert(dividend.end(), top.begin(), top.end());
            ASSERT_TRUE(divisionMatches(longDivision, dividend, divisor))
                << dividend.size() << " / " << count << ", trial " << trial << ", " << random.trace();
        }
}

namespace {

// divideShortLimbs into a guarded quotient buffer of stale limbs (it must
// write every quotient limb), the second time into the dividend's own
// array, the third time with the remainder into the dividend's array,
// against GMP.
::testing::AssertionResult shortDivisionMatches(const Limbs& dividend, const Limbs& divisor) {
    const size_t quotientCount = dividend.size() - divisor.size() + 1;
    Limbs expectedQuotient, expectedRemainder;
    referenceDivision(dividend, divisor, quotientCount, divisor.size(), expectedQuotient, expectedRemainder);
    GuardedLimbs quotient(quotientCount, AllOnes - 2);
    GuardedLimbs remainder(divisor.size(), AllOnes - 2);
    quillon::divideShortLimbs(quotient.data(), dividend.data(), static_cast<intptr_t>(dividend.size()),
                              divisor.data(), static_cast<intptr_t>(divisor.size()), remainder.data());
    if (!quotient.guardsIntact()) return quotient.guardsIntact() << " (quotient)";
    if (!remainder.guardsIntact()) return remainder.guardsIntact() << " (remainder)";
    if (quotient.contents() != expectedQuotient) return ::testing::AssertionFailure() << "quotient differs";
    if (remainder.contents() != expectedRemainder) return ::testing::AssertionFailure() << "remainder differs";
    Limbs inPlace = dividend;
    quillon::divideShortLimbs(inPlace.data(), inPlace.data(), static_cast<intptr_t>(inPlace.size()), divisor.data(),
                              static_cast<intptr_t>(divisor.size()), nullptr);
    if (Limbs(inPlace.begin(), inPlace.begin() + static_cast<std::ptrdiff_t>(quotientCount)) != expectedQuotient)
        return ::testing::AssertionFailure() << "quotient over the dividend differs";
    Limbs remainderInPlace = dividend;
    quillon::divideShortLimbs(quotient.data(), remainderInPlace.data(), static_cast<intptr_t>(remainderInPlace.size()),
                              divisor.data(), static_cast<intptr_t>(divisor.size()), remainderInPlace.data());
    if (quotient.contents() != expectedQuotient) return ::testing::AssertionFailure() << "quotient differs (third)";
    if (Limbs(remainderInPlace.begin(), remainderInPlace.begin() + static_cast<std::ptrdiff_t>(divisor.size())) !=
        expectedRemainder)
        return ::testing::AssertionFailure() << "remainder over the dividend differs";
    return ::testing::AssertionSuccess();
}

}  // namespace

// The short division on the stack over its whole domain: divisors of two to
// four limbs with top limbs 1, 0111..1, 100..0, all ones and random,
// dividends of every length up to ShortDivisionDividendLimbs: all ones, a
// lone top bit, the harness's (multiples and their neighbours, top limbs
// repeating the divisor's), exact multiples of all-ones factors, and the
// divisor in the top limbs over zeros and one less (a first window equal
// to the divisor and one below it, whose quotient limb is 1 and 0).
TEST(DivisionAlgorithms, ShortDivisionsOnTheStack) {
    Random random;
    const QuillonLimb topLimbs[] = {1, AllOnes >> 1, TopBit, AllOnes, 0};
    for (size_t count = 2; count <= 4; ++count)
        for (QuillonLimb topLimb : topLimbs) {
            Limbs divisor = random.limbs(count);
            divisor.back() = topLimb != 0 ? topLimb : random.limb() | 1;
            for (size_t dividendCount = count; dividendCount <= quillon::ShortDivisionDividendLimbs; ++dividendCount) {
                Limbs ones(dividendCount, AllOnes);
                Limbs topBit(dividendCount, 0);
                topBit.back() = TopBit;
                Limbs multiple = multiplePlus(divisor, Limbs(dividendCount - count, AllOnes), 0);
                if (multiple.size() < count || multiple.size() > quillon::ShortDivisionDividendLimbs)
                    multiple = divisor;
                Limbs divisorOnTop(dividendCount - count, 0);
                divisorOnTop.insert(divisorOnTop.end(), divisor.begin(), divisor.end());
                Limbs belowDivisorOnTop = divisorOnTop;
                for (QuillonLimb& limb : belowDivisorOnTop)
                    if (limb-- != 0) break;
                for (const Limbs& dividend : {ones, topBit, randomDividend(random, dividendCount, divisor), multiple,
                                              divisorOnTop, belowDivisorOnTop})
                    ASSERT_TRUE(shortDivisionMatches(dividend, divisor))
                        << dividend.size() << " / " << count << ", top " << topLimb << ", " << random.trace();
            }
        }
}
