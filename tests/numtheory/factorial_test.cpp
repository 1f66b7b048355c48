// Rising factorials and factorials: the special cases, the direct loop and
// the product tree around its threshold against GMP, the count of the
// factorial in each width, and results too large for memory.
#include "support/numtheory_support.hpp"

using namespace qt;

namespace {

// x (x + 1) ... (x + count - 1) by GMP, one factor at a time.
void risingFactorial(mpz_t out, const mpz_t x, long count) {
    Mpz factor;
    mpz_set(factor, x);
    mpz_set_ui(out, 1);
    for (long index = 0; index < count; ++index) {
        mpz_mul(out, out, factor);
        mpz_add_ui(factor, factor, 1);
    }
}

}  // namespace

TEST(Pochhammer, SpecialCasesAndSmallRuns) {
    struct Case {
        Value x;
        intptr_t count;
        Value result;
    };
    const Case cases[] = {
        {integer(3), 4, integer(360)},    {integer(5), 1, integer(5)},     {integer(7), -3, integer(7)},
        {integer(-5), 3, integer(-60)},   {integer(-3), 5, integer(0)},    {integer(-1), 2, integer(0)},
        {integer(1), 10, integer(3628800)}, {integer(-1), 1, integer(-1)}, {integer(-4), 4, integer(24)},
        // Count 0 is the empty product (decision of this library).
        {integer(7), 0, integer(1)},      {integer(-7), 0, integer(1)},    {PlusInfinity, 0, integer(1)},
        // 0 and the error value stay, for every count.
        {integer(0), 0, integer(0)},      {integer(0), 5, integer(0)},     {integer(0), -5, integer(0)},
        {integer(0), 100, integer(0)},    {ErrorValue, 3, ErrorValue},     {ErrorValue, 0, ErrorValue},
        {ErrorValue, 100, ErrorValue},
        // Infinities: the sign of a product of infinities.
        {PlusInfinity, 3, PlusInfinity},  {MinusInfinity, 2, PlusInfinity}, {MinusInfinity, 3, MinusInfinity},
        {MinusInfinity, 1, MinusInfinity}, {MinusInfinity, -4, MinusInfinity},
        {MinusInfinity, 64, PlusInfinity}, {MinusInfinity, 65, MinusInfinity}, {PlusInfinity, 1000, PlusInfinity},
        // Long runs through 0.
        {integer(-3), 64, integer(0)},    {integer(-63), 64, integer(0)},  {integer(-40), 1000, integer(0)},
    };
    for (const Case& c : cases) {
        LibraryZ x;
        store(&x, c.x);
        EXPECT_EQ(Z_Pochhammer(&x, c.count), &x);
        EXPECT_TRUE(holds(x, c.result)) << "(" << c.x << ")_" << c.count;
    }
}

TEST(Pochhammer, AroundTheSplitAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (long count : {2l, 31l, 32l, 63l, 64l, 65l, 100l, 127l, 128l, 129l, 300l, 1000l}) {
        for (int round = 0; round < 6; ++round) {
            Mpz x, expected;
            if (round == 0) mpz_set_ui(x, 1);
            else if (round == 1) mpz_set_si(x, -count);  // a negative run that stops at -1
            else if (round == 2) mpz_set_si(x, -count - 5);
            else random.number(x, 1 + random.below(4));
            risingFactorial(expected, x, count);
            LibraryZ record;
            assign(&record, x);
            Z_Pochhammer(&record, count);
            ASSERT_TRUE(holdsValue(record, expected)) << "(" << decimal(x) << ")_" << count;
        }
    }
}

TEST(Pochhammer, TwoWithCountHundredIs101Factorial) {
    Mpz expected;
    mpz_fac_ui(expected, 101);
    LibraryZ x(2);
    Z_Pochhammer(&x, 100);
    EXPECT_TRUE(holdsValue(x, expected));
}

TEST(Pochhammer, HostStorage) {
    installHostCallbacks();
    HostZ x;
    Z_Set(&x, 10);
    Z_Pochhammer(&x, 150);
    Mpz ten(10), expected;
    risingFactorial(expected, ten, 150);
    EXPECT_TRUE(holdsValue(x, expected));
}

TEST(Factorial, SmallValuesAndSpecialValues) {
    struct Case {
        Value x;
        long result;
    };
    const Case cases[] = {
        {integer(0), 1},     {integer(1), 1},    {integer(5), 120}, {integer(-3), 1},
        {ErrorValue, 1},     {MinusInfinity, 1}, {integer(12), 479001600},
    };
    for (const Case& c : cases) {
        LibraryZ x;
        store(&x, c.x);
        EXPECT_EQ(Z_Factorial(&x), &x);
        EXPECT_TRUE(holds(x, integer(c.result))) << c.x << "!";
    }
}

TEST(Factorial, AgainstGmp) {
    for (unsigned long n : {2ul, 20ul, 21ul, 34ul, 35ul, 63ul, 64ul, 65ul, 170ul, 1000ul, 5000ul}) {
        Mpz expected;
        mpz_fac_ui(expected, n);
        LibraryZ x(static_cast<int64_t>(n));
        Z_Factorial(&x);
        ASSERT_TRUE(holdsValue(x, expected)) << n << "!";
        const intptr_t limbsFor21 = LimbBits == 64 ? 2 : 3;
        if (n == 20 || n == 21) {
            EXPECT_EQ(x.LastIndex + 1, n == 20 ? limbsFor21 - 1 : limbsFor21) << n << "!";
        }
    }
}

