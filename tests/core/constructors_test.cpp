// Constructors, 64-bit conversions, inspection and ordering.
#include <climits>

#include "support/test_support.hpp"

using namespace qt;

namespace {

constexpr int64_t Min64 = INT64_MIN;
constexpr int64_t Max64 = INT64_MAX;

// A record holding an arbitrary magnitude (limbs low first) with a sign.
void makeNumber(Z* z, intptr_t sign, const Limbs& limbs) {
    // mpz_import reads the least significant limb first (order -1) in native byte order and yields
    // a non-negative value, so the sign is applied separately.
    Mpz value;
    mpz_import(value, limbs.size(), -1, sizeof(QuillonLimb), 0, 0, limbs.data());
    if (sign < 0) mpz_neg(value, value);
    assign(z, value);
}

// Limbs of an unsigned 64-bit magnitude in this build's width.
Limbs limbs64(uint64_t magnitude) {
    if (LimbBits == 64) return {static_cast<QuillonLimb>(magnitude)};
    Limbs result{static_cast<QuillonLimb>(magnitude), static_cast<QuillonLimb>(magnitude >> 32)};
    // A normalized record has no zero top limb, so with 32-bit limbs a magnitude under 2^32 must
    // come out as one limb.
    if (result[1] == 0) result.pop_back();
    return result;
}

}  // namespace

TEST(Set, ChoosesKindSignAndLimbCount) {
    // Zero is expected with sign 0 and a single zero limb. The inner LimbBits test keeps the shift
    // count below the limb width in a 32-bit build, where the unused branch is still compiled.
    struct Case {
        int64_t value;
        intptr_t kind, sign;
        Limbs limbs;
    } cases[] = {
        {0, ZKind_Zero, 0, {0}},
        {1, ZKind_One, 1, {1}},
        {-1, ZKind_One, -1, {1}},
        {2, ZKind_Number, 1, {2}},
        {-3, ZKind_Number, -1, {3}},
        {4294967295, ZKind_Number, 1, {static_cast<QuillonLimb>(4294967295u)}},
        {4294967296, ZKind_Number, 1, LimbBits == 64 ? Limbs{QuillonLimb(1) << (LimbBits == 64 ? 32 : 0)} : Limbs{0, 1}},
        {-4294967296, ZKind_Number, -1, LimbBits == 64 ? Limbs{QuillonLimb(1) << (LimbBits == 64 ? 32 : 0)} : Limbs{0, 1}},
        {Min64, ZKind_Number, -1, LimbBits == 64 ? Limbs{TopBit} : Limbs{0, TopBit}},
        {Max64, ZKind_Number, 1, LimbBits == 64 ? Limbs{TopBit - 1} : Limbs{AllOnes, TopBit - 1}},
    };
    for (const Case& c : cases) {
        LibraryZ z;
        EXPECT_EQ(Z_Set(&z, c.value), &z);
        EXPECT_EQ(z.Kind, c.kind) << c.value;
        EXPECT_EQ(z.Sign, c.sign) << c.value;
        EXPECT_EQ(limbsOf(z), c.limbs) << c.value;
        EXPECT_EQ(Z_Get(&z), c.value);
    }
}

TEST(Set, RoundTripsThroughGet) {
    Random random;
    LibraryZ z;
    for (int i = 0; i < 20000; ++i) {
        // The random shift spreads the values from full width down to a few bits, and an
        // arithmetic shift leaves negative draws negative.
        int64_t value = static_cast<int64_t>(random.next()) >> random.below(64);
        Z_Set(&z, value);
        ASSERT_EQ(Z_Get(&z), value) << random.trace();
        Mpz expected;
        mpz_set_si(expected, static_cast<long>(value));
        // Where long has 32 bits, mpz_set_si cannot take the whole value, so it is rebuilt as high
        // * 2^32 + low. The high half is floored and the low half is non-negative: -1 gives -1 *
        // 2^32 + 4294967295.
        if (sizeof(long) < 8) {
            mpz_set_si(expected, static_cast<long>(value >> 32));
            mpz_mul_2exp(expected, expected, 32);
            mpz_add_ui(expected, expected, static_cast<unsigned long>(value & 0xffffffff));
        }
        ASSERT_TRUE(holdsValue(z, expected)) << value;
    }
}

TEST(Get, SaturatesAndMapsSpecialValues) {
    // A magnitude of 2^63 is one too large for a positive result, but with a negative sign it is
    // exactly Min64. Larger magnitudes clamp to the limit on their own side.
    struct Case {
        intptr_t sign;
        Limbs limbs;
        int64_t expected;
    } cases[] = {
        {1, limbs64(uint64_t{1} << 63), Max64},
        {-1, limbs64(uint64_t{1} << 63), Min64},
        {1, limbs64(~uint64_t{0}), Max64},
        {-1, limbs64(~uint64_t{0}), Min64},
        {1, LimbBits == 64 ? Limbs{0, 1} : Limbs{0, 0, 1}, Max64},
        {-1, LimbBits == 64 ? Limbs{1, 1} : Limbs{1, 0, 1}, Min64},
    };
    for (const Case& c : cases) {
        LibraryZ z;
        makeNumber(&z, c.sign, c.limbs);
        EXPECT_EQ(Z_Get(&z), c.expected) << describe(z);
    }
    LibraryZ special;
    EXPECT_EQ(Z_Get(Z_Infinity(&special, 1)), Max64);
    EXPECT_EQ(Z_Get(Z_Infinity(&special, -1)), Min64);
    EXPECT_EQ(Z_Get(Z_Error(&special)), 0);
}

