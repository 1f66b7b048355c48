// The result tables of the signed operations for zero, one, infinity and
// error, the rounding of division, and the cases at limb boundaries.
#include <climits>
#include <variant>

#include "support/arith_support.hpp"

using namespace qt;

namespace {

// An operand or expected result: a special value by name or a small number.
using Entry = std::variant<Value, int64_t>;

// The alternative is tested before std::get, which throws when asked for the one the entry does
// not hold. One table row can thus mix named values and plain numbers.
void storeEntry(Z* z, const Entry& entry) {
    if (std::holds_alternative<Value>(entry)) store(z, std::get<Value>(entry));
    else Z_Set(z, std::get<int64_t>(entry));
}

// Only failure messages use this, so a failing row can be found by its operands.
std::string show(const Entry& entry) {
    if (std::holds_alternative<Value>(entry)) return nameOf(std::get<Value>(entry));
    return std::to_string(std::get<int64_t>(entry));
}

::testing::AssertionResult holds(const Z& z, const Entry& expected) {
    if (std::holds_alternative<int64_t>(expected)) {
        // long has 32 bits on some platforms, so an expected number must fit that range. The
        // largest magnitude in these tables is 42.
        Mpz value(static_cast<long>(std::get<int64_t>(expected)));
        return holdsValue(z, value);
    }
    // Zero and error are expected with sign 0, while infinities and ones carry their sign in the
    // record.
    switch (std::get<Value>(expected)) {
    case Value::Error: return holdsKind(z, ZKind_Error, 0);
    case Value::PlusInfinity: return holdsKind(z, ZKind_Infinity, 1);
    case Value::MinusInfinity: return holdsKind(z, ZKind_Infinity, -1);
    case Value::Zero: return holdsKind(z, ZKind_Zero, 0);
    case Value::PlusOne: return holdsKind(z, ZKind_One, 1);
    case Value::MinusOne: return holdsKind(z, ZKind_One, -1);
    }
    // Reached only for a Value without a case above, which then fails the check instead of running
    // off the end of the function.
    return ::testing::AssertionFailure();
}

// The first operand's record is also the destination, so expected describes what a holds after the
// call, while b must come out as it went in.
struct BinaryCase {
    Entry a, b, expected;
};

// Runs an in-place operation over a table. Each row gets new records, so no row depends on the one
// before, and the EXPECT checks let the remaining rows run after a failure.
void checkBinary(Z* (QUILLON_CALL* operation)(Z*, const Z*), const char* name, std::initializer_list<BinaryCase> cases) {
    for (const auto& c : cases) {
        LibraryZ a, b;
        storeEntry(&a, c.a);
        storeEntry(&b, c.b);
        // The operation returns its destination, so the pointer itself is compared, not just the
        // value.
        EXPECT_EQ(operation(&a, &b), &a);
        EXPECT_TRUE(holds(a, c.expected)) << name << "(" << show(c.a) << ", " << show(c.b) << ")";
        EXPECT_TRUE(holds(b, c.b)) << name << " changed its second operand";
    }
}

constexpr Value Err = Value::Error;
constexpr Value PInf = Value::PlusInfinity;
constexpr Value MInf = Value::MinusInfinity;
constexpr Value Zero = Value::Zero;

}  // namespace

// Error wins over everything, infinity included. Infinities of equal sign keep their value and
// opposite ones give an error. Sums that cancel, such as -5 + 5, must end as the zero kind.
TEST(ResultTables, Add) {
    checkBinary(Z_Add, "Z_Add",
                {{Err, int64_t{5}, Err},  {int64_t{5}, Err, Err},   {Err, PInf, Err},         {PInf, PInf, PInf},
                 {MInf, MInf, MInf},      {PInf, MInf, Err},        {MInf, PInf, Err},        {MInf, int64_t{3}, MInf},
                 {int64_t{3}, MInf, MInf}, {PInf, Zero, PInf},      {Zero, PInf, PInf},       {int64_t{7}, Zero, int64_t{7}},
                 {Zero, int64_t{-7}, int64_t{-7}}, {Zero, Zero, Zero}, {int64_t{-5}, int64_t{3}, int64_t{-2}},
                 {int64_t{5}, int64_t{-3}, int64_t{2}}, {int64_t{-5}, int64_t{5}, Zero},
                 {int64_t{1}, int64_t{-2}, int64_t{-1}}, {int64_t{-1}, int64_t{1}, Zero},
                 {int64_t{1}, int64_t{1}, int64_t{2}}, {int64_t{-3}, int64_t{-4}, int64_t{-7}}});
}

