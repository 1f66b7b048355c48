// Every signed operation against GMP on seeded random operands from one limb
// to several thousand, with long runs of one and zero bits, zero and one
// among them, both signs, host and library storage, and the aliasing the
// operations allow.
#include <cmath>
#include <memory>

#include "support/arith_support.hpp"

using namespace qt;

namespace {

constexpr size_t LargestLimbCount = 3000;

class RandomAgainstGmp : public ::testing::Test {
protected:
    void SetUp() override { installHostCallbacks(); }
    void TearDown() override { clearStorageCalls(); }

    // Limb counts spread evenly on a logarithmic scale up to `largest`.
    size_t limbCount(size_t largest = LargestLimbCount) {
        double fraction = static_cast<double>(random.below(1 << 20)) / (1 << 20);
        size_t count = static_cast<size_t>(std::pow(static_cast<double>(largest), fraction));
        return (count == 0 ? 1 : count) + (random.below(4) == 0 ? random.below(3) : 0);
    }

    // A random value of about `count` limbs; now and then 0 or +-1.
    void operand(mpz_t out, size_t count) {
        switch (random.below(16)) {
        case 0: mpz_set_ui(out, 0); return;
        case 1: mpz_set_si(out, random.below(2) == 0 ? 1 : -1); return;
        default: random.number(out, count);
        }
    }

    // A record with host or library storage, at random.
    std::unique_ptr<Z, void (*)(Z*)> record() {
        if (random.below(2) == 0) return {new LibraryZ, [](Z* z) { delete static_cast<LibraryZ*>(z); }};
        return {new HostZ, [](Z* z) { delete static_cast<HostZ*>(z); }};
    }

    std::string where(int round, const mpz_t x, const mpz_t y) const {
        std::ostringstream out;
        out << "round " << round << ", operands of " << mpz_size(x) << " and " << mpz_size(y) << " GMP limbs, "
            << random.trace();
        return out.str();
    }

    Random random;
};

// c := x op y for the three ring operations, by name.
enum class Ring { Add, Subtract, Multiply };

void expectedRing(mpz_t out, Ring operation, const mpz_t x, const mpz_t y) {
    switch (operation) {
    case Ring::Add: mpz_add(out, x, y); break;
    case Ring::Subtract: mpz_sub(out, x, y); break;
    case Ring::Multiply: mpz_mul(out, x, y); break;
    }
}

Z* applyRing(Ring operation, Z* a, Z* b) {
    switch (operation) {
    case Ring::Add: return Z_Add(a, b);
    case Ring::Subtract: return Z_Subtract(a, b);
    case Ring::Multiply: return Z_Multiply(a, b);
    }
    return nullptr;
}

}  // namespace

TEST_F(RandomAgainstGmp, AddSubtractMultiply) {
    for (Ring operation : {Ring::Add, Ring::Subtract, Ring::Multiply}) {
        for (int round = 0; round < 150; ++round) {
            Mpz x, y, expected;
            size_t count = limbCount();
            operand(x, count);
            // Equal or nearby lengths half the time, so carries and
            // cancellations between similar magnitudes are common.
            operand(y, random.below(2) == 0 ? count : limbCount());
            if (round % 7 == 0) mpz_set(y, x);
            if (round % 7 == 1) mpz_neg(y, x);
            auto a = record();
            auto b = record();
            assign(a.get(), x);
            assign(b.get(), y);
            expectedRing(expected, operation, x, y);
            ASSERT_EQ(applyRing(operation, a.get(), b.get()), a.get());
            ASSERT_TRUE(holdsValue(*a, expected)) << where(round, x, y);
            ASSERT_TRUE(holdsValue(*b, y)) << "second operand changed, " << where(round, x, y);
            // The same record as both operands.
            assign(a.get(), x);
            expectedRing(expected, operation, x, x);
            applyRing(operation, a.get(), a.get());
            ASSERT_TRUE(holdsValue(*a, expected)) << "one record twice, " << where(round, x, x);
            clearStorageCalls();
        }
    }
}