TEST(IsQuad, JudgesTheLimbsOnly) {
    LibraryZ z;
    EXPECT_EQ(Z_IsQuad(Z_Set(&z, Max64)), 1);
    // Min64 fits an int64_t, yet its magnitude 2^63 sets the top bit, and the sign is not
    // considered, so the answer is 0.
    EXPECT_EQ(Z_IsQuad(Z_Set(&z, Min64)), 0);
    EXPECT_EQ(Z_IsQuad(Z_Set(&z, 4294967296)), 1);
    EXPECT_EQ(Z_IsQuad(Z_Set(&z, -7)), 1);
    EXPECT_EQ(Z_IsQuad(Z_Error(&z)), 1);
    EXPECT_EQ(Z_IsQuad(Z_Infinity(&z, -1)), 1);
    makeNumber(&z, 1, LimbBits == 64 ? Limbs{0, 1} : Limbs{0, 0, 1});
    EXPECT_EQ(Z_IsQuad(&z), 0);
}

// A result of 1 does not mean the value is 0; a caller must look at Kind to tell zero, error and
// infinity apart.
TEST(IsZero, TreatsSpecialValuesAsZeroMagnitude) {
    LibraryZ z;
    EXPECT_EQ(Z_IsZero(Z_Zero(&z)), 1);
    EXPECT_EQ(Z_IsZero(Z_Error(&z)), 1);
    EXPECT_EQ(Z_IsZero(Z_Infinity(&z, 1)), 1);
    EXPECT_EQ(Z_IsZero(Z_Infinity(&z, -1)), 1);
    EXPECT_EQ(Z_IsZero(Z_Set(&z, -3)), 0);
    EXPECT_EQ(Z_IsZero(Z_One(&z, 1)), 0);
}

TEST(Sign, NegateAndAbsoluteTouchOnlyTheSign) {
    LibraryZ z;
    Z_Zero(&z);
    Z_Neg(&z);
    // Negating zero must keep sign 0, since a signed zero would break the normal form.
    EXPECT_TRUE(holdsKind(z, ZKind_Zero, 0));
    Z_Infinity(&z, 1);
    EXPECT_EQ(Z_Sign(Z_Neg(&z)), -1);
    EXPECT_EQ(z.Kind, ZKind_Infinity);
    EXPECT_EQ(Z_Sign(Z_Abs(&z)), 1);
    Z_Set(&z, -42);
    EXPECT_EQ(Z_Get(Z_Abs(&z)), 42);
    EXPECT_EQ(Z_Get(Z_Neg(&z)), -42);
    EXPECT_EQ(Z_Sign(Z_Error(&z)), 0);
}

TEST(Compare, OrdersBySignThenMagnitude) {
    LibraryZ error, zero, plusOne, minusOne, five, minusFive, plusInfinity, minusInfinity;
    Z_Error(&error);
    Z_Zero(&zero);
    Z_One(&plusOne, 1);
    Z_One(&minusOne, -1);
    Z_Set(&five, 5);
    Z_Set(&minusFive, -5);
    Z_Infinity(&plusInfinity, 1);
    Z_Infinity(&minusInfinity, -1);
    // Infinity has a zero magnitude, so it ranks above 0 by sign but below 5 by magnitude; minus
    // infinity likewise lies between -5 and 0. The error value has sign 0 and compares equal to
    // zero.
    struct Case {
        Z* a;
        Z* b;
        intptr_t expected;
    } cases[] = {
        {&error, &zero, 0},           {&error, &plusOne, -1},         {&error, &minusOne, 1},
        {&plusInfinity, &five, -1},   {&minusInfinity, &minusFive, 1}, {&minusFive, &minusInfinity, -1},
        {&minusInfinity, &zero, -1},  {&zero, &plusInfinity, -1},      {&error, &error, 0},
        {&plusInfinity, &plusInfinity, 0}, {&five, &five, 0},           {&minusOne, &plusOne, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Z_Compare(c.a, c.b), c.expected) << describe(*c.a) << " vs " << describe(*c.b);
        EXPECT_EQ(Z_Compare(c.b, c.a), -c.expected) << describe(*c.b) << " vs " << describe(*c.a);
    }
}

TEST(Compare, AgreesWithGmpOnMultiLimbValues) {
    Random random;
    LibraryZ a, b;
    for (int i = 0; i < 2000; ++i) {
        Mpz x, y;
        random.number(x, 1 + random.below(6));
        // Independent draws would hardly ever match, so about a quarter of the pairs start equal.
        // The sign flip below then also gives equal magnitudes with opposite signs.
        if (random.below(4) == 0) mpz_set(y, x);
        else random.number(y, 1 + random.below(6));
        if (random.below(3) == 0) mpz_neg(y, y);
        assign(&a, x);
        assign(&b, y);
        int expected = mpz_cmp(x, y);
        // mpz_cmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
        expected = (expected > 0) - (expected < 0);
        ASSERT_EQ(Z_Compare(&a, &b), expected) << describe(a) << " vs " << describe(b) << " " << random.trace();
    }
}