// Here equal infinities give the error and opposite ones keep the first operand's sign. A finite
// number minus an infinity takes the opposite sign: 5 - PInf is MInf.
TEST(ResultTables, Subtract) {
    checkBinary(Z_Subtract, "Z_Subtract",
                {{Err, int64_t{5}, Err},  {Zero, Err, Err},          {PInf, MInf, PInf},       {MInf, PInf, MInf},
                 {MInf, MInf, Err},       {PInf, PInf, Err},         {MInf, int64_t{5}, MInf}, {int64_t{5}, PInf, MInf},
                 {int64_t{5}, MInf, PInf}, {Zero, MInf, PInf},       {int64_t{4}, Zero, int64_t{4}},
                 {Zero, int64_t{7}, int64_t{-7}}, {int64_t{7}, int64_t{7}, Zero},
                 {int64_t{3}, int64_t{5}, int64_t{-2}}, {int64_t{-3}, int64_t{-5}, int64_t{2}},
                 {int64_t{-3}, int64_t{5}, int64_t{-8}}, {int64_t{3}, int64_t{-5}, int64_t{8}},
                 {int64_t{2}, int64_t{1}, int64_t{1}}, {int64_t{-1}, int64_t{-1}, Zero}});
}

// Infinity times zero is an error in either order. Otherwise the signs multiply, so MInf times -3
// is PInf.
TEST(ResultTables, Multiply) {
    checkBinary(Z_Multiply, "Z_Multiply",
                {{Err, int64_t{5}, Err},   {Zero, Err, Err},          {PInf, Zero, Err},        {Zero, MInf, Err},
                 {MInf, int64_t{-3}, PInf}, {int64_t{2}, MInf, MInf}, {PInf, PInf, PInf},       {PInf, MInf, MInf},
                 {int64_t{-1}, PInf, MInf}, {Zero, int64_t{5}, Zero}, {int64_t{5}, Zero, Zero},
                 {int64_t{7}, int64_t{-1}, int64_t{-7}}, {int64_t{-1}, int64_t{7}, int64_t{-7}},
                 {int64_t{1}, int64_t{-7}, int64_t{-7}}, {int64_t{-1}, int64_t{-1}, int64_t{1}},
                 {int64_t{-6}, int64_t{-7}, int64_t{42}}, {int64_t{6}, int64_t{-7}, int64_t{-42}}});
}

// The remainder takes the divisor's sign: -7 = 2 * -4 + 1 gives 1, and 7 = -2 * -4 - 1 gives -1. A
// finite dividend is left as it is by an infinite divisor of its own sign, while an infinite
// dividend or a zero divisor gives an error.
TEST(ResultTables, Modulo) {
    checkBinary(Z_Modulo, "Z_Modulo",
                {{Err, int64_t{5}, Err},  {int64_t{5}, Err, Err},  {int64_t{5}, Zero, Err},   {Zero, Zero, Err},
                 {PInf, MInf, Err},       {int64_t{5}, PInf, int64_t{5}}, {int64_t{-5}, MInf, int64_t{-5}},
                 {PInf, int64_t{3}, Err}, {Zero, int64_t{5}, Zero}, {int64_t{9}, int64_t{-1}, Zero},
                 {int64_t{-7}, int64_t{2}, int64_t{1}}, {int64_t{7}, int64_t{-2}, int64_t{-1}},
                 {int64_t{-7}, int64_t{-2}, int64_t{-1}}, {int64_t{7}, int64_t{2}, int64_t{1}},
                 {int64_t{-6}, int64_t{2}, Zero}, {int64_t{-5}, int64_t{7}, int64_t{2}}});
}

namespace {

struct DivisionCase {
    Entry a, b, quotient, remainder;
};

}  // namespace