TEST_F(RandomAgainstGmp, Shift) {
    for (int round = 0; round < 300; ++round) {
        Mpz x, expected;
        size_t count = limbCount(1000);
        operand(x, count);
        intptr_t span = static_cast<intptr_t>(count + 2) * LimbBits;
        intptr_t bitCount = static_cast<intptr_t>(random.below(2 * span + 1)) - span;
        auto z = record();
        assign(z.get(), x);
        if (bitCount >= 0) mpz_mul_2exp(expected, x, static_cast<mp_bitcnt_t>(bitCount));
        else mpz_tdiv_q_2exp(expected, x, static_cast<mp_bitcnt_t>(-bitCount));
        ASSERT_EQ(Z_Shift(z.get(), bitCount), z.get());
        ASSERT_TRUE(holdsValue(*z, expected)) << "shift by " << bitCount << ", " << where(round, x, x);
        clearStorageCalls();
    }
}

// Quotient toward zero, remainder with the divisor's sign: GMP's truncating
// quotient and flooring remainder.
TEST_F(RandomAgainstGmp, DivideAndModulo) {
    for (int round = 0; round < 400; ++round) {
        Mpz x, y, quotient, remainder;
        size_t divisorCount = limbCount();
        operand(y, divisorCount);
        if (mpz_sgn(y.value) == 0) mpz_set_ui(y, 3);
        size_t extra = random.below(3) == 0 ? random.below(3) : limbCount(LargestLimbCount);
        operand(x, random.below(8) == 0 ? limbCount() : divisorCount + extra - 1);
        if (round % 5 == 2) {
            // Just above or below a multiple of the divisor.
            Mpz factor;
            random.number(factor, extra);
            mpz_mul(x, y, factor);
            if (random.below(2) == 0) mpz_add_ui(x, x, 1);
            else mpz_sub_ui(x, x, 1);
        }
        mpz_tdiv_q(quotient, x, y);
        mpz_fdiv_r(remainder, x, y);

        auto a = record();
        auto b = record();
        auto r = record();
        assign(a.get(), x);
        assign(b.get(), y);
        assign(r.get(), x);
        ASSERT_EQ(Z_Divide(a.get(), b.get(), r.get()), a.get());
        ASSERT_TRUE(holdsValue(*a, quotient)) << "quotient, " << where(round, x, y);
        ASSERT_TRUE(holdsValue(*r, remainder)) << "remainder, " << where(round, x, y);
        ASSERT_TRUE(holdsValue(*b, y)) << "divisor changed, " << where(round, x, y);

        assign(a.get(), x);
        Z_Divide(a.get(), b.get(), nullptr);
        ASSERT_TRUE(holdsValue(*a, quotient)) << "quotient alone, " << where(round, x, y);

        assign(a.get(), x);
        Z_Divide(a.get(), b.get(), b.get());
        ASSERT_TRUE(holdsValue(*a, quotient)) << "divisor as remainder destination, " << where(round, x, y);
        ASSERT_TRUE(holdsValue(*b, remainder)) << "divisor as remainder destination, " << where(round, x, y);

        assign(a.get(), x);
        assign(b.get(), y);
        ASSERT_EQ(Z_Modulo(a.get(), b.get()), a.get());
        ASSERT_TRUE(holdsValue(*a, remainder)) << "modulo, " << where(round, x, y);
        clearStorageCalls();
    }
}

