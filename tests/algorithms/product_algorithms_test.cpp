// The kernel's product routines called directly, over their whole domain:
// the documented product and the tuned one, balanced, unbalanced and squares.
#include <functional>
#include <limits>
#include <vector>

#include "algorithms/algorithm_harness.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/product_methods.hpp"
#include "kernel/toom_steps.hpp"
#include "kernel/transform_product.hpp"

using namespace qt;

namespace {

using ProductRoutine = std::function<void(QuillonLimb*, const QuillonLimb*, intptr_t, const QuillonLimb*, intptr_t)>;

::testing::AssertionResult productMatches(ProductRoutine routine, const Limbs& first, const Limbs& second) {
    GuardedLimbs product(first.size() + second.size());
    routine(product.data(), first.data(), static_cast<intptr_t>(first.size()), second.data(),
            static_cast<intptr_t>(second.size()));
    if (!product.guardsIntact()) return product.guardsIntact();
    if (product.contents() != referenceProduct(first, second, product.size()))
        return ::testing::AssertionFailure() << "product differs";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult squareMatches(ProductRoutine routine, const Limbs& operand) {
    GuardedLimbs product(2 * operand.size());
    routine(product.data(), operand.data(), static_cast<intptr_t>(operand.size()), operand.data(),
            static_cast<intptr_t>(operand.size()));
    if (!product.guardsIntact()) return product.guardsIntact();
    if (product.contents() != referenceProduct(operand, operand, product.size()))
        return ::testing::AssertionFailure() << "square differs";
    return ::testing::AssertionSuccess();
}

struct ProductCase {
    const char* name;
    ProductRoutine routine;
};

const ProductCase ProductCases[] = {
    {"documented", quillon::multiplyLimbs},
    {"tuned", quillon::multiplyLimbsTuned},
};

bool anyShape(Shape) { return true; }

// Each algorithm called directly for one level, its sub-products chosen by
// the tuned or the documented thresholds, with the shapes it takes.
template <void (*Algorithm)(quillon::Limb*, const quillon::Limb*, quillon::Word, const quillon::Limb*,
                            quillon::Word, const quillon::ProductMethods&),
          const quillon::ProductMethods& Methods>
void oneLevel(QuillonLimb* product, const QuillonLimb* first, intptr_t firstCount, const QuillonLimb* second,
              intptr_t secondCount) {
    Algorithm(product, first, firstCount, second, secondCount, Methods);
}

bool karatsubaShape(Shape shape) { return shape.firstCount >= 2 || shape.secondCount >= 2; }

bool toom3Shape(Shape shape) {
    return quillon::toom3Takes(static_cast<intptr_t>(shape.firstCount), static_cast<intptr_t>(shape.secondCount));
}

bool toom4Shape(Shape shape) {
    return quillon::toom4Takes(static_cast<intptr_t>(shape.firstCount), static_cast<intptr_t>(shape.secondCount));
}

bool toom6Shape(Shape shape) {
    return quillon::toom6Takes(static_cast<intptr_t>(shape.firstCount), static_cast<intptr_t>(shape.secondCount));
}

bool toom8Shape(Shape shape) {
    return quillon::toom8Takes(static_cast<intptr_t>(shape.firstCount), static_cast<intptr_t>(shape.secondCount));
}

bool toom62Shape(Shape shape) {
    return quillon::toom62Takes(static_cast<intptr_t>(shape.firstCount), static_cast<intptr_t>(shape.secondCount));
}

bool transformShape(Shape shape) {
    return quillon::transformTakes(static_cast<intptr_t>(shape.firstCount),
                                   static_cast<intptr_t>(shape.secondCount));
}

struct AlgorithmCase {
    const char* name;
    ProductRoutine routine;
    bool (*takes)(Shape);
};

const AlgorithmCase AlgorithmCases[] = {
    {"schoolbook", quillon::schoolbookProduct, anyShape},
    {"Karatsuba, tuned sub-products", oneLevel<quillon::karatsubaProduct, quillon::TunedMethods>, karatsubaShape},
    {"Karatsuba, documented sub-products", oneLevel<quillon::karatsubaProduct, quillon::DocumentedMethods>,
     karatsubaShape},
    {"Toom-3, tuned sub-products", oneLevel<quillon::toom3Product, quillon::TunedMethods>, toom3Shape},
    {"Toom-3, documented sub-products", oneLevel<quillon::toom3Product, quillon::DocumentedMethods>, toom3Shape},
    {"Toom-4, tuned sub-products", oneLevel<quillon::toom4Product, quillon::TunedMethods>, toom4Shape},
    {"Toom-4, documented sub-products", oneLevel<quillon::toom4Product, quillon::DocumentedMethods>, toom4Shape},
    {"Toom-6, tuned sub-products", oneLevel<quillon::toom6Product, quillon::TunedMethods>, toom6Shape},
    {"Toom-6, documented sub-products", oneLevel<quillon::toom6Product, quillon::DocumentedMethods>, toom6Shape},
    {"Toom-8, tuned sub-products", oneLevel<quillon::toom8Product, quillon::TunedMethods>, toom8Shape},
    {"Toom-8, documented sub-products", oneLevel<quillon::toom8Product, quillon::DocumentedMethods>, toom8Shape},
    {"Toom-6/2, tuned sub-products", oneLevel<quillon::toom62Product, quillon::TunedMethods>, toom62Shape},
    {"Toom-6/2, documented sub-products", oneLevel<quillon::toom62Product, quillon::DocumentedMethods>,
     toom62Shape},
    {"transform", quillon::transformProduct, transformShape},
};

}  // namespace

// Every shape the algorithm takes among small counts (where the top parts
// are shortest and the evaluations' carries matter most), then random
// shapes, balanced and at the edge of its domain, and squares.
TEST(ProductAlgorithms, EachAlgorithmOverItsDomain) {
    Random random;
    for (const AlgorithmCase& algorithm : AlgorithmCases) {
        SCOPED_TRACE(algorithm.name);
        for (size_t firstCount = 1; firstCount <= 40; ++firstCount)
            for (size_t secondCount = 1; secondCount <= firstCount; ++secondCount) {
                if (!algorithm.takes({firstCount, secondCount})) continue;
                ASSERT_TRUE(productMatches(algorithm.routine, random.limbs(firstCount), random.limbs(secondCount)))
                    << firstCount << " x " << secondCount << ", " << random.trace();
                ASSERT_TRUE(productMatches(algorithm.routine, random.limbs(secondCount), random.limbs(firstCount)))
                    << secondCount << " x " << firstCount << ", " << random.trace();
            }
        EXPECT_TRUE(forRandomShapes(random, 40, {1, 1}, {3000, 3000}, algorithm.takes, [&](Shape shape) {
            return productMatches(algorithm.routine, random.limbs(shape.firstCount), random.limbs(shape.secondCount));
        }));
        EXPECT_TRUE(forRandomShapes(random, 20, {1, 1}, {3000, 3000}, algorithm.takes, [&](Shape shape) {
            size_t shorter = shape.secondCount;  // down to the edge of the domain, where the top part is shortest
            while (shorter > 1 && algorithm.takes({shape.firstCount, shorter - 1})) --shorter;
            return productMatches(algorithm.routine, random.limbs(shape.firstCount), random.limbs(shorter));
        }));
        auto takesSquare = [&](Shape shape) { return algorithm.takes({shape.firstCount, shape.firstCount}); };
        if (!takesSquare({2000, 1})) continue;  // a split for unbalanced shapes only
        EXPECT_TRUE(forRandomShapes(random, 20, {1, 1}, {3000, 1}, takesSquare, [&](Shape shape) {
            return squareMatches(algorithm.routine, random.limbs(shape.firstCount));
        }));
    }
}

// Every shape of at most eight limbs a side, where the products of the
// shortest operands take code made for their counts: all-ones limbs (every
// column's carries at their largest), limbs of only the top bit, a top bit
// above zeros, and random operands, in both orders and as squares.
TEST(ProductAlgorithms, ShortProductsOfEveryShape) {
    Random random;
    const QuillonLimb topBit = static_cast<QuillonLimb>(1) << (sizeof(QuillonLimb) * 8 - 1);
    auto patterns = [&](size_t count) {
        Limbs topAboveZeros(count, 0);
        topAboveZeros.back() = topBit;
        return std::vector<Limbs>{Limbs(count, static_cast<QuillonLimb>(~0ull)), Limbs(count, topBit), topAboveZeros,
                                  random.limbs(count), random.limbs(count), random.limbs(count)};
    };
    const ProductCase routines[] = {{"schoolbook", quillon::schoolbookProduct},
                                    {"documented", quillon::multiplyLimbs},
                                    {"tuned", quillon::multiplyLimbsTuned}};
    for (const ProductCase& routine : routines) {
        SCOPED_TRACE(routine.name);
        for (size_t firstCount = 1; firstCount <= 8; ++firstCount)
            for (size_t secondCount = 1; secondCount <= 8; ++secondCount) {
                const std::vector<Limbs> firsts = patterns(firstCount);
                const std::vector<Limbs> seconds = patterns(secondCount);
                for (const Limbs& first : firsts)
                    for (const Limbs& second : seconds)
                        ASSERT_TRUE(productMatches(routine.routine, first, second))
                            << firstCount << " x " << secondCount << ", " << random.trace();
                for (const Limbs& operand : firsts)
                    ASSERT_TRUE(squareMatches(routine.routine, operand)) << firstCount << " limbs squared";
            }
    }
}

// An operand of no limbs (a caller may pass the significant count of a zero
// value) leaves the zero-filled product as it is, and reads no limb of it.
TEST(ProductAlgorithms, OperandOfNoLimbsGivesZero) {
    Random random;
    const ProductCase routines[] = {{"schoolbook", quillon::schoolbookProduct},
                                    {"documented", quillon::multiplyLimbs},
                                    {"tuned", quillon::multiplyLimbsTuned}};
    for (const ProductCase& routine : routines)
        for (size_t count : {1, 4, 8, 100, 5000}) {
            const Limbs operand = random.limbs(count);
            ASSERT_TRUE(productMatches(routine.routine, operand, Limbs{})) << routine.name << ", " << count << " x 0";
            ASSERT_TRUE(productMatches(routine.routine, Limbs{}, operand)) << routine.name << ", 0 x " << count;
        }
}

// The schoolbook square over every count up to past the unrolled rows'
// blocks several times over (each row of the cross products is one limb
// shorter than the last, so every remainder of the blocks is reached),
// then random counts; the carry-heavy patterns test the doubling pass.
TEST(ProductAlgorithms, SchoolbookSquareOverItsDomain) {
    Random random;
    auto square = [](QuillonLimb* product, const QuillonLimb* first, intptr_t firstCount, const QuillonLimb*,
                     intptr_t) { quillon::schoolbookSquare(product, first, firstCount); };
    for (size_t count = 1; count <= 80; ++count)
        for (int trial = 0; trial < 4; ++trial)
            ASSERT_TRUE(squareMatches(square, random.limbs(count))) << count << " limbs, " << random.trace();
    EXPECT_TRUE(forRandomShapes(random, 40, {1, 1}, {1500, 1}, anyShape, [&](Shape shape) {
        return squareMatches(square, random.limbs(shape.firstCount));
    }));
}

// The transform's lengths (the sums of its pieces): products whose
// coefficients just fill a length and just overflow it into the next, as the
// operands grow by one limb, and all-ones products of a third of the length;
// then a few long products (up to the longest the
// 32-bit primes take in full fields) and squares, the longest with its first
// piece cut in two, and one square long enough for the wider root tables of
// the longest transforms.
TEST(ProductAlgorithms, TransformAtItsLengthSteps) {
    Random random;
    size_t tested = 0;
    intptr_t previousLength = quillon::transformLength(1, 1);
    for (intptr_t count = 2; count < 6000 && tested < 24; ++count) {
        const intptr_t length = quillon::transformLength(count, count);
        if (length == previousLength) continue;
        previousLength = length;
        ++tested;
        SCOPED_TRACE(::testing::Message() << count << " limbs, " << length << " points, " << random.trace());
        ASSERT_TRUE(productMatches(quillon::transformProduct, random.limbs(count - 1), random.limbs(count - 1)));
        ASSERT_TRUE(productMatches(quillon::transformProduct, random.limbs(count), random.limbs(count - 1)));
        ASSERT_TRUE(squareMatches(quillon::transformProduct, random.limbs(count)));
        // All-ones limbs, unbalanced: every coefficient near its bound, the
        // fields as wide as the shorter operand allows.
        const Limbs ones(static_cast<size_t>(count), static_cast<QuillonLimb>(~0ull));
        ASSERT_TRUE(productMatches(quillon::transformProduct, ones, Limbs(ones.begin(), ones.begin() + count / 3 + 1)));
    }
    EXPECT_EQ(tested, 24u);
    for (size_t count : {40000, 150000}) {
        SCOPED_TRACE(::testing::Message() << count << " limbs, " << random.trace());
        EXPECT_TRUE(productMatches(quillon::transformProduct, random.limbs(count), random.limbs(count)));
        EXPECT_TRUE(productMatches(quillon::transformProduct, random.limbs(3 * count), random.limbs(count / 7)));
        EXPECT_TRUE(squareMatches(quillon::transformProduct, Limbs(count, static_cast<QuillonLimb>(~0ull))));
    }
    const size_t longest = 700000;
    EXPECT_TRUE(productMatches(quillon::transformProduct, random.limbs(longest), random.limbs(longest - 1)))
        << random.trace();
    EXPECT_TRUE(squareMatches(quillon::transformProduct, Limbs(longest, static_cast<QuillonLimb>(~0ull))));
    EXPECT_TRUE(squareMatches(quillon::transformProduct, random.limbs(2700000))) << random.trace();
}

// Products whose top coefficients the transform finds directly: at each
// transform length the first count with one direct coefficient and the last
// with the most, balanced and at 1:3, random and all ones (each direct
// coefficient's sum of field products at its bound), and squares.
TEST(ProductAlgorithms, TransformWithDirectTopCoefficients) {
    Random random;
    auto direct = [](size_t first, size_t second) {
        return static_cast<size_t>(
            quillon::transformDirectCoefficients(static_cast<intptr_t>(first), static_cast<intptr_t>(second)));
    };
    std::vector<size_t> counts;
    for (size_t count = 2; count < 20000; ++count) {
        if (direct(count, count) == 0) continue;
        if (direct(count - 1, count - 1) == 0) counts.push_back(count);
        if (direct(count + 1, count + 1) == 0 || direct(count + 1, count + 1) < direct(count, count))
            counts.push_back(count);
    }
    EXPECT_GE(counts.size(), 10u);
    for (size_t count : counts) {
        SCOPED_TRACE(::testing::Message() << count << " limbs, " << direct(count, count) << " direct, "
                                          << random.trace());
        const Limbs ones(count, static_cast<QuillonLimb>(~0ull));
        ASSERT_TRUE(productMatches(quillon::transformProduct, ones, Limbs(count - 1, static_cast<QuillonLimb>(~0ull))));
        ASSERT_TRUE(squareMatches(quillon::transformProduct, ones));
        ASSERT_TRUE(productMatches(quillon::transformProduct, random.limbs(count), random.limbs(count)));
        const size_t third = count / 3 + 1;
        if (direct(count, third) == 0) continue;
        ASSERT_TRUE(productMatches(quillon::transformProduct, random.limbs(third), random.limbs(count)));
        ASSERT_TRUE(productMatches(quillon::transformProduct, ones, Limbs(third, static_cast<QuillonLimb>(~0ull))));
    }
}

// Unbalanced products that the transform cuts into chunks of the longer
// operand: shorter operands from one limb to past the transform threshold,
// longer ones of two to a few hundred chunks whose last chunk is one limb,
// one limb short of a full chunk and full, in both orders, and all-ones
// operands (every chunk product's coefficients near their bound, the carry
// of each chunk's addition running far up).
TEST(ProductAlgorithms, TransformInChunks) {
    Random random;
    size_t chunked = 0;
    for (size_t shorter : {1, 2, 7, 40, 300, 1000, 2500}) {
        for (size_t chunks : {2, 3, 17, 300}) {
            const size_t chunk = static_cast<size_t>(quillon::transformChunkLimbs(
                static_cast<intptr_t>(shorter), static_cast<intptr_t>(chunks * 200 * shorter)));
            if (chunk == 0 || chunks * chunk > 3000000) continue;
            ++chunked;
            for (size_t longer : {(chunks - 1) * chunk + 1, chunks * chunk - 1, chunks * chunk}) {
                if (quillon::transformChunkLimbs(static_cast<intptr_t>(shorter), static_cast<intptr_t>(longer)) !=
                    static_cast<intptr_t>(chunk))
                    continue;
                SCOPED_TRACE(::testing::Message() << shorter << " x " << longer << ", chunks of " << chunk << ", "
                                                  << random.trace());
                const Limbs small = random.limbs(shorter), large = random.limbs(longer);
                ASSERT_TRUE(productMatches(quillon::transformProduct, small, large));
                ASSERT_TRUE(productMatches(quillon::transformProduct, large, small));
            }
            const Limbs ones(chunks * chunk, static_cast<QuillonLimb>(~0ull));
            ASSERT_TRUE(productMatches(quillon::transformProduct, ones, Limbs(shorter, static_cast<QuillonLimb>(~0ull))))
                << shorter << " x " << ones.size() << " all ones";
        }
    }
    EXPECT_GE(chunked, 20u);
}

// The pieces of an unbalanced product with every piece method forced: the
// tuned methods with the Toom-6/2 pieces from any length, and without them,
// over shapes of two to twenty times the shorter operand (long pieces,
// pieces of one length and the short top piece left after them).
TEST(ProductAlgorithms, UnbalancedPiecesOfEitherLength) {
    Random random;
    struct PieceCase {
        const char* name;
        quillon::Word toom62Threshold;
    };
    for (const PieceCase& pieces : {PieceCase{"Toom-6/2 pieces", 1}, PieceCase{"pieces of one length", std::numeric_limits<quillon::Word>::max()}}) {
        SCOPED_TRACE(pieces.name);
        quillon::ProductMethods methods = quillon::TunedMethods;
        methods.toom62Threshold = pieces.toom62Threshold;
        auto product = [&methods](QuillonLimb* result, const QuillonLimb* first, intptr_t firstCount,
                                  const QuillonLimb* second, intptr_t secondCount) {
            quillon::productOf(result, first, firstCount, second, secondCount, methods);
        };
        EXPECT_TRUE(forRandomShapes(random, 40, {2, 1}, {20, 600}, anyShape, [&](Shape shape) {
            const size_t longer = shape.firstCount * shape.secondCount + random.below(shape.secondCount);
            return productMatches(product, random.limbs(longer), random.limbs(shape.secondCount));
        }));
    }
}

TEST(ProductAlgorithms, RandomShapesUpToThreeThousandLimbs) {
    Random random;
    for (const ProductCase& productCase : ProductCases) {
        SCOPED_TRACE(productCase.name);
        EXPECT_TRUE(forRandomShapes(random, 60, {1, 1}, {3000, 3000}, anyShape, [&](Shape shape) {
            return productMatches(productCase.routine, random.limbs(shape.firstCount),
                                  random.limbs(shape.secondCount));
        }));
        EXPECT_TRUE(forRandomShapes(random, 30, {1, 1}, {2500, 1}, anyShape, [&](Shape shape) {
            return squareMatches(productCase.routine, random.limbs(shape.firstCount));
        }));
    }
}

// The Toom splits' exact divisions by small odd numbers, modulo the array's
// length as the splits use them: a multiple q d formed by GMP and cut to
// `count` limbs comes back as q cut alike (so a negative multiple, read in
// two's complement, divides as well), for every count up to past a few
// hundred limbs and the carry-heavy patterns of q; the divisors of the
// fixed-divisor form and those of Hensel's division in the general one.
TEST(ProductAlgorithms, ExactDivisionBySmallOddNumbers) {
    Random random;
    auto dividesBack = [&](auto divide, QuillonLimb divisor, size_t count) -> ::testing::AssertionResult {
        const Limbs quotient = random.limbs(count);
        Limbs multiple = referenceProduct(quotient, Limbs{divisor}, count);
        divide(multiple.data(), static_cast<intptr_t>(count));
        if (multiple != quotient)
            return ::testing::AssertionFailure() << count << " limbs by " << divisor << ", " << random.trace();
        return ::testing::AssertionSuccess();
    };
    auto byThree = [](QuillonLimb* array, intptr_t count) { quillon::divideExactly<3>(array, count); };
    auto byFive = [](QuillonLimb* array, intptr_t count) { quillon::divideExactly<5>(array, count); };
    for (size_t count = 1; count <= 300; count += count < 40 ? 1 : 37)
        for (int trial = 0; trial < 4; ++trial) {
            ASSERT_TRUE(dividesBack(byThree, 3, count));
            ASSERT_TRUE(dividesBack(byFive, 5, count));
            for (QuillonLimb divisor : {3, 5, 7, 9, 15, 63, 255, 1023, 4095}) {
                auto byOdd = [divisor](QuillonLimb* array, intptr_t count) {
                    quillon::divideExactlyByOdd(array, count, divisor);
                };
                ASSERT_TRUE(dividesBack(byOdd, divisor, count));
            }
        }
}

// The divided differences of Toom-6 and Toom-8, kept scaled so that each
// step is (first - second) / 2^bits, the difference a multiple of 2^bits,
// positive or negative (two's complement), for the shifts they take, into a
// separate array and in place over first; then the Newton coefficients
// divided exactly by their products (4 - 1)(4^2 - 1) ... (4^j - 1), all of
// one interpolation at once (up to seven arrays, each its own divisor,
// those that fit a limb and the 32-bit limbs' rest), positive and negative.
namespace {

Limbs negated(Limbs value) {
    QuillonLimb borrow = 0;
    for (QuillonLimb& limb : value) {
        const QuillonLimb result = static_cast<QuillonLimb>(0 - limb - borrow);
        borrow = (limb != 0 || borrow != 0) ? 1 : 0;
        limb = result;
    }
    return value;
}

Limbs sum(const Limbs& first, const Limbs& second) {
    Limbs result(first.size());
    QuillonLimb carry = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const QuillonLimb partial = static_cast<QuillonLimb>(first[i] + carry);
        result[i] = static_cast<QuillonLimb>(partial + second[i]);
        carry = (partial < carry || result[i] < partial) ? 1 : 0;
    }
    return result;
}

// A random multiple of `factor` cut to `count` limbs, its top limb clear
// before it is negated (the top bits hold the sign), with its quotient.
struct Multiple {
    Limbs quotient;
    Limbs value;
};

Multiple signedMultiple(Random& random, size_t count, QuillonLimb factor, bool negative) {
    Limbs quotient = random.limbs(count);
    quotient.back() = 0;
    Limbs value = referenceProduct(quotient, Limbs{factor}, count);
    if (negative) return {negated(quotient), negated(value)};
    return {quotient, value};
}

}  // namespace

