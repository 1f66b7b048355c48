// The kernel's product routines called directly, over their whole domain:
// the documented product and the tuned one, balanced, unbalanced and squares.
#include "algorithms/algorithm_harness.hpp"
#include "kernel/multiplication.hpp"

using namespace qt;

namespace {

using ProductRoutine = void (*)(QuillonLimb*, const QuillonLimb*, intptr_t, const QuillonLimb*, intptr_t);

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

}  // namespace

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