// Long divisors and quotients, around the lengths where the division
// switches to halving blocks (80 limbs, odd lengths padded, two and three
// blocks), with all-ones operands and divisors that are a top bit over
// zeros, where quotient estimates of b^h - 1 and corrections are common.
TEST_F(RandomAgainstGmp, LongDivisorShapes) {
    const size_t divisorCounts[] = {79, 80, 81, 159, 160, 161, 320, 333, 700};
    for (size_t divisorCount : divisorCounts) {
        const size_t dividendCounts[] = {divisorCount + 79, divisorCount + 80, 2 * divisorCount,
                                         2 * divisorCount + 1, 3 * divisorCount + 7};
        for (size_t dividendCount : dividendCounts) {
            for (int pattern = 0; pattern < 4; ++pattern) {
                Limbs dividendLimbs = pattern == 1 ? Limbs(dividendCount, AllOnes) : random.limbs(dividendCount);
                Limbs divisorLimbs = random.limbs(divisorCount);
                if (pattern == 1 || pattern == 3) divisorLimbs.assign(divisorCount, AllOnes);
                if (pattern == 2) {
                    divisorLimbs.assign(divisorCount, 0);
                    divisorLimbs.back() = TopBit >> random.below(3);
                    divisorLimbs[0] = random.below(2);
                }
                Mpz x, y, quotient, remainder;
                limbsToMpz(x, dividendLimbs.data(), dividendCount);
                limbsToMpz(y, divisorLimbs.data(), divisorCount);
                if (random.below(2) == 0) mpz_neg(x, x);
                mpz_tdiv_q(quotient, x, y);
                mpz_fdiv_r(remainder, x, y);
                LibraryZ a, b, r;
                assign(&a, x);
                assign(&b, y);
                Z_Divide(&a, &b, &r);
                ASSERT_TRUE(holdsValue(a, quotient)) << dividendCount << " / " << divisorCount << " limbs, pattern "
                                                     << pattern << ", " << random.trace();
                ASSERT_TRUE(holdsValue(r, remainder)) << dividendCount << " / " << divisorCount << " limbs, pattern "
                                                      << pattern << ", " << random.trace();
            }
        }
    }
}

// Products long enough for the five-product split, around its threshold
// (150 limbs) and around the two-thirds balance it needs, with all-ones
// operands (every evaluation carries), alternating runs (the evaluation at
// -1 changes sign) and squares of one record.
TEST_F(RandomAgainstGmp, LongProductShapes) {
    const std::pair<size_t, size_t> shapes[] = {{149, 149}, {150, 150}, {151, 151}, {150, 300}, {201, 300},
                                                {202, 300}, {203, 301}, {450, 451}, {1000, 1000}, {2000, 1500},
                                                {2500, 2500}};
    for (auto [firstCount, secondCount] : shapes) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            Limbs firstLimbs = pattern == 0 ? Limbs(firstCount, AllOnes) : random.limbs(firstCount);
            Limbs secondLimbs = pattern == 0 ? Limbs(secondCount, AllOnes) : random.limbs(secondCount);
            Mpz x, y, expected;
            limbsToMpz(x, firstLimbs.data(), firstCount);
            limbsToMpz(y, secondLimbs.data(), secondCount);
            mpz_mul(expected, x, y);
            LibraryZ a, b;
            assign(&a, x);
            assign(&b, y);
            Z_Multiply(&a, &b);
            ASSERT_TRUE(holdsValue(a, expected))
                << firstCount << " x " << secondCount << " limbs, pattern " << pattern << ", " << random.trace();
            assign(&a, x);
            Z_Multiply(&b, &a);
            ASSERT_TRUE(holdsValue(b, expected)) << "swapped, " << firstCount << " x " << secondCount;
            mpz_mul(expected, x, x);
            Z_Multiply(&a, &a);
            ASSERT_TRUE(holdsValue(a, expected)) << "square of " << firstCount << " limbs, " << random.trace();
        }
    }
}

namespace {

// Below this many limbs (shorter operand) Z_Multiply never takes the
// transform product; above it, when the transform's length is well used.
constexpr size_t TransformThreshold = 1000;

::testing::AssertionResult productOfLimbsMatches(const Limbs& firstLimbs, const Limbs& secondLimbs) {
    Mpz x, y, expected;
    limbsToMpz(x, firstLimbs.data(), firstLimbs.size());
    limbsToMpz(y, secondLimbs.data(), secondLimbs.size());
    mpz_mul(expected, x, y);
    LibraryZ a, b;
    assign(&a, x);
    assign(&b, y);
    Z_Multiply(&a, &b);
    if (!holdsValue(a, expected)) return holdsValue(a, expected) << " (product)";
    assign(&a, x);
    mpz_mul(expected, x, x);
    Z_Multiply(&a, &a);
    if (!holdsValue(a, expected)) return holdsValue(a, expected) << " (square of the first)";
    return ::testing::AssertionSuccess();
}

}  // namespace

