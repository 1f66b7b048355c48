// The decimal logarithm estimate, against log10 of GMP's leading bits.
#include <cmath>

#include "support/numtheory_support.hpp"

using namespace qt;

namespace {

// log10 |value| from GMP's double mantissa and binary exponent.
double referenceLog(const mpz_t value) {
    long exponent = 0;
    double mantissa = mpz_get_d_2exp(&exponent, value);
    return std::log10(std::fabs(mantissa)) + static_cast<double>(exponent) * std::log10(2.0);
}

void expectNearReference(const mpz_t value) {
    LibraryZ z;
    assign(&z, value);
    const double expected = referenceLog(value);
    EXPECT_NEAR(Z_Log(&z), expected, 1e-13 * std::fmax(1.0, expected)) << describe(z);
}

}  // namespace

TEST(LogEstimate, SmallValuesAndSigns) {
    LibraryZ z(1000);
    EXPECT_NEAR(Z_Log(&z), 3.0, 1e-15);
    Z_Set(&z, -1000);
    EXPECT_NEAR(Z_Log(&z), 3.0, 1e-15);
    Z_Set(&z, 1);
    EXPECT_EQ(Z_Log(&z), 0.0);
}

TEST(LogEstimate, ZeroMagnitudesGiveMinusInfinity) {
    for (const Value& value : {integer(0), ErrorValue, PlusInfinity, MinusInfinity}) {
        LibraryZ z;
        store(&z, value);
        const double result = Z_Log(&z);
        EXPECT_TRUE(std::isinf(result) && result < 0) << value << " gave " << result;
    }
}

TEST(LogEstimate, PowersOfTwoAroundTheWindowSizes) {
    // 2^63 has a top byte of 0x80 at index 7 (seven-byte window from byte 1);
    // 2^64 sits in the next limb of the 64-bit builds.
    LibraryZ z;
    for (int exponent : {7, 8, 55, 56, 62, 63, 64, 65, 127, 128, 1000}) {
        Mpz value;
        mpz_ui_pow_ui(value, 2, static_cast<unsigned long>(exponent));
        assign(&z, value);
        EXPECT_NEAR(Z_Log(&z), exponent * std::log10(2.0), 1e-13 * exponent) << "2^" << exponent;
    }
    Mpz twoTo64;
    mpz_ui_pow_ui(twoTo64, 2, 64);
    assign(&z, twoTo64);
    EXPECT_NEAR(Z_Log(&z), 19.265919722494797, 1e-14);
}

TEST(LogEstimate, WindowBoundaryBytes) {
    // Top bytes just below and at 0x80, at byte positions on both sides of
    // the window sizes, and all-ones runs whose dropped bytes matter least.
    for (int topIndex : {0, 5, 6, 7, 8, 9, 15, 16, 40}) {
        for (unsigned long topByte : {0x01ul, 0x7Ful, 0x80ul, 0xFFul}) {
            for (bool fillBelow : {false, true}) {
                Mpz value(static_cast<long>(topByte));
                mpz_mul_2exp(value, value, 8 * static_cast<unsigned long>(topIndex));
                if (fillBelow && topIndex > 0) {
                    Mpz ones(1);
                    mpz_mul_2exp(ones, ones, 8 * static_cast<unsigned long>(topIndex));
                    mpz_sub_ui(ones, ones, 1);
                    mpz_ior(value, value, ones);
                }
                expectNearReference(value);
            }
        }
    }
}

TEST(LogEstimate, RandomValuesOfManyLengths) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 300; ++round) {
        Mpz value;
        random.number(value, 1 + random.below(40));
        expectNearReference(value);
    }
}
