// Decimal text of records: the words of the special kinds, the small kinds,
// the general conversion against GMP, and the lifetime of text results.
#include "support/text_support.hpp"

using namespace qt;

namespace {

std::string textOfRaw(intptr_t sign, intptr_t kind, const Limbs& limbs) {
    LibraryZ z;
    assignRaw(&z, sign, kind, limbs);
    return decimalOf(&z);
}

}  // namespace

TEST(DecimalFormat, SpecialKindsAndUnusualFields) {
    struct Case {
        intptr_t sign, kind;
        Limbs limbs;
        const char* text;
    };
    const Case cases[] = {
        {0, ZKind_Error, {0}, "Error"},
        {1, ZKind_Error, {5, 7}, "Error"},
        {1, ZKind_Infinity, {0}, "Infinity"},
        {-1, ZKind_Infinity, {0}, "-Infinity"},
        {0, ZKind_Infinity, {0}, "-Infinity"},
        {0, ZKind_Zero, {0}, "0"},
        {1, ZKind_One, {1}, "1"},
        {-1, ZKind_One, {1}, "-1"},
        {-1, ZKind_One, {7}, "-7"},       // kinds 0 and 1 print Sign x first limb
        {3, ZKind_Zero, {5}, "15"},
        {1, ZKind_One, {AllOnes}, "-1"},  // the limb read as a signed word
        {0, ZKind_Number, {12345}, ""},   // no sign, no text
        {1, ZKind_Number, {0, 0, 0}, ""}, // all-zero limbs give no digits
        {-1, ZKind_Number, {0, 0}, "-"},
        {-1, ZKind_Number, {42, 0, 0}, "-42"},
        {1, 7, {42}, "42"},               // an undefined kind converts its limbs
    };
    for (const auto& c : cases) EXPECT_EQ(textOfRaw(c.sign, c.kind, c.limbs), c.text) << "kind " << c.kind;
}

TEST(DecimalFormat, ChunkBoundaries) {
    if (LimbBits == 64) {
        EXPECT_EQ(textOfRaw(1, ZKind_Number, {static_cast<QuillonLimb>(1000000000000000000ull)}), "1" + std::string(18, '0'));
        EXPECT_EQ(textOfRaw(1, ZKind_Number, {0, 1}), "18446744073709551616");
        EXPECT_EQ(textOfRaw(-1, ZKind_Number, {static_cast<QuillonLimb>(999999999999999999ull)}), "-" + std::string(18, '9'));
    } else {
        EXPECT_EQ(textOfRaw(1, ZKind_Number, {1000000000u}), "1000000000");
        EXPECT_EQ(textOfRaw(1, ZKind_Number, {0, 1}), "4294967296");
        EXPECT_EQ(textOfRaw(1, ZKind_Number, {999999999u}), "999999999");
    }
    // Powers of ten around every chunk boundary keep all their digits.
    Mpz value;
    for (unsigned exponent = 1; exponent < 80; ++exponent) {
        for (long delta : {-1L, 0L, 1L}) {
            mpz_ui_pow_ui(value, 10, exponent);
            if (delta < 0) mpz_sub_ui(value, value, 1);
            if (delta > 0) mpz_add_ui(value, value, 1);
            LibraryZ z;
            assign(&z, value);
            EXPECT_EQ(decimalOf(&z), decimal(value)) << "10^" << exponent << " + " << delta;
        }
    }
}

// Values next to powers of ten of whole chunks, which is where long
// conversions split: a quotient or remainder of a split is then zero, all
// nines, or one short.
TEST(DecimalFormat, ValuesAtTheSplittingPowers) {
    const unsigned chunkDigits = LimbBits == 64 ? 18 : 9;
    Mpz value, power;
    for (unsigned doubling = 0; doubling <= 9; ++doubling) {
        const unsigned exponent = chunkDigits << doubling;
        for (unsigned e : {exponent - 1, exponent, exponent + 1, 2 * exponent, 3 * exponent - 1}) {
            mpz_ui_pow_ui(power, 10, e);
            for (int variant = 0; variant < 4; ++variant) {
                mpz_set(value, power);
                if (variant == 1) mpz_sub_ui(value, value, 1);
                if (variant == 2) mpz_add_ui(value, value, 1);
                if (variant == 3) mpz_mul(value, value, power);  // a zero low half
                LibraryZ z;
                assign(&z, value);
                ASSERT_EQ(decimalOf(&z), decimal(value)) << "10^" << e << " variant " << variant;
            }
        }
    }
}

TEST(DecimalFormat, MatchesGmpOnRandomValues) {
    Random random;
    Mpz value;
    for (size_t limbCount : {1, 2, 3, 5, 17, 39, 40, 41, 79, 80, 81, 99, 100, 101, 199, 200, 201, 260, 1000, 3000, 6000}) {
        for (int round = 0; round < 4; ++round) {
            random.number(value, limbCount);
            LibraryZ z;
            assign(&z, value);
            const Limbs before = limbsOf(z);
            ASSERT_EQ(decimalOf(&z), decimal(value)) << limbCount << " limbs, " << random.trace();
            EXPECT_EQ(limbsOf(z), before) << "the record must stay unchanged";
        }
    }
}