TEST(ProductAlgorithms, ShiftedDifferencesOfTheInterpolation) {
    Random random;
    for (size_t count = 1; count <= 300; count += count < 48 ? 1 : 37)
        for (int bits : {0, 2, 4, 6, 8, 10})
            for (bool negative : {false, true}) {
                const Multiple multiple = signedMultiple(random, count, QuillonLimb{1} << bits, negative);
                const Limbs second = random.limbs(count);
                Limbs first = sum(second, multiple.value);
                Limbs separate(count);
                quillon::storeShiftedDifference(separate.data(), first.data(), second.data(),
                                                static_cast<intptr_t>(count), bits);
                quillon::storeShiftedDifference(first.data(), first.data(), second.data(),
                                                static_cast<intptr_t>(count), bits);
                ASSERT_EQ(separate, multiple.quotient) << count << " limbs, 2^" << bits << ", " << random.trace();
                ASSERT_EQ(first, multiple.quotient) << count << " limbs in place, " << random.trace();
            }
}

TEST(ProductAlgorithms, ExactDivisionOfSeveralArraysAtOnce) {
    Random random;
    std::vector<QuillonLimb> divisors;
    QuillonLimb product = 1;
    for (int j = 1; j <= 6; ++j) {
        const QuillonLimb odd = (QuillonLimb{1} << (2 * j)) - 1;
        if (product > std::numeric_limits<QuillonLimb>::max() / odd) break;
        product *= odd;
        divisors.push_back(product);
    }
    divisors.push_back(4095);
    for (size_t count = 1; count <= 300; count += count < 40 ? 1 : 37)
        for (int arrays = 1; arrays <= 7; ++arrays) {
            std::vector<Multiple> multiples;
            std::vector<QuillonLimb*> pointers;
            std::vector<QuillonLimb> chosen;
            for (int i = 0; i < arrays; ++i) {
                chosen.push_back(divisors[(i + count) % divisors.size()]);
                multiples.push_back(signedMultiple(random, count, chosen.back(), (i + count) % 3 == 0));
            }
            for (Multiple& multiple : multiples) pointers.push_back(multiple.value.data());
            quillon::divideEachExactly(pointers.data(), chosen.data(), arrays, static_cast<intptr_t>(count));
            for (int i = 0; i < arrays; ++i)
                ASSERT_EQ(multiples[i].value, multiples[i].quotient)
                    << count << " limbs, array " << i << " of " << arrays << " by " << chosen[i] << ", "
                    << random.trace();
        }
}

