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

// The product of two limb vectors, computed by GMP, in exactly `count` limbs.
Limbs referenceProduct(const Limbs& first, const Limbs& second, size_t count);

}  // namespace qt