TEST(DecimalFormat, ResultStaysUntilTheNextTextCall) {
    LibraryZ a(-123456789), b(42), sum(0);
    const QuillonText* text = Z_String_DLL(&a);
    // Exports without text leave the result intact.
    Z_Set(&sum, 987654321);
    Z_Copy(&sum, &a);
    Z_Compare(&a, &b);
    EXPECT_EQ(fromText(text), "-123456789");
    const std::string again = decimalOf(&a);
    EXPECT_EQ(again, "-123456789");
}

TEST(DecimalFormat, AnotherThreadsTextCallsLeaveTheResultIntact) {
    LibraryZ mine(-987654321);
    const QuillonText* text = Z_String_DLL(&mine);
    std::thread other([] {
        Mpz value;
        mpz_ui_pow_ui(value, 10, 5000);
        LibraryZ big;
        assign(&big, value);
        for (int i = 0; i < 20; ++i) Z_String_DLL(&big);
        const QuillonLimb limbs[2] = {1, 2};
        MemoryArithmetic_String(limbs, sizeof limbs);
        readNumber(&big, "123");
    });
    other.join();
    EXPECT_EQ(fromText(text), "-987654321");
}

TEST(DecimalFormat, ThreadsKeepTheirOwnResults) {
    // Each thread converts its own value over and over and checks the text
    // it got while the other threads convert theirs.
    const auto failures = failuresInThreads(6, [](int t) {
        Mpz value;
        mpz_ui_pow_ui(value, 7, 100 + 37 * t);
        LibraryZ z;
        assign(&z, value);
        const std::string expected = decimal(value);
        int wrong = 0;
        for (int i = 0; i < 300; ++i) {
            const QuillonText* text = Z_String_DLL(&z);
            std::this_thread::yield();
            if (fromText(text) != expected) ++wrong;
        }
        return wrong;
    });
    EXPECT_EQ(failures, std::vector<int>(6, 0));
}

// A conversion may split at the powers of a table made for a longer one
// (tables are shared across calls): after a long value in each direction,
// shorter ones of every depth of splitting, and all-nines values, which make
// every split's remainder the largest, still match GMP both ways.
TEST(DecimalFormat, ShorterConversionsAfterALongOne) {
    Random random;
    Mpz value;
    random.number(value, 4000, false);
    LibraryZ longValue, longBack;
    assign(&longValue, value);
    ASSERT_EQ(decimalOf(&longValue), decimal(value));
    Z_Number(&longBack, Z_String_DLL(&longValue));
    ASSERT_TRUE(holdsValue(longBack, value));
    for (size_t limbCount = 20; limbCount < 4000; limbCount = limbCount * 3 / 2) {
        for (bool nines : {false, true}) {
            if (nines) {
                mpz_ui_pow_ui(value, 10, static_cast<unsigned long>(limbCount * LimbBits * 3 / 10));
                mpz_sub_ui(value, value, 1);
            } else {
                random.number(value, limbCount);
            }
            LibraryZ z, back;
            assign(&z, value);
            ASSERT_EQ(decimalOf(&z), decimal(value)) << limbCount << " limbs, " << random.trace();
            Z_Number(&back, Z_String_DLL(&z));
            ASSERT_TRUE(holdsValue(back, value)) << limbCount << " limbs, " << random.trace();
        }
    }
}

// Values of millions of digits, beyond the length whose power tables stay
// cached: their table is built for the one call with shorter reciprocals
// and a top power of only a quarter of the digits, so the first splits peel
// quarter after quarter off the right end, in several windows each. One
// value's low half is all nines, so that the splits' remainders run up to
// the powers; the other is a power of ten with a short random tail, so
// that the peeled parts between are zero and the quotients powers of ten.
TEST(DecimalFormat, ConversionBeyondTheCachedTables) {
    Random random;
    Mpz value, power, tail;
    random.number(value, static_cast<size_t>(1500000 * 3.33 / LimbBits));
    mpz_ui_pow_ui(power, 10, 1500000);
    mpz_mul(value, value, power);
    mpz_add(value, value, power);
    mpz_sub_ui(value, value, 1);
    LibraryZ z;
    assign(&z, value);
    ASSERT_EQ(decimalOf(&z), decimal(value)) << random.trace();

    mpz_ui_pow_ui(value, 10, 2600000);
    random.number(tail, static_cast<size_t>(300000 * 3.33 / LimbBits));
    mpz_add(value, value, tail);
    assign(&z, value);
    ASSERT_EQ(decimalOf(&z), decimal(value)) << random.trace();
}
