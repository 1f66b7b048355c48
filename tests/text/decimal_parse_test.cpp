// Reading decimal text: the lenient scanner's table of texts, the storage
// calls a host sees, and round trips of every text that formatting gives.
#include <utility>

#include "support/resilience_support.hpp"
#include "support/text_support.hpp"

using namespace qt;

namespace {

// What a text must read as: a finite value, or a special kind and sign.
struct Reading {
    const char* text;
    const char* value;  // decimal value, or null for a special kind
    intptr_t kind = ZKind_Number;
    intptr_t sign = 0;
};

::testing::AssertionResult readsAs(const Reading& reading) {
    LibraryZ z(99);
    if (readNumber(&z, reading.text) != &z) return ::testing::AssertionFailure() << "wrong result address";
    if (reading.value == nullptr) {
        auto result = holdsKind(z, reading.kind, reading.sign);
        return result ? result : result << " for the text \"" << reading.text << "\"";
    }
    Mpz expected;
    mpz_set_str(expected, reading.value, 10);
    auto result = holdsValue(z, expected);
    return result ? result : result << " for the text \"" << reading.text << "\"";
}

}  // namespace

TEST(DecimalParse, LenientScannerTable) {
    const Reading readings[] = {
        {"", "0"}, {"-", "0"}, {"abc", "0"}, {"0", "0"}, {"000", "0"}, {"nan", "0"},
        {"007", "7"}, {"-42", "-42"}, {"--42", "-42"}, {"-x42", "-42"}, {"- 42", "-42"},
        {"+42", "42"}, {"42-", "42"}, {"1", "1"}, {"-1", "-1"},
        {"1e3", "1000"}, {"1E3", "1000"}, {"1e-3", "1000"}, {"-1e-3", "-1000"},
        {"1e0", "1"}, {"1e", "1"}, {"2e3e4", "2000"}, {"1e05", "100000"}, {"5 e3", "5000"},
        {"e5", "5"}, {"0e5", "5"}, {"2e3 and 7", "2000"},
        {"1.5", "5"}, {"1,234", "234"}, {"1,000", "1"}, {"12 / -7", "-7"}, {"12 then 7", "120000000"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"3e40", "30000000000000000000000000000000000000000"},
        {"Error", nullptr, ZKind_Error, 0}, {"ERR", nullptr, ZKind_Error, 0},
        {"5err", nullptr, ZKind_Error, 0}, {"the eRrOr", nullptr, ZKind_Error, 0},
        {"Infinity", nullptr, ZKind_Infinity, 1}, {"INF", nullptr, ZKind_Infinity, 1},
        {"5inf", nullptr, ZKind_Infinity, 1}, {"-Infinity", nullptr, ZKind_Infinity, -1},
        {"-inf", nullptr, ZKind_Infinity, -1}, {"12-inf", nullptr, ZKind_Infinity, -1},
        {"in", "0"}, {"er", "0"}, {"e", "0"}, {"i", "0"},
    };
    for (const auto& reading : readings) EXPECT_TRUE(readsAs(reading));
}

// Lengths around whole groups of the fold (19 or 9 digits) and of the
// chunks (18 or 9), with sparse digits, and as all nines, whose groups are
// the largest each holds.
TEST(DecimalParse, RunsAtChunkBoundaries) {
    for (size_t length : {1, 8, 9, 10, 17, 18, 19, 20, 36, 37, 38, 39, 56, 57, 58, 189, 190, 191, 200, 1000}) {
        for (char first : {'1', '9', 'n'}) {
            std::string digits(length, first == 'n' ? '9' : '0');
            if (first != 'n') {
                digits[0] = first;
                for (size_t i = 1; i < length; i += 3) digits[i] = static_cast<char>('0' + i % 10);
            }
            Reading reading{digits.c_str(), digits.c_str()};
            EXPECT_TRUE(readsAs(reading)) << length << " digits";
        }
    }
}

TEST(DecimalParse, NullTextGivesZero) {
    LibraryZ z(5);
    EXPECT_EQ(Z_Number(&z, nullptr), &z);
    EXPECT_TRUE(holdsKind(z, ZKind_Zero, 0));
}

