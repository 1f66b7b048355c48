// Greatest common divisor and least common multiple: sign rules, operands of
// 0, special values, destinations shared with operands, and magnitudes
// against GMP.
#include "support/numtheory_support.hpp"

using namespace qt;

namespace {

using DivisorFunction = Z*(QUILLON_CALL*)(Z*, const Z*, const Z*);

// One table row: the operands in call order and the expected result. The order matters, because
// some tables list a pair both ways round and runTable never swaps the operands itself.
struct Case {
    Value a, b, result;
};

// Walks the half-open range [begin, end) with fresh records for each row, so no row depends on an
// earlier one. The expectations are non-fatal: a wrong row is reported and the remaining rows
// still run. Sharing a record between destination and operand is left to
// givesWithEveryDestination.
void runTable(DivisorFunction function, const char* name, const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        // The destination starts as 12345, a value no row expects, so a call that leaves it
        // unwritten fails the check.
        LibraryZ destination(12345), a, b;
        store(&a, c->a);
        store(&b, c->b);
        EXPECT_EQ(function(&destination, &a, &b), &destination);
        EXPECT_TRUE(holds(destination, c->result)) << name << "(" << c->a << ", " << c->b << ")";
        EXPECT_TRUE(holds(a, c->a)) << "operands are only read";
        EXPECT_TRUE(holds(b, c->b)) << "operands are only read";
    }
}

// The sign of a gcd of non-zero operands: negative when either is.
int gcdSign(const mpz_t a, const mpz_t b) { return mpz_sgn(a) < 0 || mpz_sgn(b) < 0 ? -1 : 1; }
// The sign of an lcm of non-zero operands: negative when both are.
int lcmSign(const mpz_t a, const mpz_t b) { return mpz_sgn(a) < 0 && mpz_sgn(b) < 0 ? -1 : 1; }

// function(destination, a, b) gives `expected` with a separate destination
// and with the destination being the first or the second operand.
::testing::AssertionResult givesWithEveryDestination(DivisorFunction function, const char* name, const mpz_t a,
                                                     const mpz_t b, const mpz_t expected) {
    // The operands are rebuilt on each pass, since choices 1 and 2 overwrite one of them with the
    // result. The first mismatch ends the loop, and its message gives the choice: 0 separate, 1
    // first operand, 2 second operand.
    for (int destinationChoice = 0; destinationChoice < 3; ++destinationChoice) {
        LibraryZ separate, aRecord, bRecord;
        assign(&aRecord, a);
        assign(&bRecord, b);
        Z* destination = destinationChoice == 0 ? &separate : destinationChoice == 1 ? &aRecord : &bRecord;
        if (function(destination, &aRecord, &bRecord) != destination)
            return ::testing::AssertionFailure() << name << " returned another record";
        if (auto result = holdsValue(*destination, expected); !result)
            return result << " for " << name << "(" << decimal(a) << ", " << decimal(b) << ") into destination "
                          << destinationChoice;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// One negative operand is enough to make the result negative, even for coprime values: gcd(-1, 5)
// is -1, and gcd(7, -7) is -7 in either order.
TEST(GreatestCommonDivisor, SignsAndSmallValues) {
    const Case cases[] = {
        {integer(12), integer(18), integer(6)},   {integer(18), integer(12), integer(6)},
        {integer(-12), integer(18), integer(-6)}, {integer(12), integer(-18), integer(-6)},
        {integer(-12), integer(-18), integer(-6)}, {integer(7), integer(7), integer(7)},
        {integer(7), integer(-7), integer(-7)},   {integer(-7), integer(7), integer(-7)},
        {integer(1), integer(5), integer(1)},     {integer(-1), integer(5), integer(-1)},
        {integer(5), integer(-1), integer(-1)},   {integer(35), integer(64), integer(1)},
    };
    runTable(Z_GreatestCommonDivisor, "gcd", std::begin(cases), std::end(cases));
}

// The other operand comes back unchanged, sign included, and this extends to the error value and
// both infinities. With two zeros the result is 0.
TEST(GreatestCommonDivisor, OperandsOfZero) {
    // gcd(x, 0) = gcd(0, x) = x: every integer divides 0.
    const Case cases[] = {
        {integer(5), integer(0), integer(5)},   {integer(0), integer(5), integer(5)},
        {integer(-5), integer(0), integer(-5)}, {integer(0), integer(-5), integer(-5)},
        {integer(0), integer(0), integer(0)},   {integer(1), integer(0), integer(1)},
        {ErrorValue, integer(0), ErrorValue},   {integer(0), ErrorValue, ErrorValue},
        {integer(0), PlusInfinity, PlusInfinity}, {MinusInfinity, integer(0), MinusInfinity},
    };
    runTable(Z_GreatestCommonDivisor, "gcd", std::begin(cases), std::end(cases));
}

// The sign of the finite operand matters beside the error value: with 5 the result is the error
// value, with -5 it is -5. An infinity beside 5 gives 5 whatever its own sign, while two equal
// special values give that value back.
TEST(GreatestCommonDivisor, SpecialValuesFollowTheDivisionRules) {
    const Case cases[] = {
        {PlusInfinity, integer(5), integer(5)},   {integer(5), PlusInfinity, integer(5)},
        {MinusInfinity, integer(5), integer(5)},  {ErrorValue, integer(5), ErrorValue},
        {integer(5), ErrorValue, ErrorValue},     {ErrorValue, integer(-5), integer(-5)},
        {PlusInfinity, PlusInfinity, PlusInfinity}, {ErrorValue, ErrorValue, ErrorValue},
    };
    runTable(Z_GreatestCommonDivisor, "gcd", std::begin(cases), std::end(cases));
}

TEST(GreatestCommonDivisor, AgainstGmpWithEveryDestination) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 300; ++round) {
        Mpz a, b, common, expected;
        random.number(common, 1 + random.below(3));
        random.number(a, 1 + random.below(6));
        random.number(b, 1 + random.below(6));
        // Even rounds multiply both operands by the same number, so the gcd is at least as large
        // as its magnitude; odd rounds leave the operands unrelated, where small gcds are usual.
        if (round % 2 == 0) {  // a large common factor
            mpz_mul(a, a, common);
            mpz_mul(b, b, common);
        }
        // GMP's gcd is never negative, so the sign is added afterwards from the final operands. A
        // negative common factor is thereby counted: 4 times -3 enters as -12.
        mpz_gcd(expected, a, b);
        if (gcdSign(a, b) < 0) mpz_neg(expected, expected);
        ASSERT_TRUE(givesWithEveryDestination(Z_GreatestCommonDivisor, "gcd", a, b, expected));
    }
    // One record as destination and both operands.
    LibraryZ all(-42);
    // givesWithEveryDestination keeps its two operand records distinct, so this triple sharing
    // needs its own call. Either operand being negative makes the result -42.
    Z_GreatestCommonDivisor(&all, &all, &all);
    EXPECT_TRUE(holds(all, integer(-42)));
}

