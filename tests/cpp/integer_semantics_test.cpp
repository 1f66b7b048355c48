// quillon::Integer as a value type: conventions, special values, text,
// streams, hashing, limits, literals and the checked conversion.
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "quillon.hpp"
#include "support/test_support.hpp"

namespace {

using quillon::Integer;
using namespace quillon::literals;

// A case holds one pair of operands with both conventions. Truncated division rounds toward zero,
// so its remainder takes the sign of a; floored division rounds down, so its remainder takes the
// sign of b. For -7 and 2 that is -3 remainder -1 against -4 remainder 1.
struct DivisionCase {
    long a, b;
    long truncatedQuotient, truncatedRemainder;
    long flooredQuotient, flooredRemainder;
};

// The named functions, the operators and the built-in long all have to tell the same story: / and
// % follow the truncated pair, mod the floored remainder. The table has no zero divisor, because
// dividing the built-in longs by 0 would be undefined.
TEST(IntegerSemantics, DivisionPairsSatisfyTheIdentity) {
    const DivisionCase cases[] = {
        {-7, 2, -3, -1, -4, 1},  {7, -2, -3, 1, -4, -1}, {-7, -2, 3, -1, 3, -1}, {7, 2, 3, 1, 3, 1},
        {-6, 2, -3, 0, -3, 0},   {0, 5, 0, 0, 0, 0},     {-1, 5, 0, -1, -1, 4},  {5, 7, 0, 5, 0, 5},
    };
    for (const DivisionCase& c : cases) {
        const Integer a(c.a), b(c.b);
        const auto truncated = truncatedDivision(a, b);
        const auto floored = flooredDivision(a, b);
        EXPECT_EQ(truncated.quotient, c.truncatedQuotient) << c.a << " / " << c.b;
        EXPECT_EQ(truncated.remainder, c.truncatedRemainder) << c.a << " / " << c.b;
        EXPECT_EQ(floored.quotient, c.flooredQuotient) << c.a << " / " << c.b;
        EXPECT_EQ(floored.remainder, c.flooredRemainder) << c.a << " / " << c.b;
        EXPECT_EQ(a / b, c.truncatedQuotient);
        EXPECT_EQ(a % b, c.truncatedRemainder);
        EXPECT_EQ(mod(a, b), c.flooredRemainder);
        // Both pairs rebuild the dividend: for -7 and 2, -3 * 2 - 1 and -4 * 2 + 1 are each -7.
        EXPECT_EQ(truncated.quotient * b + truncated.remainder, a);
        EXPECT_EQ(floored.quotient * b + floored.remainder, a);
        // The built-in integers agree on / and %.
        EXPECT_EQ(a / b, c.a / c.b);
        EXPECT_EQ(a % b, c.a % c.b);
    }
}

// Arithmetic never throws here: an undefined result becomes the error value, which then carries
// through further operations. Only the conversion to a built-in integer turns a special value into
// an exception.
TEST(IntegerSemantics, SpecialValuesAreVisible) {
    const Integer error = Integer(1) / 0;
    EXPECT_TRUE(error.isError());
    EXPECT_FALSE(error.isFinite());
    EXPECT_TRUE((Integer(7) % 0).isError());
    EXPECT_TRUE((error + 1).isError());
    // 0 to the power 0 counts as undefined, not as 1.
    EXPECT_TRUE(pow(Integer(0), 0).isError());
    const Integer plus = Integer::infinity();
    const Integer minus = Integer::infinity(-1);
    EXPECT_TRUE(plus.isInfinity());
    EXPECT_EQ(minus.sign(), -1);
    EXPECT_TRUE((plus - plus).isError());
    EXPECT_EQ(plus * -3, minus);
    EXPECT_EQ(to_string(error), "Error");
    EXPECT_EQ(to_string(plus), "Infinity");
    EXPECT_EQ(to_string(minus), "-Infinity");
    // Shifts leave the special values as they are (Z_Shift would give 0).
    EXPECT_TRUE((error << 3).isError());
    EXPECT_EQ(minus >> 3, minus);
    // Special values give range_error, while finite values that are too large give overflow_error,
    // so a caller can tell the two apart.
    EXPECT_THROW(plus.toInt64(), std::range_error);
    EXPECT_THROW(error.toInt64(), std::range_error);
    EXPECT_FALSE(error.fitsInt64());
    EXPECT_EQ(-std::numeric_limits<Integer>::infinity(), minus);
    EXPECT_TRUE(std::numeric_limits<Integer>::quiet_NaN().isError());
}

TEST(IntegerSemantics, ComparisonsAreATotalOrder) {
    // The list is strictly ascending without repeats, so comparing two indices gives the expected
    // order of the two values. The error value comes first, below minus infinity.
    const std::vector<Integer> ascending = {Integer::error(), Integer::infinity(-1), Integer(-5), Integer(),
                                            Integer(5),       Integer::infinity()};
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            // The exact results -1, 0 and 1 are required, not just their sign. For i = 0 and j =
            // 1, error against minus infinity, it is -1.
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compare(ascending[i], ascending[j]), expected) << ascending[i] << " against " << ascending[j];
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
    }
    // Unlike a floating-point NaN, the error value equals itself, however it came about. Sorting
    // and hashed containers depend on that.
    EXPECT_EQ(Integer::error(), Integer(1) / 0);
}