TEST(DecimalParse, HostSeesTheStorageCallsOfTheScan) {
    installHostCallbacks();
    struct Case {
        std::string text;
        std::vector<StorageCall> calls;  // with record filled in below
    };
    // Zero first, then the estimate ceil(D x LimbsPerDigit) + 2, then the trim.
    const intptr_t hundredDigitEstimate = LimbBits == 64 ? 7 : 12;  // ceil(5.19) + 1, ceil(10.38) + 1
    const intptr_t hundredDigitLimbs = LimbBits == 64 ? 5 : 10;     // 10^99 needs 329 bits
    const std::string hundred = "1" + std::string(99, '0');
    HostZ z;
    clearStorageCalls();
    readNumber(&z, "x123");
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}, {'D', &z, 2}, {'R', &z, 0}}));
    clearStorageCalls();
    readNumber(&z, "-" + hundred);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}, {'D', &z, hundredDigitEstimate},
                                                         {'R', &z, hundredDigitLimbs}}));
    // A run whose estimate rounds differently in single precision: the 32-bit
    // builds take ceil(float(19815 x 0.10381025f)) = 2057, not 2058.
    clearStorageCalls();
    readNumber(&z, std::string(19815, '9'));
    ASSERT_GE(storageCalls().size(), 2u);
    EXPECT_EQ(storageCalls()[1], (StorageCall{'D', &z, LimbBits == 64 ? 1030 : 2058}));
    clearStorageCalls();
    readNumber(&z, "7 / 8");  // each run dimensions afresh
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}, {'D', &z, 2}, {'R', &z, 0}, {'D', &z, 2},
                                                         {'R', &z, 0}}));
    clearStorageCalls();
    readNumber(&z, "inf");
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}, {'D', &z, 0}}));
    Mpz expected;
    mpz_set_str(expected, "7000", 10);
    readNumber(&z, "7e3");
    EXPECT_TRUE(holdsValue(z, expected));
}

// Texts with an exponent: the mantissa times the power of ten, alike in both
// storages and on a library record that held a longer value before. A host
// record sees the scan's calls, then fresh storage for the product (both
// limb counts; the power's alone for a mantissa of 1) and its trim.
TEST(DecimalParse, ExponentTextsInBothStorages) {
    installHostCallbacks();
    struct Case {
        const char* text;
        const char* mantissa;
        unsigned long exponent;
    };
    const Case cases[] = {
        {"1e5", "1", 5}, {"-1e5", "-1", 5}, {"1e0", "1", 0}, {"-1e0", "-1", 0}, {"10e5", "10", 5},
        {"1e19", "1", 19}, {"-1e20", "-1", 20}, {"1e1000", "1", 1000}, {"-1e1000", "-1", 1000},
        {"10e1000", "10", 1000}, {"-7e1000", "-7", 1000}, {"4294967295e300", "4294967295", 300},
        {"18446744073709551615e300", "18446744073709551615", 300},
        {"123456789012345678901234567890e1000", "123456789012345678901234567890", 1000},
    };
    LibraryZ reused;
    readNumber(&reused, "9e2000");
    for (const Case& c : cases) {
        Mpz expected, mantissa;
        mpz_ui_pow_ui(expected, 10, c.exponent);
        mpz_set_str(mantissa, c.mantissa, 10);
        mpz_mul(expected, expected, mantissa);
        LibraryZ fresh;
        HostZ host;
        readNumber(&fresh, c.text);
        readNumber(&reused, c.text);
        readNumber(&host, c.text);
        EXPECT_TRUE(holdsValue(fresh, expected)) << c.text;
        EXPECT_TRUE(holdsValue(reused, expected)) << c.text;
        EXPECT_TRUE(holdsValue(host, expected)) << c.text;
    }
    for (const char* tooLong : {"1e99999999999999999999", "-7e999999999999999"}) {
        HostZ host;
        readNumber(&reused, tooLong);
        readNumber(&host, tooLong);
        EXPECT_TRUE(holdsKind(reused, ZKind_Error, 0)) << tooLong;
        EXPECT_TRUE(holdsKind(host, ZKind_Error, 0)) << tooLong;
    }
    Mpz power, scaled;
    mpz_ui_pow_ui(power, 10, 1000);
    mpz_mul_ui(scaled, power, 10);
    const auto powerTop = static_cast<intptr_t>(mpz_size(power)) - 1;
    const auto scaledTop = static_cast<intptr_t>(mpz_size(scaled)) - 1;
    HostZ z;
    const std::vector<StorageCall> scan{{'D', &z, 0}, {'D', &z, 2}, {'R', &z, 0}};
    auto scanThen = [&](std::vector<StorageCall> product) {
        product.insert(product.begin(), scan.begin(), scan.end());
        return product;
    };
    const std::pair<const char*, std::vector<StorageCall>> sequences[] = {
        {"1e0", scan},
        {"1e5", scanThen({{'D', &z, 0}})},
        {"-1e5", scanThen({{'D', &z, 0}})},
        {"10e5", scanThen({{'D', &z, 1}, {'R', &z, 0}})},
        {"-1e1000", scanThen({{'D', &z, powerTop}})},
        {"10e1000", scanThen({{'D', &z, powerTop + 1}, {'R', &z, scaledTop}})},
    };
    for (const auto& [text, calls] : sequences) {
        clearStorageCalls();
        readNumber(&z, text);
        EXPECT_EQ(storageCalls(), calls) << text;
    }
}

