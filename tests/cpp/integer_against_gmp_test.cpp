// quillon::Integer against GMP's mpz_class: every operation of the type on
// seeded random operands of many sizes and bit patterns. A failure prints the
// seed; QUILLON_TEST_SEED replays it.
#include <gmpxx.h>

#include <functional>
#include <string>
#include <vector>

#include "quillon.hpp"
#include "support/test_support.hpp"

namespace {

using quillon::Integer;

// Through text: the strict parse on the way in, to_string on the way out.
Integer fromMpz(const mpz_class& value) { return Integer(value.get_str()); }

::testing::AssertionResult same(const Integer& actual, const mpz_class& expected) {
    if (!actual.isFinite()) return ::testing::AssertionFailure() << actual << " where " << expected << " was expected";
    // 0 may come without limbs (an Integer that never needed storage).
    const bool limblessZero = actual.record()->Limbs == nullptr && actual.isZero() && expected == 0;
    // The record check needs limbs to read, so it is skipped for a limbless zero; the text
    // comparison still applies.
    if (!limblessZero) {
        ::testing::AssertionResult held = qt::holdsValue(*actual.record(), expected.get_mpz_t());
        if (!held) return held;
    }
    if (to_string(actual) != expected.get_str())
        return ::testing::AssertionFailure() << "text " << actual << " differs from " << expected;
    return ::testing::AssertionSuccess();
}

// Operands of 0 to 9 limbs and, now and then, past the product's split
// threshold, in the support library's bit patterns, of either sign.
mpz_class operand(qt::Random& random) {
    // About one operand in eight has 50 to 89 limbs, the others 0 to 9; zero limbs give the value
    // 0.
    const size_t limbCount = random.below(8) == 0 ? 50 + random.below(40) : random.below(10);
    mpz_class value;
    random.number(value.get_mpz_t(), limbCount);
    return value;
}

mpz_class nonZeroOperand(qt::Random& random) {
    mpz_class value = operand(random);
    return value == 0 ? mpz_class(-7) : value;
}

// A GMP division function as a reference operation.
using MpzDivision = void (*)(mpz_ptr, mpz_srcptr, mpz_srcptr);
// Taking the GMP function as a template argument makes divided<mpz_tdiv_q> an ordinary function
// with the reference signature, so it can stand in the table beside the lambdas. b must not be 0,
// as GMP stops the program on a division by zero.
template <MpzDivision division>
mpz_class divided(const mpz_class& a, const mpz_class& b) {
    mpz_class result;
    division(result.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return result;
}
// The result takes the sign of b: -7 by 3 gives 2, and 7 by -3 gives -2.
mpz_class floorRemainder(const mpz_class& a, const mpz_class& b) { return divided<mpz_fdiv_r>(a, b); }

struct BinaryOperation {
    const char* name;
    bool needsNonZeroDivisor;
    std::function<Integer(const Integer&, const Integer&)> ours;
    std::function<mpz_class(const mpz_class&, const mpz_class&)> reference;
};

const std::vector<BinaryOperation>& binaryOperations() {
    // The gmpxx operators return unevaluated expressions, so mpz_class(...) computes the value
    // inside the lambda. The rows also fix the rounding: -7 / 2 is -3 and -7 % 2 is -1, while
    // mod(-7, 2) is 1 and the floored quotient is -4.
    static const std::vector<BinaryOperation> operations = {
        {"a + b", false, [](auto& a, auto& b) { return a + b; }, [](auto& a, auto& b) { return mpz_class(a + b); }},
        {"a - b", false, [](auto& a, auto& b) { return a - b; }, [](auto& a, auto& b) { return mpz_class(a - b); }},
        {"a * b", false, [](auto& a, auto& b) { return a * b; }, [](auto& a, auto& b) { return mpz_class(a * b); }},
        {"a / b", true, [](auto& a, auto& b) { return a / b; }, [](auto& a, auto& b) { return mpz_class(a / b); }},
        {"a % b", true, [](auto& a, auto& b) { return a % b; }, [](auto& a, auto& b) { return mpz_class(a % b); }},
        {"mod(a, b)", true, [](auto& a, auto& b) { return mod(a, b); }, floorRemainder},
        {"truncated quotient", true, [](auto& a, auto& b) { return truncatedDivision(a, b).quotient; },
         divided<mpz_tdiv_q>},
        {"truncated remainder", true, [](auto& a, auto& b) { return truncatedDivision(a, b).remainder; },
         divided<mpz_tdiv_r>},
        {"floored quotient", true, [](auto& a, auto& b) { return flooredDivision(a, b).quotient; },
         divided<mpz_fdiv_q>},
        {"floored remainder", true, [](auto& a, auto& b) { return flooredDivision(a, b).remainder; },
         floorRemainder},
        {"gcd(a, b)", false, [](auto& a, auto& b) { return gcd(a, b); },
         [](auto& a, auto& b) { return mpz_class(gcd(a, b)); }},
        {"lcm(a, b)", false, [](auto& a, auto& b) { return lcm(a, b); },
         [](auto& a, auto& b) { return mpz_class(lcm(a, b)); }},
    };
    return operations;
}

TEST(IntegerAgainstGmp, BinaryOperations) {
    // One generator serves the whole table, so adding or moving a row changes the operands that
    // later rows get from the same seed.
    qt::Random random;
    for (const BinaryOperation& operation : binaryOperations()) {
        for (int round = 0; round < 300; ++round) {
            // Separate statements fix the order of the two draws. As function arguments they could
            // be drawn in either order, and a seed would not replay alike everywhere.
            const mpz_class a = operand(random);
            const mpz_class b = operation.needsNonZeroDivisor ? nonZeroOperand(random) : operand(random);
            ASSERT_TRUE(same(operation.ours(fromMpz(a), fromMpz(b)), operation.reference(a, b)))
                << operation.name << " with a = " << a << ", b = " << b << "; " << random.trace();
        }
    }
}

TEST(IntegerAgainstGmp, CompoundAssignmentsOnThemselves) {
    // x op= x, where the destination is also the operand.
    qt::Random random;
    for (int round = 0; round < 100; ++round) {
        const mpz_class a = nonZeroOperand(random);
        Integer x = fromMpz(a);
        // Each step works on the last result: a = 3 gives 6, then 36, then 0. A routine that
        // overwrote its destination before it had finished reading the operand would fail here.
        x += x;
        ASSERT_TRUE(same(x, a + a)) << random.trace();
        x *= x;
        ASSERT_TRUE(same(x, (a + a) * (a + a))) << random.trace();
        x -= x;
        ASSERT_TRUE(same(x, mpz_class(0))) << random.trace();
        // x is 0 by now and cannot divide itself, so the two divisions start from a again; a is
        // non-zero for their sake.
        Integer y = fromMpz(a);
        y /= y;
        ASSERT_TRUE(same(y, mpz_class(1))) << random.trace();
        Integer z = fromMpz(a);
        z %= z;
        ASSERT_TRUE(same(z, mpz_class(0))) << random.trace();
    }
}

TEST(IntegerAgainstGmp, Comparisons) {
    qt::Random random;
    for (int round = 0; round < 400; ++round) {
        const mpz_class a = operand(random);
        // Every fifth round compares equal values, which independent draws would seldom produce,
        // so that the equality and hash checks are reached.
        const mpz_class b = round % 5 == 0 ? a : operand(random);
        const Integer x = fromMpz(a);
        const Integer y = fromMpz(b);
        const int expected = cmp(a, b) < 0 ? -1 : (cmp(a, b) > 0 ? 1 : 0);
        ASSERT_EQ(compare(x, y), expected) << a << " against " << b << "; " << random.trace();
        ASSERT_EQ(x < y, a < b);
        ASSERT_EQ(x <= y, a <= b);
        ASSERT_EQ(x > y, a > b);
        ASSERT_EQ(x >= y, a >= b);
        ASSERT_EQ(x == y, a == b);
        ASSERT_EQ(x != y, a != b);
        // Equal values must hash alike, but unequal ones may share a hash, so nothing is asserted
        // for them.
        if (a == b) {
            ASSERT_EQ(std::hash<Integer>{}(x), std::hash<Integer>{}(y));
        }
    }
}

TEST(IntegerAgainstGmp, Shifts) {
    qt::Random random;
    for (int round = 0; round < 400; ++round) {
        const mpz_class a = operand(random);
        // Counts run from 0 to 3 * LimbBits + 4, which takes in no shift, whole-limb shifts and
        // shifts past three limbs.
        const auto bits = static_cast<std::intptr_t>(random.below(3 * qt::LimbBits + 5));
        const Integer x = fromMpz(a);
        mpz_class up, down;
        mpz_mul_2exp(up.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
        // A right shift rounds down, so the reference is the floored one: -5 >> 1 is -3, where
        // truncation would give -2.
        mpz_fdiv_q_2exp(down.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
        ASSERT_TRUE(same(x << bits, up)) << a << " << " << bits << "; " << random.trace();
        ASSERT_TRUE(same(x >> bits, down)) << a << " >> " << bits << "; " << random.trace();
        ASSERT_TRUE(same(x << -bits, down)) << a << " << -" << bits << "; " << random.trace();
        ASSERT_TRUE(same(x >> -bits, up)) << a << " >> -" << bits << "; " << random.trace();
    }
}

TEST(IntegerAgainstGmp, Powers) {
    qt::Random random;
    for (int round = 0; round < 200; ++round) {
        // Every fourth round takes a base from -10 to 10 with an exponent up to 199. The other
        // rounds take large bases but stop at exponent 11, which bounds the size of the power.
        const mpz_class base = round % 4 == 0 ? mpz_class(static_cast<long>(random.below(21)) - 10) : operand(random);
        const unsigned long exponent = random.below(round % 4 == 0 ? 200 : 12);
        mpz_class expected;
        mpz_pow_ui(expected.get_mpz_t(), base.get_mpz_t(), exponent);
        if (base == 0 && exponent == 0) {
            // 0^0 is undefined here, where GMP says 1.
            ASSERT_TRUE(pow(fromMpz(base), Integer(0)).isError());
            continue;
        }
        ASSERT_TRUE(same(pow(fromMpz(base), Integer(exponent)), expected))
            << base << " ^ " << exponent << "; " << random.trace();
    }
}

TEST(IntegerAgainstGmp, ModularPowers) {
    qt::Random random;
    for (int round = 0; round < 200; ++round) {
        const mpz_class base = operand(random);
        mpz_class exponent;
        random.number(exponent.get_mpz_t(), random.below(3), false);
        const mpz_class modulus = nonZeroOperand(random);
        // GMP's residue lies in [0, |m|); ours takes the modulus's sign.
        if (base == 0 && exponent == 0) {
            ASSERT_TRUE(powmod(fromMpz(base), Integer(0), fromMpz(modulus)).isError()) << modulus;
            continue;
        }
        mpz_class expected;
        mpz_powm(expected.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), modulus.get_mpz_t());
        // For 3^2 modulo -7, mpz_powm gives 2, and the floored remainder turns it into -5.
        expected = floorRemainder(expected, modulus);
        ASSERT_TRUE(same(powmod(fromMpz(base), fromMpz(exponent), fromMpz(modulus)), expected))
            << base << " ^ " << exponent << " mod " << modulus << "; " << random.trace();
    }
}

TEST(IntegerAgainstGmp, FactorialsAndRisingFactorials) {
    qt::Random random;
    for (int round = 0; round < 60; ++round) {
        const unsigned long n = random.below(400);
        mpz_class expected;
        mpz_fac_ui(expected.get_mpz_t(), n);
        ASSERT_TRUE(same(factorial(Integer(n)), expected)) << n << "!; " << random.trace();

        const long start = static_cast<long>(random.below(201)) - 100;
        const auto count = static_cast<std::intptr_t>(random.below(90));
        mpz_class product = 1;
        // The reference multiplies start, start + 1 and so on, one factor per count. No factors
        // give 1, and a range that crosses zero gives 0: start -3 with count 5 is -3 * -2 * -1 * 0
        // * 1.
        for (std::intptr_t index = 0; index < count; ++index) product *= mpz_class(start + index);
        ASSERT_TRUE(same(rising(Integer(start), count), product))
            << "rising(" << start << ", " << count << "); " << random.trace();
    }
}

TEST(IntegerAgainstGmp, RandomStaysWithinItsBound) {
    qt::Random random;
    for (int round = 0; round < 200; ++round) {
        const mpz_class bound = operand(random);
        const Integer drawn = quillon::random(fromMpz(bound));
        // A random result has no reference value, so its own text becomes the expected value and
        // the checks turn to properties: record and text agree, the magnitude is at most the
        // bound's, bound included, and a non-zero value has the bound's sign.
        mpz_class value(to_string(drawn));
        ASSERT_TRUE(same(drawn, value));
        ASSERT_LE(mpz_cmpabs(value.get_mpz_t(), bound.get_mpz_t()), 0) << bound << "; " << random.trace();
        ASSERT_TRUE(value == 0 || sgn(value) == sgn(bound)) << value << " for bound " << bound;
    }
}

TEST(IntegerAgainstGmp, BuiltInIntegersAndInt64) {
    qt::Random random;
    for (int round = 0; round < 400; ++round) {
        const auto value = static_cast<std::int64_t>(random.next() >> random.below(64));
        const std::int64_t signedValue = round % 2 == 0 ? value : -value;
        const Integer x(signedValue);
        // mpz_class has no constructor for a 64-bit integer where long is 32 bits wide, so the
        // value goes through text.
        ASSERT_TRUE(same(x, mpz_class(std::to_string(signedValue)))) << signedValue;
        ASSERT_EQ(x.toInt64(), signedValue);
        // Setting the top bit puts the value above the int64_t range, so a constructor that went
        // through a signed type would give a negative number.
        const std::uint64_t unsignedValue = random.next() | (std::uint64_t{1} << 63);
        ASSERT_TRUE(same(Integer(unsignedValue), mpz_class(std::to_string(unsignedValue)))) << unsignedValue;
        // Mixed with built-in operands on either side.
        ASSERT_TRUE(same(3 * x - 1, 3 * mpz_class(std::to_string(signedValue)) - 1));
    }
}

}  // namespace
