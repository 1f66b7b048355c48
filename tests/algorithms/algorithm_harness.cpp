#include "algorithms/algorithm_harness.hpp"

namespace qt {

namespace {

size_t between(Random& random, size_t low, size_t high) { return low + random.below(high - low + 1); }

}  // namespace

::testing::AssertionResult forRandomShapes(Random& random, size_t trials, Shape minimum, Shape maximum,
                                           const std::function<bool(Shape)>& valid,
                                           const std::function<::testing::AssertionResult(Shape)>& check) {
    size_t tried = 0;
    for (size_t attempt = 0; tried < trials && attempt < 100 * trials; ++attempt) {
        const Shape shape{between(random, minimum.firstCount, maximum.firstCount),
                          between(random, minimum.secondCount, maximum.secondCount)};
        if (!valid(shape)) continue;
        ++tried;
        ::testing::AssertionResult result = check(shape);
        if (!result)
            return result << " (shape " << shape.firstCount << " x " << shape.secondCount << ", " << random.trace()
                          << ")";
    }
    if (tried < trials) return ::testing::AssertionFailure() << "the domain holds too few valid shapes";
    return ::testing::AssertionSuccess();
}

Limbs referenceProduct(const Limbs& first, const Limbs& second, size_t count) {
    Mpz x, y, product;
    limbsToMpz(x, first.data(), first.size());
    limbsToMpz(y, second.data(), second.size());
    mpz_mul(product, x, y);
    return mpzToLimbs(product, count);
}

}  // namespace qt
