// What quillon::Integer offers beyond C++17: the three-way comparison and,
// with the GNU dialect, 128-bit integers (this file is compiled as GNU C++20).
#include <algorithm>
#include <compare>
#include <type_traits>
#include <vector>

#include "quillon.hpp"
#include "support/test_support.hpp"

namespace {

using quillon::Integer;

// compare returns an int, so its result is itself compared with 0 to get an ordering that can be
// checked against the operator's.
TEST(IntegerLanguageExtras, ThreeWayComparisonOrdersLikeCompare) {
    static_assert(__cplusplus >= 202002L, "compiled as C++20");
    std::vector<Integer> values = {Integer(5),        Integer::infinity(), Integer(-5) << 100, Integer(),
                                   Integer::error(), Integer(-5),         Integer::infinity(-1)};
    for (const Integer& a : values) {
        for (const Integer& b : values) EXPECT_EQ(a <=> b, compare(a, b) <=> 0) << a << " against " << b;
    }
    // Sorting through the operator alone needs a strict weak ordering, which the error value must
    // not break.
    std::sort(values.begin(), values.end(), [](const Integer& a, const Integer& b) { return (a <=> b) < 0; });
    const std::vector<Integer> sorted = {Integer::error(), Integer::infinity(-1), Integer(-5) << 100, Integer(-5),
                                         Integer(),        Integer(5),            Integer::infinity()};
    EXPECT_EQ(values, sorted);
    // <=> binds tighter than ==, so this compares 3 with 4 first.
    EXPECT_TRUE(Integer(3) <=> 4 == std::strong_ordering::less);
}

#if defined(__SIZEOF_INT128__)
TEST(IntegerLanguageExtras, Int128Values) {
    static_assert(std::is_integral_v<__int128>, "compiled in the GNU dialect");
    // Built in two steps because 2^127 does not fit the signed type: -(2^126) * 2 reaches the
    // lowest value without overflow.
    const __int128 lowest = -(static_cast<__int128>(1) << 126) * 2;
    const unsigned __int128 highest = ~static_cast<unsigned __int128>(0);
    EXPECT_EQ(Integer(lowest), -(Integer(1) << 127));
    EXPECT_EQ(Integer(highest), (Integer(1) << 128) - 1);
    // -5 * 2^70 needs more than 64 bits, so the upper half and the sign must both survive.
    EXPECT_EQ(Integer(static_cast<__int128>(-5) << 70), Integer(-5) << 70);
    EXPECT_EQ(Integer(static_cast<__int128>(12345)), 12345);
}
#endif

}  // namespace
