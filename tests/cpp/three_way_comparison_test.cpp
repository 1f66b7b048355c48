// The C++20 additions of quillon::Integer (this file is compiled as C++20).
#include <algorithm>
#include <compare>
#include <vector>

#include "quillon.hpp"
#include "support/test_support.hpp"

namespace {

using quillon::Integer;

// The operator must agree with compare for every pair, the special values and equal operands
// included.
TEST(IntegerThreeWayComparison, OrdersLikeCompare) {
    static_assert(__cplusplus >= 202002L, "compiled as C++20");
    std::vector<Integer> values = {Integer(5),        Integer::infinity(), Integer(-5) << 100, Integer(),
                                   Integer::error(), Integer(-5),         Integer::infinity(-1)};
    for (const Integer& a : values) {
        // Comparing the int from compare with 0 turns it into the same kind of ordering as the
        // left side.
        for (const Integer& b : values) EXPECT_EQ(a <=> b, compare(a, b) <=> 0) << a << " against " << b;
    }
    // The sort uses only the operator, so the expected list below also fixes where error and the
    // infinities go.
    std::sort(values.begin(), values.end(), [](const Integer& a, const Integer& b) { return (a <=> b) < 0; });
    const std::vector<Integer> sorted = {Integer::error(), Integer::infinity(-1), Integer(-5) << 100, Integer(-5),
                                         Integer(),        Integer(5),            Integer::infinity()};
    EXPECT_EQ(values, sorted);
    EXPECT_TRUE(Integer(3) <=> 4 == std::strong_ordering::less);
}

}  // namespace