TEST(DecimalParse, EveryFormattedTextReadsBack) {
    Random random;
    Mpz value;
    std::vector<size_t> sizes;
    for (size_t count = 1; count <= 64; ++count) sizes.push_back(count);
    for (size_t count : {100, 255, 256, 257, 1000, 2500}) sizes.push_back(count);
    for (size_t count : sizes) {
        random.number(value, count);
        LibraryZ original, back;
        assign(&original, value);
        // The text result is passed straight back as the argument.
        ASSERT_EQ(Z_Number(&back, Z_String_DLL(&original)), &back);
        ASSERT_TRUE(holdsValue(back, value)) << count << " limbs, " << random.trace();
        EXPECT_EQ(limbsOf(back), limbsOf(original));
    }
    LibraryZ special, back;
    for (auto make : {+[](Z* z) { Z_Error(z); }, +[](Z* z) { Z_Infinity(z, 1); }, +[](Z* z) { Z_Infinity(z, -1); },
                      +[](Z* z) { Z_Zero(z); }, +[](Z* z) { Z_One(z, -1); }, +[](Z* z) { Z_One(z, 1); }}) {
        make(&special);
        Z_Number(&back, Z_String_DLL(&special));
        EXPECT_EQ(back.Kind, special.Kind);
        EXPECT_EQ(back.Sign, special.Sign);
        EXPECT_EQ(limbsOf(back), limbsOf(special));
    }
}

// Long runs, around the lengths where the conversion splits, against GMP;
// the longest scale their top levels by the cached table's transformed odd
// parts.
TEST(DecimalParse, LongRunsMatchGmp) {
    Random random;
    const size_t chunkDigits = LimbBits == 64 ? 18 : 9;
    std::vector<size_t> lengths = {1199, 1200, 1201, 2400, 2401, 30000, 77777, 100001, 262143};
    for (size_t doubling = 6; doubling <= 12; ++doubling)
        for (long delta : {-1L, 0L, 1L}) lengths.push_back((chunkDigits << doubling) + delta);
    for (size_t length : lengths) {
        std::string digits(length, '0');
        const int pattern = static_cast<int>(random.below(3));
        for (auto& digit : digits)
            digit = pattern == 0 ? static_cast<char>('0' + random.below(10)) : (pattern == 1 ? '9' : (random.below(50) ? '0' : '7'));
        digits[0] = '1' + static_cast<char>(random.below(9));
        Mpz expected;
        mpz_set_str(expected, digits.c_str(), 10);
        LibraryZ z;
        readNumber(&z, "-" + digits);
        mpz_neg(expected, expected);
        ASSERT_TRUE(holdsValue(z, expected)) << length << " digits, " << random.trace();
    }
}

// Threads format and read back at once; each hands its own text results
// straight back, which must stay intact while the other threads convert.
TEST(DecimalParse, ThreadsRoundTripAtOnce) {
    const auto failures = failuresInThreads(6, [](int t) {
        Mpz value;
        mpz_ui_pow_ui(value, 3, 500 + 401 * t);
        if (t % 2 == 1) mpz_neg(value, value);
        LibraryZ original, back;
        assign(&original, value);
        int wrong = 0;
        for (int i = 0; i < 100; ++i) {
            Z_Number(&back, Z_String_DLL(&original));
            if (!holdsValue(back, value)) ++wrong;
        }
        return wrong;
    });
    EXPECT_EQ(failures, std::vector<int>(6, 0));
}

// Threads read long runs at once through one cached table, whose
// transformed odd parts they share.
TEST(DecimalParse, ThreadsReadLongRunsAtOnce) {
    const auto failures = failuresInThreads(4, [](int t) {
        Mpz value;
        mpz_ui_pow_ui(value, 7, 120000 + 1000 * t);  // about 100,000 digits
        std::vector<char> digits(mpz_sizeinbase(value, 10) + 2);
        mpz_get_str(digits.data(), 10, value);
        LibraryZ z;
        int wrong = 0;
        for (int i = 0; i < 4; ++i) {
            readNumber(&z, digits.data());
            if (!holdsValue(z, value)) ++wrong;
        }
        return wrong;
    });
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

namespace {

// A DimCallback that re-enters the library: it asks for the text of a long
// number, which moves this thread's text area, before it gives the record
// its array.
Z* longNumber = nullptr;

void QUILLON_CALL reenteringDim(Z* record, intptr_t upperIndex) {
    Z_String_DLL(longNumber);
    host::dim(record, upperIndex);
}

}  // namespace

// A text result handed straight back to Z_Number, for a destination whose
// storage callback formats another number meanwhile: the text read is the
// one passed in, not what the moved area holds afterwards (under
// AddressSanitizer a read of the released area fails at once).
TEST(DecimalParse, TextResultHandedBackSurvivesAReenteringCallback) {
    Mpz value, longValue;
    mpz_ui_pow_ui(value, 7, 700);  // about 600 digits: an area block of its own
    mpz_ui_pow_ui(longValue, 3, 60000);
    LibraryZ source, longRecord;
    assign(&source, value);
    assign(&longRecord, longValue);
    longNumber = &longRecord;
    const QuillonText* text = Z_String_DLL(&source);
    Z_Init(reenteringDim, host::reDim);
    Z destination{0, 0, 0, 0, nullptr};
    Z_Number(&destination, text);
    installHostCallbacks();
    EXPECT_TRUE(holdsValue(destination, value));
    host::freeArray(destination.Limbs);
}