// The transform product around its threshold and where its length or the
// width of the fields it cuts the operands into changes (1376 and 2720
// limbs fill 2^11 and 2^12 points with 64-bit limbs; a shorter operand of
// 2^k + 1 limbs narrows the fields), with all-ones operands, whose
// coefficients come nearest the bound the three primes must cover, and
// operands of one top bit over zeros, whose coefficients are mostly zero.
TEST_F(RandomAgainstGmp, TransformProductShapes) {
    const size_t t = TransformThreshold;
    const std::pair<size_t, size_t> shapes[] = {
        {t - 1, t - 1}, {t, t},       {t + 1, t + 1}, {1200, 1200}, {1376, 1376}, {1377, 1377}, {2 * t, 2 * t},
        {2048, 2049},   {2049, 2049}, {2720, 2720},   {2721, 2721}, {4096, 4096}, {t, 3 * t + 7}, {1200, 7001}};
    for (auto [firstCount, secondCount] : shapes) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            Limbs firstLimbs = pattern == 0 ? Limbs(firstCount, AllOnes) : random.limbs(firstCount);
            Limbs secondLimbs = pattern == 0 ? Limbs(secondCount, AllOnes) : random.limbs(secondCount);
            if (pattern == 2) {
                firstLimbs.assign(firstCount, 0);
                firstLimbs.back() = TopBit;
            }
            ASSERT_TRUE(productOfLimbsMatches(firstLimbs, secondLimbs))
                << firstCount << " x " << secondCount << " limbs, pattern " << pattern << ", " << random.trace();
            ASSERT_TRUE(productOfLimbsMatches(secondLimbs, firstLimbs))
                << "swapped, " << firstCount << " x " << secondCount << " limbs, pattern " << pattern << ", "
                << random.trace();
        }
    }
}

// Unbalanced products are cut into pieces of the shorter operand's length:
// pieces that divide the longer operand exactly, a short top piece, a top
// piece of one limb, and shorter operands on both sides of the split and
// transform thresholds.
TEST_F(RandomAgainstGmp, UnbalancedProductPieces) {
    const std::pair<size_t, size_t> shapes[] = {{52, 104},  {52, 105},   {52, 1000}, {53, 10001}, {100, 199},
                                                {100, 200}, {100, 201},  {151, 999}, {700, 5000}, {1499, 3000},
                                                {1500, 7001}};
    for (auto [shorterCount, longerCount] : shapes) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            Limbs shorterLimbs = pattern == 0 ? Limbs(shorterCount, AllOnes) : random.limbs(shorterCount);
            Limbs longerLimbs = pattern == 0 ? Limbs(longerCount, AllOnes) : random.limbs(longerCount);
            ASSERT_TRUE(productOfLimbsMatches(longerLimbs, shorterLimbs))
                << longerCount << " x " << shorterCount << " limbs, pattern " << pattern << ", " << random.trace();
            ASSERT_TRUE(productOfLimbsMatches(shorterLimbs, longerLimbs))
                << shorterCount << " x " << longerCount << " limbs, pattern " << pattern << ", " << random.trace();
        }
    }
}

// A destination with library storage is scaled in place by a one-limb
// factor; the product must be the same whichever side is the short one and
// whichever storage the destination has.
TEST(MultiplyAgainstGmp, LongTimesOneLimbInBothOrders) {
    Random random;
    for (size_t longCount : {63u, 64u, 65u, 200u, 1500u}) {
        for (int trial = 0; trial < 6; ++trial) {
            Mpz longValue, shortValue, expected;
            random.number(longValue, longCount);
            random.number(shortValue, 1);
            if (mpz_cmpabs_ui(shortValue, 1) <= 0) mpz_set_si(shortValue, -3);
            mpz_mul(expected, longValue, shortValue);
            for (bool longFirst : {true, false}) {
                LibraryZ library, operand;
                HostZ host;
                installHostCallbacks();
                for (Z* destination : {static_cast<Z*>(&library), static_cast<Z*>(&host)}) {
                    assign(destination, longFirst ? longValue : shortValue);
                    assign(&operand, longFirst ? shortValue : longValue);
                    Z_Multiply(destination, &operand);
                    ASSERT_TRUE(holdsValue(*destination, expected)) << longCount << " " << random.trace();
                }
            }
        }
    }
}
