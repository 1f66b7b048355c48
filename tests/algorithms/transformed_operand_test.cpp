// The transform product with one operand transformed once for several
// products (TransformedOperand), against GMP: fixed operands and limits of
// the other operand from one limb to past the transform threshold, at the
// transform's length steps and a few long ones, each fixed operand
// multiplied by other operands from one limb to its limit.
#include "algorithms/algorithm_harness.hpp"
#include "kernel/transform_product.hpp"
#include "kernel/tuning.hpp"

using namespace qt;

namespace {

using quillon::Word;

// The fixed operand times each of `others` (none longer than the limit),
// each product in guarded limbs; the root tables of rootsFrom serve when
// they are long enough.
::testing::AssertionResult productsMatch(const Limbs& fixed, size_t otherLimit, const std::vector<Limbs>& others,
                                         const quillon::TransformedOperand* rootsFrom = nullptr) {
    const quillon::TransformedOperand transformed(fixed.data(), static_cast<Word>(fixed.size()),
                                                  static_cast<Word>(otherLimit), rootsFrom);
    for (const Limbs& other : others) {
        GuardedLimbs product(fixed.size() + other.size());
        transformed.multiply(product.data(), other.data(), static_cast<Word>(other.size()));
        if (!product.guardsIntact()) return product.guardsIntact() << " (other of " << other.size() << " limbs)";
        if (product.contents() != referenceProduct(fixed, other, product.size()))
            return ::testing::AssertionFailure() << "product with an other operand of " << other.size() << " limbs";
    }
    return ::testing::AssertionSuccess();
}

// Other operands of the limit's length, of one limb and of random lengths
// up to the limit, each of Random::limbs' patterns, and one of all ones.
std::vector<Limbs> othersUpTo(Random& random, size_t limit) {
    std::vector<Limbs> others{random.limbs(limit), random.limbs(1), Limbs(limit, AllOnes)};
    for (int i = 0; i < 3; ++i) others.push_back(random.limbs(1 + random.below(limit)));
    return others;
}

bool takes(Shape shape) {
    return quillon::transformTakes(static_cast<Word>(shape.firstCount), static_cast<Word>(shape.secondCount));
}

}  // namespace

TEST(TransformedOperand, RandomShapesAgainstGmp) {
    Random random;
    const size_t longest = static_cast<size_t>(quillon::Tuned::TransformThreshold) + 600;
    EXPECT_TRUE(forRandomShapes(random, 40, {1, 1}, {longest, longest}, takes, [&](Shape shape) {
        return productsMatch(random.limbs(shape.firstCount), shape.secondCount, othersUpTo(random, shape.secondCount));
    }));
    EXPECT_TRUE(forRandomShapes(random, 10, {1, 1}, {40, 40}, takes, [&](Shape shape) {
        return productsMatch(Limbs(shape.firstCount, AllOnes), shape.secondCount,
                             othersUpTo(random, shape.secondCount));
    }));
}

// Limits whose products just fill a transform length and just overflow it
// into the next (so that the pieces change), then long unbalanced shapes
// in both orders.
TEST(TransformedOperand, AtTheTransformsLengthSteps) {
    Random random;
    const std::vector<size_t> steps = transformLengthSteps(16, 5000);
    EXPECT_EQ(steps.size(), 16u);
    for (size_t count : steps)
        for (size_t limit : {count - 1, count})
            ASSERT_TRUE(productsMatch(random.limbs(count), limit, othersUpTo(random, limit)))
                << count << " limbs, limit " << limit << ", " << random.trace();
    EXPECT_TRUE(productsMatch(random.limbs(30000), 9000, othersUpTo(random, 9000))) << random.trace();
    EXPECT_TRUE(productsMatch(random.limbs(7000), 25000, othersUpTo(random, 25000))) << random.trace();
}

// Operands that take the root tables of another one: of a transform as long
// as their own, of longer ones up to four times as long (with and without
// the table of the widest levels, and with it where their own transform
// reads it at another stride), and of a shorter one, whose tables they do
// not take.
TEST(TransformedOperand, WithTheRootsOfAnother) {
    Random random;
    struct Case {
        size_t donorCount, donorLimit, count, limit;
    };
    const Case cases[] = {
        {3000, 3000, 2900, 3000}, {9000, 3000, 3000, 2800}, {30000, 9000, 3000, 3000},
        {80000, 20000, 40000, 10000}, {800, 700, 9000, 3000},
    };
    for (const Case& c : cases) {
        const Limbs donorLimbs = random.limbs(c.donorCount);
        const quillon::TransformedOperand donor(donorLimbs.data(), static_cast<Word>(c.donorCount),
                                                static_cast<Word>(c.donorLimit));
        EXPECT_TRUE(productsMatch(random.limbs(c.count), c.limit, othersUpTo(random, c.limit), &donor))
            << c.count << " x " << c.limit << " with the roots of " << c.donorCount << " x " << c.donorLimit << ", "
            << random.trace();
    }
}

// Fixed operands whose products with an operand of the limit find their top
// coefficients directly (the most of them at their transform length), each
// multiplied by other operands from the limit down past the lengths that
// still have direct coefficients, random and all ones.
TEST(TransformedOperand, WithDirectTopCoefficients) {
    Random random;
    auto direct = [](size_t first, size_t second) {
        return static_cast<size_t>(quillon::transformDirectCoefficients(static_cast<Word>(first), static_cast<Word>(second)));
    };
    size_t tested = 0;
    for (size_t count = 2; count < 1500; ++count) {
        if (direct(count, count) == 0 || direct(count + 1, count + 1) >= direct(count, count)) continue;
        ++tested;
        const size_t most = direct(count, count);
        std::vector<Limbs> others;
        for (size_t other = count; other + 2 * most + 2 > count && other >= 1; --other) {
            others.push_back(random.limbs(other));
            others.push_back(Limbs(other, AllOnes));
        }
        ASSERT_TRUE(productsMatch(Limbs(count, AllOnes), count, others))
            << count << " limbs, " << most << " direct, " << random.trace();
        ASSERT_TRUE(productsMatch(random.limbs(count), count, others)) << count << " limbs, " << random.trace();
    }
    EXPECT_GE(tested, 10u);
}
