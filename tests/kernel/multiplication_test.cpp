// The limb product against GMP: thresholds of the split, carries of the half
// sums, unbalanced operands, squaring, and guard limbs around the product.
#include "support/arith_support.hpp"

using namespace qt;

namespace {

constexpr size_t Threshold = 52;

// Multiplies through the export into a guarded, zero-filled product and
// checks it against GMP.
::testing::AssertionResult productMatches(const Limbs& first, const Limbs& second) {
    GuardedLimbs product(first.size() + second.size());
    intptr_t result = MemoryArithmetic_Multiplication(product.data(), first.data(), byteLength(first.size()),
                                                      second.data(), byteLength(second.size()));
    if (result != 0) return ::testing::AssertionFailure() << "result " << result;
    if (!product.guardsIntact()) return product.guardsIntact();
    Mpz x, y, expected;
    limbsToMpz(x, first.data(), first.size());
    limbsToMpz(y, second.data(), second.size());
    mpz_mul(expected, x, y);
    if (product.contents() != mpzToLimbs(expected, product.size()))
        return ::testing::AssertionFailure() << first.size() << " x " << second.size() << " limbs differ";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult squareMatches(const Limbs& operand) {
    GuardedLimbs product(2 * operand.size());
    MemoryArithmetic_Multiplication(product.data(), operand.data(), byteLength(operand.size()), operand.data(),
                                    byteLength(operand.size()));
    if (!product.guardsIntact()) return product.guardsIntact();
    Mpz x, expected;
    limbsToMpz(x, operand.data(), operand.size());
    mpz_mul(expected, x, x);
    if (product.contents() != mpzToLimbs(expected, product.size()))
        return ::testing::AssertionFailure() << "square of " << operand.size() << " limbs differs";
    return ::testing::AssertionSuccess();
}

Limbs allOnes(size_t count) { return Limbs(count, AllOnes); }

}  // namespace

TEST(LimbProduct, OneLimbAllOnes) {
    Limbs ones{AllOnes};
    QuillonLimb product[2] = {0, 0};
    MemoryArithmetic_Multiplication(product, ones.data(), LimbBytes, ones.data(), LimbBytes);
    EXPECT_EQ(product[0], 1u);
    EXPECT_EQ(product[1], AllOnes - 1);
}

// Around the threshold and the split points, with operands whose halves are
// all ones so that both half sums carry into their extra limb, in both
// operand orders and as a square.
TEST(LimbProduct, ThresholdsAndHalfSumCarries) {
    Random random;
    const std::pair<size_t, size_t> shapes[] = {
        {1, 1},   {1, 7},    {51, 51},  {51, 52},  {52, 51},   {52, 52},    {53, 53},     {52, 53},
        {53, 52}, {51, 10000}, {52, 1000}, {53, 1000}, {103, 104}, {104, 104}, {105, 210}, {209, 417},
        {52, 105}, {300, 1200}, {1000, 52}};
    for (auto [firstCount, secondCount] : shapes) {
        SCOPED_TRACE(::testing::Message() << firstCount << " x " << secondCount << ", " << random.trace());
        EXPECT_TRUE(productMatches(allOnes(firstCount), allOnes(secondCount)));
        EXPECT_TRUE(productMatches(random.limbs(firstCount), random.limbs(secondCount)));
        Limbs first = random.limbs(firstCount);
        Limbs second = random.limbs(secondCount);
        EXPECT_TRUE(productMatches(second, first));
        EXPECT_TRUE(productMatches(first, second));
    }
}

// The half sums catch a carry when a half is all ones; a split operand with
// all-ones low half and a high half just above zero, or the reverse, puts
// the carry limb of one half sum to work while the other stays zero.
TEST(LimbProduct, LopsidedHalves) {
    for (size_t count : {Threshold, Threshold + 1, 2 * Threshold, 2 * Threshold + 1, 3 * Threshold + 5}) {
        SCOPED_TRACE(::testing::Message() << count << " limbs");
        size_t half = (count + 1) / 2;
        Limbs lowOnes(count, 0), highOnes(count, 0);
        for (size_t i = 0; i < count; ++i) (i < half ? lowOnes : highOnes)[i] = AllOnes;
        lowOnes[count - 1] = 1;
        highOnes[0] = 1;
        EXPECT_TRUE(productMatches(lowOnes, highOnes));
        EXPECT_TRUE(productMatches(highOnes, lowOnes));
        EXPECT_TRUE(squareMatches(lowOnes));
        EXPECT_TRUE(squareMatches(highOnes));
    }
}

TEST(LimbProduct, SquaresBesideGeneralProducts) {
    Random random;
    for (size_t count : {1, 2, 51, 52, 53, 104, 105, 211, 500, 1500}) {
        SCOPED_TRACE(::testing::Message() << count << " limbs, " << random.trace());
        Limbs operand = random.limbs(count);
        EXPECT_TRUE(squareMatches(operand));
        EXPECT_TRUE(squareMatches(allOnes(count)));
        Limbs copy = operand;
        EXPECT_TRUE(productMatches(operand, copy));
    }
}

// Seeded random shapes from one limb to several thousand, balanced and not.
TEST(LimbProduct, RandomShapesAgainstGmp) {
    Random random;
    for (int round = 0; round < 60; ++round) {
        size_t scale = round < 30 ? 120 : 4000;
        size_t firstCount = 1 + random.below(scale);
        size_t secondCount = 1 + random.below(round % 3 == 0 ? 60 : scale);
        Limbs first = random.limbs(firstCount);
        Limbs second = random.limbs(secondCount);
        ASSERT_TRUE(productMatches(first, second))
            << "round " << round << ", " << firstCount << " x " << secondCount << ", " << random.trace();
    }
}

// An empty operand leaves the destination alone.
TEST(LimbProduct, EmptyOperandTouchesNothing) {
    Limbs operand{5, 7};
    GuardedLimbs product(2, 0x77);
    EXPECT_EQ(MemoryArithmetic_Multiplication(product.data(), operand.data(), 0, operand.data(), byteLength(2)),
              0);
    EXPECT_EQ(product.contents(), Limbs(2, 0x77));
    EXPECT_TRUE(product.guardsIntact());
}