// The splits' one-pass shifted sums and differences, first +/- second
// 2^bits over `count` limbs with what belongs above the top returned (the
// bits shifted out plus the carry, or plus the borrow owed), against GMP:
// every count up to past forty (each count of limbs below the four-limb
// blocks) and longer ones, shifts across the limb, carry-heavy operands,
// into a separate array and in place over first.
TEST(ProductAlgorithms, ShiftedSumsAndDifferences) {
    Random random;
    for (size_t count = 1; count <= 300; count += count < 44 ? 1 : 37)
        for (int bits : {1, 2, 6, 31, LimbBits - 1})
            for (bool subtract : {false, true}) {
                Limbs first = random.limbs(count);
                const Limbs second = random.limbs(count);
                Mpz value, shifted, expected, above;
                limbsToMpz(value, first.data(), count);
                limbsToMpz(shifted, second.data(), count);
                mpz_mul_2exp(shifted, shifted, static_cast<mp_bitcnt_t>(bits));
                if (subtract) mpz_sub(expected, value, shifted);
                else mpz_add(expected, value, shifted);
                mpz_fdiv_q_2exp(above, expected, static_cast<mp_bitcnt_t>(count * LimbBits));
                if (subtract) mpz_neg(above, above);
                mpz_fdiv_r_2exp(expected, expected, static_cast<mp_bitcnt_t>(count * LimbBits));
                const Limbs limbs = mpzToLimbs(expected, count);
                const QuillonLimb top = mpzToLimbs(above, 1)[0];
                auto combine = [&](QuillonLimb* destination) {
                    return subtract ? quillon::differenceShifted(destination, first.data(), second.data(),
                                                                 static_cast<intptr_t>(count), bits)
                                    : quillon::sumShifted(destination, first.data(), second.data(),
                                                          static_cast<intptr_t>(count), bits);
                };
                Limbs separate(count);
                ASSERT_EQ(combine(separate.data()), top) << count << " limbs, 2^" << bits << ", " << random.trace();
                ASSERT_EQ(separate, limbs) << count << " limbs, 2^" << bits << ", " << random.trace();
                ASSERT_EQ(combine(first.data()), top) << count << " limbs in place, " << random.trace();
                ASSERT_EQ(first, limbs) << count << " limbs in place, " << random.trace();
            }
}