TEST(Factorial, CountIsTheMachineWordOfTheValue) {
    // 2^40 + 5: the 32-bit builds keep the low 32 bits (5); the 64-bit builds
    // see a count whose factorial no memory holds.
    LibraryZ x(int64_t{1099511627781});
    Z_Factorial(&x);
    EXPECT_TRUE(holds(x, LimbBits == 32 ? integer(120) : ErrorValue));
    // -2^32 + 3: negative in the 64-bit builds (1), 3 in the 32-bit builds.
    Z_Set(&x, -4294967293);
    Z_Factorial(&x);
    EXPECT_TRUE(holds(x, integer(LimbBits == 32 ? 6 : 1)));
    // +infinity reads as the largest 64-bit value: its low 32 bits are -1.
    Z_Infinity(&x, 1);
    Z_Factorial(&x);
    EXPECT_TRUE(holds(x, LimbBits == 32 ? integer(1) : ErrorValue));
}

TEST(Factorial, ResultsTooLargeForMemoryAreTheErrorValue) {
    // Answered from a lower bound on the result's size, without computing.
    LibraryZ x(LimbBits == 64 ? int64_t{1000000000000000} : int64_t{2147483647});
    Z_Factorial(&x);
    EXPECT_TRUE(holds(x, ErrorValue));
    const intptr_t largestCount = static_cast<intptr_t>(~static_cast<uintptr_t>(0) >> 1);
    for (int64_t start : {int64_t{1}, int64_t{1} << 40}) {
        Z_Set(&x, start);
        Z_Pochhammer(&x, largestCount);
        EXPECT_TRUE(holds(x, ErrorValue)) << start;
    }
    // A huge run through 0 is 0, found without forming the product.
    Z_Set(&x, -1000);
    Z_Pochhammer(&x, largestCount);
    EXPECT_TRUE(holds(x, integer(0)));
}

TEST(Factorial, EveryFactorialOfALibraryRecordAgainstGmp) {
    // The library records take the factorial from the primes: every n past
    // the products that fit one limb, and longer ones at the bits of the
    // exponents and the squares of primes.
    std::vector<unsigned long> counts;
    for (unsigned long n = 0; n <= 400; ++n) counts.push_back(n);
    for (unsigned long n : {1023ul, 1024ul, 1025ul, 2209ul, 4096ul, 10007ul, 32768ul, 50000ul}) counts.push_back(n);
    for (unsigned long n : counts) {
        Mpz expected;
        mpz_fac_ui(expected, n);
        LibraryZ x(static_cast<int64_t>(n));
        EXPECT_EQ(Z_Factorial(&x), &x);
        ASSERT_TRUE(holdsValue(x, expected)) << n << "!";
    }
    // A record that already holds a long array.
    LibraryZ x;
    Mpz expected, previous;
    mpz_fac_ui(previous, 3000);
    assign(&x, previous);
    Z_Set(&x, 777);
    mpz_fac_ui(expected, 777);
    Z_Factorial(&x);
    EXPECT_TRUE(holdsValue(x, expected));
}

// A host watches the storage of its records: the factorial of a host
// record is the rising product from 1, with the very storage requests of
// Z_One followed by Z_Pochhammer, whatever the library storage takes.
TEST(Factorial, HostRecordsSeeTheStorageRequestsOfTheRisingProduct) {
    installHostCallbacks();
    auto shapes = [] {
        std::vector<std::pair<char, intptr_t>> shape;
        for (const StorageCall& call : storageCalls()) shape.emplace_back(call.kind, call.upperIndex);
        clearStorageCalls();
        return shape;
    };
    for (int n : {2, 5, 20, 21, 63, 64, 65, 130, 700}) {
        HostZ factorial, rising;
        Z_Set(&factorial, n);
        Z_Set(&rising, n);
        clearStorageCalls();
        Z_Factorial(&factorial);
        const auto factorialCalls = shapes();
        Z_One(&rising, 1);
        Z_Pochhammer(&rising, n);
        EXPECT_EQ(factorialCalls, shapes()) << n << "!";
        Mpz expected;
        mpz_fac_ui(expected, static_cast<unsigned long>(n));
        EXPECT_TRUE(holdsValue(factorial, expected)) << n << "!";
    }
    // 20!, one factor at a time: the record is stored as 1 (twice: the
    // value is read, then replaced); 1 * 2 fits the limb it has, and from
    // 3 on each product is fresh storage of its length and a trim of its
    // zero top limb, except the product that first needs two 32-bit limbs
    // (13!), which has no zero top limb.
    HostZ x;
    Z_Set(&x, 20);
    clearStorageCalls();
    Z_Factorial(&x);
    std::vector<std::pair<char, intptr_t>> expected{{'D', 0}, {'D', 0}};
    for (int factor = 3; factor <= 20; ++factor) {
        if (LimbBits == 32 && factor == 13) expected.push_back({'D', 1});
        else if (LimbBits == 32 && factor > 13) expected.insert(expected.end(), {{'D', 2}, {'R', 1}});
        else expected.insert(expected.end(), {{'D', 1}, {'R', 0}});
    }
    EXPECT_EQ(shapes(), expected);
}