// The quotient rounds toward zero but the remainder has the divisor's sign, so quotient * b +
// remainder need not give back a. For -7 and 2 the results are -3 and 1, and -3 * 2 + 1 is -5. An
// infinite dividend over a finite divisor still has an infinite quotient, but its remainder is the
// error value.
TEST(ResultTables, DivideWithRemainder) {
    const DivisionCase cases[] = {
        {int64_t{7}, Zero, Err, Err},       {Zero, Zero, Err, Err},           {Err, int64_t{5}, Err, Err},
        {int64_t{5}, Err, Err, Err},        {PInf, MInf, Err, Err},           {int64_t{5}, PInf, Zero, int64_t{5}},
        {int64_t{-5}, MInf, Zero, int64_t{-5}}, {Zero, PInf, Zero, Zero},     {MInf, int64_t{3}, MInf, Err},
        {MInf, int64_t{-3}, PInf, Err},     {Zero, int64_t{5}, Zero, Zero},   {int64_t{-9}, int64_t{-1}, int64_t{9}, Zero},
        {int64_t{9}, int64_t{1}, int64_t{9}, Zero}, {int64_t{-7}, int64_t{2}, int64_t{-3}, int64_t{1}},
        {int64_t{7}, int64_t{-2}, int64_t{-3}, int64_t{-1}}, {int64_t{-7}, int64_t{-2}, int64_t{3}, int64_t{-1}},
        {int64_t{7}, int64_t{2}, int64_t{3}, int64_t{1}}, {int64_t{-6}, int64_t{2}, int64_t{-3}, Zero},
        {int64_t{-5}, int64_t{7}, Zero, int64_t{2}}, {int64_t{-1}, int64_t{5}, Zero, int64_t{4}},
        {int64_t{5}, int64_t{-7}, Zero, int64_t{-2}}, {int64_t{3}, int64_t{3}, int64_t{1}, Zero}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Z_Divide(" << show(c.a) << ", " << show(c.b) << ", r)");
        // No row expects 99, so a remainder that was never written shows up as a failure.
        LibraryZ a, b, r(99);
        storeEntry(&a, c.a);
        storeEntry(&b, c.b);
        EXPECT_EQ(Z_Divide(&a, &b, &r), &a);
        EXPECT_TRUE(holds(a, c.quotient));
        EXPECT_TRUE(holds(r, c.remainder));
        EXPECT_TRUE(holds(b, c.b));
        // The same division without a remainder destination must give the same quotient. It needs
        // a new dividend record because the first one now holds the quotient.
        LibraryZ alone;
        storeEntry(&alone, c.a);
        Z_Divide(&alone, &b, nullptr);
        EXPECT_TRUE(holds(alone, c.quotient)) << "without a remainder destination";
    }
}

// Negative counts shift right and cut the magnitude, so -5 by -1 gives -2, not the -3 of a floor,
// and -1 by -1 gives zero. Infinities and the error value become zero, even for a count of 0.
TEST(ResultTables, Shift) {
    struct ShiftCase {
        Entry z;
        intptr_t bitCount;
        Entry expected;
    };
    // Two counts are edge cases: -LimbBits moves by exactly one limb, a distance C++ leaves
    // undefined for a shift of a single limb, and INTPTR_MIN has no positive counterpart in
    // intptr_t.
    const ShiftCase cases[] = {{int64_t{1}, 1, int64_t{2}},   {int64_t{5}, -3, Zero},   {int64_t{-5}, -1, int64_t{-2}},
                               {int64_t{-1}, -1, Zero},       {PInf, 0, Zero},          {Err, 5, Zero},
                               {MInf, -3, Zero},              {int64_t{1}, 0, int64_t{1}}, {int64_t{-3}, 2, int64_t{-12}},
                               {int64_t{7}, -LimbBits, Zero}, {int64_t{7}, INTPTR_MIN, Zero},
                               {Zero, 100, Zero},             {int64_t{-6}, -1, int64_t{-3}}};
    for (const auto& c : cases) {
        LibraryZ z;
        storeEntry(&z, c.z);
        EXPECT_EQ(Z_Shift(&z, c.bitCount), &z);
        EXPECT_TRUE(holds(z, c.expected)) << "Z_Shift(" << show(c.z) << ", " << c.bitCount << ")";
    }
}