TEST(IntegerSemantics, StrictAndLenientText) {
    // This array and the next are matched by index, so an entry added to one needs its partner in
    // the other.
    const char* accepted[] = {"0", "-0", "+12", "007", "-123456789012345678901234567890"};
    const char* expected[] = {"0", "0", "12", "7", "-123456789012345678901234567890"};
    for (size_t i = 0; i < std::size(accepted); ++i) EXPECT_EQ(to_string(Integer(accepted[i])), expected[i]);
    const char* rejected[] = {"", "+", "-", " 1", "1 ", "1e3", "1.5", "abc", "--1", "+-1", "inf", "Error", "12a",
                              "0x10", "1,000"};
    // The braces matter: Integer(text) as a statement would declare a new variable called text
    // instead of converting the string.
    for (const char* text : rejected) EXPECT_THROW(Integer{text}, std::invalid_argument) << '"' << text << '"';
    EXPECT_THROW(Integer(std::string_view("12", 3)), std::invalid_argument);  // an embedded zero
    EXPECT_EQ(Integer(std::string_view("12345", 2)), 12);                      // no terminator needed
    // Lenient parsing takes the exponent form that the strict constructor rejects above.
    EXPECT_EQ(Integer::parseLenient("1e3"), 1000);
    // Text before the number is skipped and reading stops at the semicolon. Where no number is
    // found, as in the next check, the result is 0 and nothing is thrown.
    EXPECT_EQ(Integer::parseLenient("x = -42;"), -42);
    EXPECT_EQ(Integer::parseLenient("abc"), 0);
    EXPECT_TRUE(Integer::parseLenient("-inf").isInfinity());
    EXPECT_TRUE(Integer::parseLenient("Error").isError());
}

TEST(IntegerSemantics, Streams) {
    std::ostringstream out;
    out << Integer(-42) << ' ' << std::setw(6) << Integer(17) << ' ' << Integer::infinity();
    // The width applies to the next value only: 17 is padded to six characters, and the separating
    // blank before it makes five blanks in all.
    EXPECT_EQ(out.str(), "-42     17 Infinity");
    std::istringstream in("  -42\n+17 123456789012345678901234567890x 5");
    // The 99 is a marker: it shows below that a failed read leaves its target untouched, where a
    // built-in integer would be set to 0.
    Integer a, b, c, d(99);
    in >> a >> b >> c;
    EXPECT_EQ(a, -42);
    EXPECT_EQ(b, 17);
    EXPECT_EQ(c, "123456789012345678901234567890"_z);
    // Reading c stops in front of the x without consuming it, so the end of the stream is not
    // reached and no flag is set. That x then makes the next read fail.
    EXPECT_TRUE(in.good());
    in >> d;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(d, 99);
    std::istringstream last("8");
    last >> d;
    EXPECT_EQ(d, 8);
    // Digits that run up to the end of the input set eofbit but not failbit, as for built-in
    // integers.
    EXPECT_TRUE(last.eof());
    EXPECT_FALSE(last.fail());
}