// Where the schoolbook product says it stores every limb of its product (so
// that the Karatsuba split leaves the scratch of its products unfilled), it
// gives the product over an array full of ones: every shape up to forty
// limbs a side, then random shapes.
TEST(ProductAlgorithms, SchoolbookStoresEveryLimbWhereItSaysSo) {
    if (!quillon::schoolbookStoresEveryLimb()) GTEST_SKIP() << "the portable rows add into a zero-filled product";
    Random random;
    auto overOnes = [](const Limbs& first, const Limbs& second) -> ::testing::AssertionResult {
        GuardedLimbs product(first.size() + second.size(), static_cast<QuillonLimb>(~0ull));
        quillon::schoolbookProduct(product.data(), first.data(), static_cast<intptr_t>(first.size()), second.data(),
                                   static_cast<intptr_t>(second.size()));
        if (!product.guardsIntact()) return product.guardsIntact();
        if (product.contents() != referenceProduct(first, second, product.size()))
            return ::testing::AssertionFailure() << first.size() << " x " << second.size() << " over ones";
        return ::testing::AssertionSuccess();
    };
    for (size_t firstCount = 1; firstCount <= 40; ++firstCount)
        for (size_t secondCount = 1; secondCount <= 40; ++secondCount)
            ASSERT_TRUE(overOnes(random.limbs(firstCount), random.limbs(secondCount))) << random.trace();
    EXPECT_TRUE(forRandomShapes(random, 40, {1, 1}, {600, 600}, anyShape, [&](Shape shape) {
        return overOnes(random.limbs(shape.firstCount), random.limbs(shape.secondCount));
    }));
}