TEST(ResultTables, ShiftAcrossLimbs) {
    LibraryZ z(1);
    Z_Shift(&z, LimbBits);
    EXPECT_EQ(limbsOf(z), (Limbs{0, 1}));
    EXPECT_EQ(z.Kind, ZKind_Number);
    Z_One(&z, 1);
    // Two whole limbs of zeros come first, and the remaining 3 bits turn 1 into 8 in the third
    // limb.
    Z_Shift(&z, 2 * LimbBits + 3);
    EXPECT_EQ(limbsOf(z), (Limbs{0, 0, 8}));
    // The only set bit leaves the limb and must appear in a new one. Shifting back must then drop
    // the emptied top limb.
    assignRaw(&z, 1, ZKind_Number, {TopBit});
    Z_Shift(&z, 1);
    EXPECT_EQ(limbsOf(z), (Limbs{0, 1}));
    Z_Shift(&z, -1);
    EXPECT_EQ(limbsOf(z), (Limbs{TopBit}));
    assignRaw(&z, -1, ZKind_Number, {AllOnes, 5, 9});
    // One whole limb falls away, then 4 bits. The 9 needs exactly 4 bits, so it moves entirely
    // into the limb below and the top limb is trimmed.
    Z_Shift(&z, -LimbBits - 4);
    EXPECT_EQ(limbsOf(z), (Limbs{(QuillonLimb{5} >> 4) | (QuillonLimb{9} << (LimbBits - 4))}));
    EXPECT_EQ(z.Sign, -1);
    // A left shift too large for any record ends as the error value (the
    // 32-bit count range stays within what a 32-bit process may allocate).
    if (LimbBits == 64) {
        Z_Set(&z, 3);
        Z_Shift(&z, INTPTR_MAX);
        EXPECT_TRUE(holdsKind(z, ZKind_Error, 0));
    }
}

TEST(ResultTables, LimbBoundaries) {
    LibraryZ a, b;
    // all ones + 1 carries into a new limb.
    assignRaw(&a, 1, ZKind_Number, {AllOnes});
    // b stays 1 for the addition and for the subtraction that undoes it.
    Z_One(&b, 1);
    Z_Add(&a, &b);
    EXPECT_EQ(limbsOf(a), (Limbs{0, 1}));
    EXPECT_EQ(a.Kind, ZKind_Number);
    // 2^LimbBits - 1 trims back to one limb.
    Z_Subtract(&a, &b);
    EXPECT_EQ(limbsOf(a), (Limbs{AllOnes}));
    // Doubling a top-bit limb in one record.
    assignRaw(&a, -1, ZKind_Number, {TopBit});
    // The sum overwrites the operand it is read from. TopBit + TopBit is 2^LimbBits, so the limb
    // becomes 0 and the carry makes a second one.
    Z_Add(&a, &a);
    EXPECT_EQ(limbsOf(a), (Limbs{0, 1}));
    EXPECT_EQ(a.Sign, -1);
    // A record minus itself, multi-limb.
    assignRaw(&a, 1, ZKind_Number, {1, 2, 3});
    Z_Subtract(&a, &a);
    EXPECT_TRUE(holdsKind(a, ZKind_Zero, 0));
    // Squaring one record holding all ones.
    assignRaw(&a, -1, ZKind_Number, {AllOnes});
    Z_Multiply(&a, &a);
    // (2^LimbBits - 1)^2 is (2^LimbBits - 2) * 2^LimbBits + 1, hence a low limb of 1 and a high
    // limb of AllOnes - 1.
    EXPECT_EQ(limbsOf(a), (Limbs{1, AllOnes - 1}));
    EXPECT_EQ(a.Sign, 1);
    // (2^LimbBits) / 3 without a remainder destination.
    assignRaw(&a, 1, ZKind_Number, {0, 1});
    Z_Set(&b, 3);
    Z_Divide(&a, &b, nullptr);
    EXPECT_EQ(limbsOf(a), (Limbs{AllOnes / 3}));
    // -5 divided by a two-limb divisor 2^LimbBits + 1.
    LibraryZ r;
    Z_Set(&a, -5);
    assignRaw(&b, 1, ZKind_Number, {1, 1});
    Z_Divide(&a, &b, &r);
    EXPECT_TRUE(holdsKind(a, ZKind_Zero, 0));
    // Adding the divisor to -5 gives 2^LimbBits - 4, which is AllOnes - 3 and fits one limb.
    EXPECT_EQ(limbsOf(r), (Limbs{AllOnes - 3}));
    EXPECT_EQ(r.Sign, 1);
}