// Equal values must hash alike whichever way they were made: by power, literal, subtraction or
// default construction.
TEST(IntegerSemantics, HashAgreesWithEquality) {
    std::unordered_set<Integer> set;
    set.insert(pow(Integer(10), 30));
    set.insert("1000000000000000000000000000000"_z);
    set.insert(Integer::tenToThe(30));
    set.insert(Integer(-7));
    set.insert(Integer(7) - 14);
    set.insert(Integer());
    // A zero that was computed must land on the same entry as the default one, which has no limbs.
    set.insert(Integer(5) - 5);
    set.insert(Integer::error());
    set.insert(Integer(1) / 0);
    set.insert(Integer::infinity());
    // Ten insertions leave five values: 10^30 three times, -7, 0 and the error value twice each,
    // and infinity once.
    EXPECT_EQ(set.size(), 5u);
    // The two minus signs cancel, so this looks up 7, which was never inserted.
    EXPECT_EQ(set.count(-(-7_z)), 0u);
    EXPECT_EQ(set.count(Integer(-7)), 1u);
}

TEST(IntegerSemantics, NumericLimits) {
    using Limits = std::numeric_limits<Integer>;
    // These properties are constants, so a wrong one stops the build instead of failing at run
    // time.
    static_assert(Limits::is_specialized && Limits::is_signed && Limits::is_integer && Limits::is_exact);
    static_assert(!Limits::is_bounded && !Limits::is_modulo && Limits::has_infinity && Limits::radix == 2);
    EXPECT_TRUE(Limits::infinity().isInfinity());
    EXPECT_EQ(Limits::infinity().sign(), 1);
}

TEST(IntegerSemantics, Literals) {
    // This is 2^128, too large for any standard integer type, so the literal operator has to work
    // from the digits as text.
    const Integer big = 340282366920938463463374607431768211456_z;
    EXPECT_EQ(big, Integer(1) << 128);
    // The digit separators reach a raw literal operator along with the digits and have to be
    // skipped.
    EXPECT_EQ(1'000'000_z, 1000000);
    EXPECT_EQ(0_z, 0);
    EXPECT_THROW(0x10_z, std::invalid_argument);
}

TEST(IntegerSemantics, CheckedInt64Conversion) {
    // The magnitude of the lowest value, 2^63, is one more than the highest value, so it cannot be
    // negated within 64 bits. Both ends are converted there and back, and one step beyond each
    // must throw.
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Integer(lowest).toInt64(), lowest);
    EXPECT_EQ(Integer(highest).toInt64(), highest);
    EXPECT_EQ(static_cast<std::int64_t>(Integer(-12345)), -12345);
    EXPECT_THROW((Integer(highest) + 1).toInt64(), std::overflow_error);
    EXPECT_THROW((Integer(lowest) - 1).toInt64(), std::overflow_error);
    // The low 64 bits of 2^64 are all zero, so a conversion that merely took them would return 0
    // instead of throwing.
    EXPECT_THROW((Integer(1) << 64).toInt64(), std::overflow_error);
    EXPECT_THROW(static_cast<std::int64_t>(-(Integer(1) << 100)), std::overflow_error);
    // The largest unsigned value must not be taken for -1.
    EXPECT_EQ(Integer(std::numeric_limits<std::uint64_t>::max()), (Integer(1) << 64) - 1);
    EXPECT_EQ(Integer(static_cast<signed char>(-5)), -5);
    EXPECT_EQ(Integer(static_cast<unsigned short>(65535)), 65535);
}

TEST(IntegerSemantics, ValueSemantics) {
    Integer original = 12345678901234567890_z;
    Integer copy = original;
    // Changing the copy must leave the original alone, even if the two were to share storage until
    // a write.
    copy += 1;
    EXPECT_EQ(original, 12345678901234567890_z);
    EXPECT_EQ(copy, 12345678901234567891_z);
    Integer moved = std::move(copy);
    EXPECT_EQ(moved, 12345678901234567891_z);
    EXPECT_EQ(copy, 0);  // NOLINT: a moved-from Integer holds 0 and stays usable
    copy = moved * 2;
    EXPECT_EQ(copy, 24691357802469135782_z);
    copy = copy;  // NOLINT: self-assignment keeps the value
    EXPECT_EQ(copy, 24691357802469135782_z);
    swap(copy, original);
    EXPECT_EQ(original, 24691357802469135782_z);
    Integer counter = 9;
    // The postfix form returns the old 9 and leaves 10, so the prefix increment gives 11 and the
    // decrement 10 again.
    EXPECT_EQ(counter++, 9);
    EXPECT_EQ(++counter, 11);
    EXPECT_EQ(--counter, 10);
    EXPECT_EQ(-counter, -10);
    EXPECT_TRUE(static_cast<bool>(counter));
    EXPECT_FALSE(static_cast<bool>(Integer()));
}

