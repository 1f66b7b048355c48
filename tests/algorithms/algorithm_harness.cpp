/*
 * Draws operand shapes and limb patterns for the kernel tests and computes the expected results
 * with GMP. Shapes, divisors and dividends come from the Random passed in, so a check that builds
 * its operands from the same one depends on the order of draws to repeat a failure. The reference
 * functions work on Mpz values and return limb vectors of the requested size, ready to compare
 * with a routine's output.
 */
#include "algorithms/algorithm_harness.hpp"

#include "kernel/transform_product.hpp"

namespace qt {

namespace {

size_t between(Random& random, size_t low, size_t high) { return low + random.below(high - low + 1); }

}  // namespace

::testing::AssertionResult forRandomShapes(Random& random, size_t trials, Shape minimum, Shape maximum,
                                           const std::function<bool(Shape)>& valid,
                                           const std::function<::testing::AssertionResult(Shape)>& check) {
    size_t tried = 0;
    // Rejected shapes use up attempts but not trials, so a predicate that is never true still ends
    // the loop: 60 trials allow at most 6000 draws.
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

std::vector<size_t> transformLengthSteps(size_t steps, size_t longest) {
    std::vector<size_t> counts;
    intptr_t previous = quillon::transformLength(1, 1);
    for (size_t count = 2; count < longest && counts.size() < steps; ++count) {
        const intptr_t length = quillon::transformLength(static_cast<intptr_t>(count), static_cast<intptr_t>(count));
        // Only the first count of each run of equal lengths is kept.
        if (length == previous) continue;
        previous = length;
        counts.push_back(count);
    }
    return counts;
}

Limbs referenceProduct(const Limbs& first, const Limbs& second, size_t count) {
    Mpz x, y, product;
    limbsToMpz(x, first.data(), first.size());
    limbsToMpz(y, second.data(), second.size());
    mpz_mul(product, x, y);
    return mpzToLimbs(product, count);
}

Limbs randomDivisor(Random& random, size_t count) {
    Limbs limbs = random.limbs(count);
    if (limbs.back() == 0) limbs.back() = static_cast<QuillonLimb>(1 + random.below(AllOnes));
    if (random.below(2) == 0) limbs.back() |= TopBit;
    return limbs;
}

Limbs randomDividend(Random& random, size_t count, const Limbs& divisor) {
    Limbs dividend = random.limbs(count);
    // Draws 0 and 3 both reach the default, so half of the dividends stay plain patterns.
    switch (random.below(4)) {
    case 1: {
        Mpz y, factor, multiple;
        limbsToMpz(y, divisor.data(), divisor.size());
        // For 5 dividend and 2 divisor limbs the factor has 4, so the product can fill 6; the
        // reduction below cuts it to 5, and it may then no longer be near a multiple.
        const Limbs factorLimbs = random.limbs(count - divisor.size() + 1);
        limbsToMpz(factor, factorLimbs.data(), factorLimbs.size());
        mpz_mul(multiple, y, factor);
        if (random.below(2) == 0) mpz_add_ui(multiple, multiple, 1);
        else if (mpz_sgn(multiple.value) > 0) mpz_sub_ui(multiple, multiple, 1);
        mpz_tdiv_r_2exp(multiple, multiple, count * LimbBits);
        return mpzToLimbs(multiple, count);
    }
    case 2:
        // Copies from the top limb downwards; limbs below the divisor's length stay random.
        for (size_t i = 0; i < divisor.size() && i < count; ++i)
            dividend[count - 1 - i] = divisor[divisor.size() - 1 - i];
        return dividend;
    default:
        return dividend;
    }
}

void referenceDivision(const Limbs& dividend, const Limbs& divisor, size_t quotientCount, size_t remainderCount,
                       Limbs& quotient, Limbs& remainder) {
    Mpz x, y, q, r;
    limbsToMpz(x, dividend.data(), dividend.size());
    limbsToMpz(y, divisor.data(), divisor.size());
    // The divisor must not be zero, as GMP raises a division by zero.
    mpz_tdiv_qr(q, r, x, y);
    quotient = mpzToLimbs(q, quotientCount);
    remainder = mpzToLimbs(r, remainderCount);
}

}  // namespace qt