TEST(ResultTables, DivisionAliasing) {
    LibraryZ a(17), b(5);
    // b is read as the divisor and then replaced by the remainder, so it has to be set to 5 again
    // before the next division.
    Z_Divide(&a, &b, &b);
    EXPECT_EQ(Z_Get(&a), 3);
    EXPECT_EQ(Z_Get(&b), 2);
    Z_Set(&a, -17);
    Z_Set(&b, 5);
    Z_Divide(&a, &b, &b);
    EXPECT_EQ(Z_Get(&a), -3);
    EXPECT_EQ(Z_Get(&b), 3);
    Z_Set(&a, -4);
    LibraryZ r(8);
    // Dividend, divisor and quotient share one record. The 8 in r must be replaced by zero.
    Z_Divide(&a, &a, &r);
    EXPECT_TRUE(holdsKind(a, ZKind_One, 1));
    EXPECT_TRUE(holdsKind(r, ZKind_Zero, 0));
    Z_Set(&a, 12);
    Z_Modulo(&a, &a);
    EXPECT_TRUE(holdsKind(a, ZKind_Zero, 0));
    // A divisor that is also the remainder destination, decided on its value
    // on entry even where the remainder is written first.
    Z_Set(&a, 9);
    Z_One(&b, -1);
    // The exact division puts zero into b, so a quotient decided on b afterwards would see a zero
    // divisor instead of -1.
    Z_Divide(&a, &b, &b);
    EXPECT_EQ(Z_Get(&a), -9);
    EXPECT_TRUE(holdsKind(b, ZKind_Zero, 0));
    Z_Set(&a, 5);
    assignRaw(&b, -1, ZKind_Number, {1, 1});
    Z_Divide(&a, &b, &b);
    EXPECT_TRUE(holdsKind(a, ZKind_Zero, 0));
    // 5 - (2^LimbBits + 1) is -(2^LimbBits - 4), so b shrinks from two limbs to one and stays
    // negative.
    EXPECT_EQ(limbsOf(b), (Limbs{AllOnes - 3}));
    EXPECT_EQ(b.Sign, -1);
}

// Bad input: a divisor whose kind says non-zero over limbs that are all
// zero is a zero divisor, whatever its length; the remainder destination
// receives the error value too. A remainder destination that is the
// quotient destination itself gets the quotient and nothing worse.
TEST(ResultTables, DivisorOutOfNormalForm) {
    // Against the two-limb dividend these divisors are shorter, equally long and longer. Judged by
    // length alone, the four-limb one would pass for a larger divisor and give quotient zero.
    for (size_t divisorLimbs : {1, 2, 4}) {
        LibraryZ a, b, r(5);
        assignRaw(&a, 1, ZKind_Number, {7, 8});
        assignRaw(&b, -1, ZKind_Number, Limbs(divisorLimbs, 0));
        Z_Divide(&a, &b, &r);
        EXPECT_TRUE(holdsKind(a, ZKind_Error, 0)) << divisorLimbs << " zero limbs";
        EXPECT_TRUE(holdsKind(r, ZKind_Error, 0)) << divisorLimbs << " zero limbs";
        // The division left the error value in a. Without a new dividend, Z_Modulo would return an
        // error for that reason alone.
        assignRaw(&a, 1, ZKind_Number, {7, 8});
        Z_Modulo(&a, &b);
        EXPECT_TRUE(holdsKind(a, ZKind_Error, 0));
    }
    LibraryZ a, b;
    assignRaw(&a, -1, ZKind_Number, {7, 8, 9});
    assignRaw(&b, 1, ZKind_Number, {3, 1});
    // Both operands are copied to GMP before the call, because a is overwritten. With B =
    // 2^LimbBits, 9B^2 + 8B + 7 = (B + 3)(9B - 19) + 64, so the expected quotient is -(9B - 19).
    Mpz x, y, expected;
    toMpz(x, a);
    toMpz(y, b);
    mpz_tdiv_q(expected, x, y);
    Z_Divide(&a, &b, &a);
    EXPECT_TRUE(holdsValue(a, expected));
}