TEST(IntegerSemantics, FreshIntegersWithoutStorageAreZeroEverywhere) {
    // A default Integer has no limbs yet; every operation takes it as 0.
    const Integer five(5);
    EXPECT_EQ(Integer() + five, 5);
    EXPECT_EQ(five - Integer(), 5);
    EXPECT_EQ(Integer() * five, 0);
    EXPECT_EQ(Integer() / five, 0);
    // A default Integer as divisor counts as a division by zero, just like an explicit 0.
    EXPECT_TRUE((five / Integer()).isError());
    EXPECT_EQ(pow(Integer(), 3), 0);
    EXPECT_EQ(gcd(Integer(), five), 5);
    EXPECT_EQ(to_string(Integer()), "0");
    EXPECT_EQ(Integer().toInt64(), 0);
    EXPECT_EQ(Integer() << 100, 0);
    EXPECT_EQ(Integer(Integer()), 0);
    EXPECT_EQ(quillon::random(Integer()), 0);
}

// gcd and lcm are never negative here, and a special operand makes them the error value.
TEST(IntegerSemantics, NumberTheoryConventions) {
    EXPECT_EQ(gcd(Integer(-12), 18), 6);
    EXPECT_EQ(gcd(Integer(5), 0), 5);
    EXPECT_EQ(gcd(Integer(0), -5), 5);
    EXPECT_EQ(gcd(Integer(0), 0), 0);
    EXPECT_EQ(lcm(Integer(-12), -18), 36);
    EXPECT_EQ(lcm(Integer(0), 5), 0);
    EXPECT_TRUE(gcd(Integer::infinity(), 5).isError());
    EXPECT_TRUE(lcm(Integer::error(), 5).isError());
    EXPECT_EQ(powmod(Integer(4), 13, 497), 445);
    // The result takes the sign of the modulus, as with floored division: 445 - 497 = -52.
    EXPECT_EQ(powmod(Integer(4), 13, -497), 445 - 497);
    // Even an exponent of 1 must reduce the base: 5 becomes 2.
    EXPECT_EQ(powmod(Integer(5), 1, 3), 2);
    EXPECT_EQ(powmod(Integer(-1), 3, 5), 4);
    EXPECT_EQ(powmod(Integer(3), 0, 7), 1);
    EXPECT_EQ(powmod(Integer(3), 5, 1), 0);
    EXPECT_EQ(powmod(Integer(3), 5, -1), 0);
    // Modulus 1 makes ordinary results 0, but an undefined power or an error operand still wins,
    // so a shortcut for modulus 1 must not come before those checks.
    EXPECT_TRUE(powmod(Integer(0), 0, 1).isError());
    EXPECT_TRUE(powmod(Integer::error(), 2, 1).isError());
    EXPECT_TRUE(powmod(Integer(3), 2, 0).isError());
    EXPECT_TRUE(powmod(Integer::infinity(), 3, 7).isError());
    // With an infinite modulus the positive power is left unreduced: 3^4 = 81.
    EXPECT_EQ(powmod(Integer(3), 4, Integer::infinity()), 81);
    // Negative exponents truncate the fraction: 1/2 becomes 0, while the powers of -1 stay exact.
    EXPECT_EQ(pow(Integer(2), -1), 0);
    EXPECT_EQ(pow(Integer(-1), -3), -1);
    EXPECT_EQ(factorial(Integer(20)), 2432902008176640000_z);
    EXPECT_EQ(factorial(Integer(-3)), 1);
    // Four ascending factors from 3: 3 * 4 * 5 * 6 = 360. With no factors the product is 1.
    EXPECT_EQ(rising(Integer(3), 4), 360);
    EXPECT_EQ(rising(Integer(3), 0), 1);
    EXPECT_NEAR(Integer(1000).log10(), 3.0, 1e-12);
    EXPECT_EQ(Integer::tenToThe(-1), 0);
    EXPECT_EQ(abs(Integer(-3)), 3);
}

}  // namespace
