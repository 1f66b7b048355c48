// A shared harness for the algorithm tests: each test names a kernel routine,
// the operand shapes it is valid for and how to check it against GMP; the
// harness draws seeded random shapes in that domain, with guard limbs around
// every output and the carry-heavy patterns of Random::limbs (long runs of
// ones and zeros, all ones, a lone top bit).
//
// The routines are called directly, so a test keeps its reach when a
// threshold moves: it checks the algorithm, not whichever one a size picks.
#pragma once

#include <functional>
#include <vector>

#include "support/arith_support.hpp"

namespace qt {

// Limb counts of a two-operand routine, first >= second unless the routine
// allows either order.
struct Shape {
    size_t firstCount;
    size_t secondCount;
};

// Draws `trials` shapes with first and second counts in [minimum, maximum]
// that satisfy `valid`, and runs `check` on each; stops at the first failure
// and reports the seed and the shape.
::testing::AssertionResult forRandomShapes(Random& random, size_t trials, Shape minimum, Shape maximum,
                                           const std::function<bool(Shape)>& valid,
                                           const std::function<::testing::AssertionResult(Shape)>& check);

// The first `steps` operand lengths below `longest` (balanced, from two
// limbs) at which the transform product's length (transformLength)
// changes: products that just overflow one length into the next.
std::vector<size_t> transformLengthSteps(size_t steps, size_t longest);

// The product of two limb vectors, computed by GMP, in exactly `count` limbs.
Limbs referenceProduct(const Limbs& first, const Limbs& second, size_t count);

// A divisor of `count` limbs of the Random::limbs patterns with its top limb
// made non-zero, and in half of the cases its top bit set (normalised).
Limbs randomDivisor(Random& random, size_t count);

// A dividend of `count` >= divisor limbs: a Random::limbs pattern, a
// multiple of the divisor plus or minus one, or one whose top limbs repeat
// the divisor's (the edge of every quotient estimate).
Limbs randomDividend(Random& random, size_t count, const Limbs& divisor);

// Quotient and remainder of dividend / divisor by GMP (mpz_tdiv_qr), in
// exactly the given limb counts.
void referenceDivision(const Limbs& dividend, const Limbs& divisor, size_t quotientCount, size_t remainderCount,
                       Limbs& quotient, Limbs& remainder);

}  // namespace qt