// 2^64 + 3 is odd and 2^70 has 2 as its only prime factor, so the gcd is 1 although both operands
// exceed 64 bits. The operands are library records and only the destination uses host storage, for
// which the callbacks are installed first.
TEST(GreatestCommonDivisor, MultiLimbCoprimeAndHostStorage) {
    installHostCallbacks();
    Mpz a, b, one(1);
    mpz_ui_pow_ui(a, 2, 70);
    mpz_ui_pow_ui(b, 2, 64);
    mpz_add_ui(b, b, 3);
    HostZ destination;
    LibraryZ aRecord, bRecord;
    assign(&aRecord, a);
    assign(&bRecord, b);
    Z_GreatestCommonDivisor(&destination, &aRecord, &bRecord);
    EXPECT_TRUE(holdsValue(destination, one));
}

// The signs agree with a * b / gcd(a, b): for -12 and 18 that is -216 / -6 = 36, and for -12 and
// -18 it is 216 / -6 = -36. Unlike in the gcd, an infinity beside 0 gives the error value, as do
// two positive infinities.
TEST(LeastCommonMultiple, SignsZerosAndSpecialValues) {
    const Case cases[] = {
        {integer(12), integer(18), integer(36)},   {integer(-12), integer(18), integer(36)},
        {integer(12), integer(-18), integer(36)},  {integer(-12), integer(-18), integer(-36)},
        {integer(4), integer(6), integer(12)},     {integer(7), integer(-7), integer(7)},
        {integer(-7), integer(-7), integer(-7)},   {integer(1), integer(-1), integer(1)},
        // An operand 0 gives 0, without a division by zero.
        {integer(5), integer(0), integer(0)},      {integer(0), integer(-5), integer(0)},
        {integer(0), integer(0), integer(0)},
        // Special values.
        {ErrorValue, integer(5), ErrorValue},      {integer(-5), ErrorValue, ErrorValue},
        {ErrorValue, integer(0), ErrorValue},      {PlusInfinity, integer(0), ErrorValue},
        {integer(0), MinusInfinity, ErrorValue},   {PlusInfinity, integer(5), PlusInfinity},
        {PlusInfinity, integer(-5), PlusInfinity}, {PlusInfinity, PlusInfinity, ErrorValue},
    };
    runTable(Z_LeastCommonMultiple, "lcm", std::begin(cases), std::end(cases));
}

TEST(LeastCommonMultiple, AgainstGmpWithEveryDestination) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 200; ++round) {
        Mpz a, b, common, expected;
        random.number(common, 1 + random.below(2));
        random.number(a, 1 + random.below(5));
        random.number(b, 1 + random.below(5));
        // Every round shares the factor, so the lcm normally differs from the plain product of the
        // operands.
        mpz_mul(a, a, common);
        mpz_mul(b, b, common);
        mpz_lcm(expected, a, b);
        // mpz_lcm returns a non-negative value, so the sign is put back here. Should an operand be
        // 0, the lcm is 0 and negating it changes nothing.
        if (lcmSign(a, b) < 0) mpz_neg(expected, expected);
        ASSERT_TRUE(givesWithEveryDestination(Z_LeastCommonMultiple, "lcm", a, b, expected));
    }
    // Both operands are the same negative record, so the lcm keeps the minus sign: -42, written
    // over its own input.
    LibraryZ all(-42);
    Z_LeastCommonMultiple(&all, &all, &all);
    EXPECT_TRUE(holds(all, integer(-42)));
}
