// The transform product with its vector routines (the butterflies, the
// pointwise products and Garner's digits, kernel/transform_vectors.hpp) and
// with the scalar loops forced, against GMP: at every piece length from
// one point to 2^21 (the dense levels, the levels above them, the
// depth-first passes above WideBlock and the wider root tables of the
// longest transforms), balanced, overflowing into more pieces, unbalanced
// and in chunks, random and all ones.
#include "algorithms/algorithm_harness.hpp"
#include "kernel/fast_paths.hpp"
#include "kernel/transform_product.hpp"
#include "kernel/transform_vectors.hpp"

using namespace qt;

namespace {

using quillon::Word;

// The routines that a test takes, restored to the vector ones after it.
class ButterflySetting {
public:
    explicit ButterflySetting(bool vectors) noexcept { quillon::useTransformVectors(vectors); }
    ~ButterflySetting() { quillon::useTransformVectors(true); }
    ButterflySetting(const ButterflySetting&) = delete;
    ButterflySetting& operator=(const ButterflySetting&) = delete;
};

struct ButterflyCase {
    const char* name;
    bool vectors;
};

const ButterflyCase ButterflyCases[] = {{"vector routines", true}, {"scalar loops", false}};

::testing::AssertionResult productMatches(const Limbs& first, const Limbs& second) {
    GuardedLimbs product(first.size() + second.size());
    quillon::transformProduct(product.data(), first.data(), static_cast<Word>(first.size()), second.data(),
                              static_cast<Word>(second.size()));
    if (!product.guardsIntact()) return product.guardsIntact();
    if (product.contents() != referenceProduct(first, second, product.size()))
        return ::testing::AssertionFailure() << first.size() << " x " << second.size() << " limbs differ";
    return ::testing::AssertionSuccess();
}

Word balancedLength(size_t count) {
    return quillon::transformLength(static_cast<Word>(count), static_cast<Word>(count));
}

// The longest balanced operands whose product is one transform of at most
// `points` points (a power of two): from 8 points on its coefficients fill
// that piece.
size_t fillingCount(Word points) {
    size_t low = 1, high = 2;
    while (balancedLength(high) <= points) high *= 2;
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        (balancedLength(middle) <= points ? low : high) = middle;
    }
    return low;
}

}  // namespace

// The fast 64-bit kernel takes the vector routines exactly where the
// processor has AVX2; the portable kernel and 32-bit processes never do.
TEST(TransformButterflies, VectorsWhereTheProcessorHasThem) {
    bool expected = false;
#if defined(__x86_64__) && !defined(QUILLON_PORTABLE_KERNEL)
    expected = __builtin_cpu_supports("avx2") != 0;
#endif
    EXPECT_EQ(quillon::transformVectorsEnabled(), expected);
    {
        const ButterflySetting scalar(false);
        EXPECT_FALSE(quillon::transformVectorsEnabled());
    }
    EXPECT_EQ(quillon::transformVectorsEnabled(), expected);
}

// At each power of two from 1 to 2^21 points, the operands whose product
// just fills it, one limb longer (a second piece), a third of them times
// three times them, and all ones (every coefficient at its bound), with
// either butterflies; the longest only in the 64-bit build, whose fields
// reach it with fewer limbs.
TEST(TransformButterflies, EveryPieceLength) {
    Random random;
    const int longestBits = quillon::LimbBits == 64 ? 21 : 18;
    for (const ButterflyCase& butterflies : ButterflyCases) {
        SCOPED_TRACE(butterflies.name);
        const ButterflySetting setting(butterflies.vectors);
        for (int bits = 0; bits <= longestBits; ++bits) {
            const Word points = Word{1} << bits;
            const size_t count = fillingCount(points);
            SCOPED_TRACE(::testing::Message() << points << " points, " << count << " limbs, " << random.trace());
            // Two and four points are pieces of the shortest products (three
            // coefficients: two points and one), not whole ones.
            if (bits >= 3) {
                ASSERT_EQ(balancedLength(count), points);
            }
            ASSERT_TRUE(productMatches(random.limbs(count), random.limbs(count)));
            if (bits > 16) continue;
            ASSERT_TRUE(productMatches(random.limbs(count + 1), random.limbs(count)));
            const Limbs ones(count, AllOnes);
            ASSERT_TRUE(productMatches(ones, ones));
            ASSERT_TRUE(productMatches(random.limbs(3 * count), random.limbs(count / 3 + 1)));
            ASSERT_TRUE(productMatches(Limbs(3 * count, AllOnes), Limbs(count / 3 + 1, AllOnes)));
        }
    }
}

// Random shapes up to 2^17 points, balanced and unbalanced (those cut into
// chunks too), with either butterflies.
TEST(TransformButterflies, RandomShapes) {
    Random random;
    auto takes = [](Shape shape) {
        return quillon::transformTakes(static_cast<Word>(shape.firstCount), static_cast<Word>(shape.secondCount));
    };
    for (const ButterflyCase& butterflies : ButterflyCases) {
        SCOPED_TRACE(butterflies.name);
        const ButterflySetting setting(butterflies.vectors);
        EXPECT_TRUE(forRandomShapes(random, 30, {1, 1}, {40000, 40000}, takes, [&](Shape shape) {
            return productMatches(random.limbs(shape.firstCount), random.limbs(shape.secondCount));
        }));
        EXPECT_TRUE(forRandomShapes(random, 20, {1, 1}, {60000, 300}, takes, [&](Shape shape) {
            return productMatches(random.limbs(shape.firstCount), random.limbs(shape.secondCount));
        }));
    }
}
