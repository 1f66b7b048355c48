// Powers: the table of special cases cell by cell, square-and-multiply and
// modular powers against GMP, aliasing of the three arguments, powers of ten
// and results too large for memory.
#include "support/numtheory_support.hpp"

using namespace qt;

namespace {

using PowerFunction = Z*(QUILLON_CALL*)(Z*, const Z*, const Z*);
const PowerFunction PowerExports[] = {Z_Power, Z_PowerModulo};

// base^exponent by GMP for a non-negative exponent that fits a long.
void plainPower(mpz_t out, const mpz_t base, unsigned long exponent) { mpz_pow_ui(out, base, exponent); }

// Our remainders take the modulus's sign: GMP's least non-negative residue
// moved into (modulus, 0] for a negative modulus.
void signedResidue(mpz_t out, const mpz_t modulus) {
    if (mpz_sgn(out) != 0 && mpz_sgn(modulus) < 0) mpz_add(out, out, modulus);
}

void modularPower(mpz_t out, const mpz_t base, const mpz_t exponent, const mpz_t modulus) {
    Mpz magnitude;
    mpz_abs(magnitude, modulus);
    mpz_powm(out, base, exponent, magnitude);
    signedResidue(out, modulus);
}

}  // namespace

TEST(PowerTable, EveryCellOfTheGrid) {
    // Rows: exponents; columns: bases 0, +1, -1, 5, -5, +infinity, -infinity.
    const Value bases[] = {integer(0), integer(1), integer(-1), integer(5), integer(-5), PlusInfinity, MinusInfinity};
    struct Row {
        Value exponent;
        Value results[7];
    };
    const Value E = ErrorValue, P = PlusInfinity, M = MinusInfinity;
    const Row rows[] = {
        {integer(0), {E, integer(1), integer(1), integer(1), integer(1), E, E}},
        {integer(2), {integer(0), integer(1), integer(1), integer(25), integer(25), P, P}},
        {integer(3), {integer(0), integer(1), integer(-1), integer(125), integer(-125), P, M}},
        {PlusInfinity, {integer(0), E, E, P, E, E, E}},
        {integer(-2), {E, integer(1), integer(1), integer(0), integer(0), integer(0), integer(0)}},
        {integer(-3), {E, integer(1), integer(-1), integer(0), integer(0), integer(0), integer(0)}},
        {MinusInfinity, {E, E, E, integer(0), integer(0), integer(0), integer(0)}},
    };
    for (PowerFunction powerFunction : PowerExports) {
        for (const Row& row : rows) {
            for (size_t column = 0; column < 7; ++column) {
                LibraryZ base, exponent;
                store(&base, bases[column]);
                store(&exponent, row.exponent);
                EXPECT_EQ(powerFunction(&base, &exponent, nullptr), &base);
                EXPECT_TRUE(holds(base, row.results[column])) << bases[column] << " ^ " << row.exponent;
            }
        }
    }
}

TEST(PowerTable, ErrorOperandsAndModulusRules) {
    struct Case {
        Value base, exponent, modulus, result;
    };
    const Value E = ErrorValue, P = PlusInfinity, M = MinusInfinity;
    const Case cases[] = {
        // An error base or exponent gives the error value in every cell.
        {E, integer(2), integer(7), E}, {integer(2), E, integer(7), E}, {E, integer(0), integer(7), E},
        {integer(0), E, P, E},
        // Rule 1: a modulus of 0 or the error value.
        {integer(3), integer(4), integer(0), E}, {integer(3), integer(4), E, E}, {E, E, integer(0), E},
        // Rule 2: a modulus of +1 or -1 gives +1, even for error operands.
        {integer(3), integer(4), integer(1), integer(1)}, {integer(3), integer(4), integer(-1), integer(1)},
        {E, integer(4), integer(1), integer(1)}, {integer(2), E, integer(-1), integer(1)},
        {integer(0), integer(0), integer(1), integer(1)},
        // Results of the table are not reduced.
        {integer(3), integer(0), integer(7), integer(1)}, {integer(-1), integer(3), integer(5), integer(-1)},
        {integer(-1), integer(3), integer(-5), integer(-1)}, {M, integer(3), integer(7), M},
        {integer(2), P, integer(7), P}, {integer(7), integer(-2), integer(3), integer(0)},
        {integer(0), integer(5), integer(3), integer(0)},
        // Reduced results take the modulus's sign.
        {integer(4), integer(13), integer(497), integer(445)}, {integer(-2), integer(3), integer(5), integer(2)},
        {integer(-2), integer(3), integer(-5), integer(-3)}, {integer(2), integer(3), integer(-5), integer(-2)},
        {integer(6), integer(2), integer(3), integer(0)},
        // Exponent 1 reduces as well (decision of this library).
        {integer(5), integer(1), integer(3), integer(2)}, {integer(-5), integer(1), integer(3), integer(1)},
        {integer(5), integer(1), integer(-3), integer(-1)},
        // An infinite modulus leaves the plain power.
        {integer(5), integer(3), P, integer(125)}, {integer(-5), integer(3), M, integer(-125)},
        {integer(5), integer(1), P, integer(5)},
    };
    for (PowerFunction powerFunction : PowerExports) {
        for (const Case& c : cases) {
            LibraryZ base, exponent, modulus;
            store(&base, c.base);
            store(&exponent, c.exponent);
            store(&modulus, c.modulus);
            powerFunction(&base, &exponent, &modulus);
            EXPECT_TRUE(holds(base, c.result)) << c.base << " ^ " << c.exponent << " mod " << c.modulus;
            EXPECT_TRUE(holds(exponent, c.exponent)) << "the exponent is only read";
            EXPECT_TRUE(holds(modulus, c.modulus)) << "the modulus is only read";
        }
    }
}

TEST(Power, PlainPowersAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 300; ++round) {
        Mpz base, expected;
        random.number(base, 1 + random.below(round < 200 ? 3 : 12));
        if (mpz_cmpabs_ui(base, 1) <= 0) mpz_set_si(base, -3);
        const unsigned long exponent = 1 + random.below(round < 200 ? 70 : 9);
        plainPower(expected, base, exponent);
        LibraryZ baseRecord, exponentRecord(static_cast<int64_t>(exponent));
        assign(&baseRecord, base);
        Z_Power(&baseRecord, &exponentRecord, nullptr);
        ASSERT_TRUE(holdsValue(baseRecord, expected)) << decimal(base) << " ^ " << exponent;
    }
}

TEST(Power, ModularPowersAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 300; ++round) {
        Mpz base, exponent, modulus, expected;
        random.number(base, 1 + random.below(8));
        if (mpz_cmpabs_ui(base, 1) <= 0) mpz_set_si(base, 7);
        random.number(exponent, 1 + random.below(3), false);
        random.number(modulus, 1 + random.below(8));
        if (mpz_cmpabs_ui(modulus, 1) <= 0) mpz_set_si(modulus, -1000003);
        modularPower(expected, base, exponent, modulus);
        for (PowerFunction powerFunction : PowerExports) {
            LibraryZ baseRecord, exponentRecord, modulusRecord;
            assign(&baseRecord, base);
            assign(&exponentRecord, exponent);
            assign(&modulusRecord, modulus);
            powerFunction(&baseRecord, &exponentRecord, &modulusRecord);
            ASSERT_TRUE(holdsValue(baseRecord, expected))
                << decimal(base) << " ^ " << decimal(exponent) << " mod " << decimal(modulus);
        }
    }
}

TEST(Power, ModularPowersOfCryptographicSizes) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int bits : {1024, 2048}) {
        const size_t limbCount = static_cast<size_t>(bits / LimbBits);
        Mpz base, exponent, modulus, expected;
        random.number(base, limbCount, false);
        random.number(exponent, limbCount, false);
        random.number(modulus, limbCount, false);
        mpz_setbit(modulus, 0);
        modularPower(expected, base, exponent, modulus);
        LibraryZ baseRecord, exponentRecord, modulusRecord;
        assign(&baseRecord, base);
        assign(&exponentRecord, exponent);
        assign(&modulusRecord, modulus);
        Z_Power(&baseRecord, &exponentRecord, &modulusRecord);
        EXPECT_TRUE(holdsValue(baseRecord, expected)) << bits << " bits";
    }
}

TEST(Power, SharedRecords) {
    // Base and exponent one record: 3^3 = 27, and x^x against GMP.
    LibraryZ both(3);
    Z_Power(&both, &both, nullptr);
    EXPECT_TRUE(holds(both, integer(27)));
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 40; ++round) {
        const long value = 2 + static_cast<long>(random.below(60));
        Mpz base(value), expected, modulus;
        random.number(modulus, 1 + random.below(3));
        if (mpz_cmpabs_ui(modulus, 1) <= 0) mpz_set_ui(modulus, 97);

        LibraryZ self(value);
        Z_Power(&self, &self, nullptr);
        plainPower(expected, base, static_cast<unsigned long>(value));
        EXPECT_TRUE(holdsValue(self, expected)) << value << " ^ itself";

        // Base and modulus one record: b^e mod b is 0 for every e >= 1.
        LibraryZ baseModulus, exponent(1 + static_cast<int64_t>(random.below(30)));
        assign(&baseModulus, modulus);
        Z_Power(&baseModulus, &exponent, &baseModulus);
        EXPECT_TRUE(holds(baseModulus, integer(0))) << decimal(modulus) << " ^ e mod itself";

        // Exponent and modulus one record (a negative one is a negative
        // exponent, which gives 0 through the table).
        LibraryZ shared, baseRecord(value);
        assign(&shared, modulus);
        const bool negativeModulus = mpz_sgn(modulus.value) < 0;
        if (negativeModulus) mpz_set_ui(expected, 0);
        else modularPower(expected, base, modulus, modulus);
        Z_Power(&baseRecord, &shared, &shared);
        EXPECT_TRUE(holdsValue(baseRecord, expected)) << value << " ^ m mod m, m = " << decimal(modulus);
        if (negativeModulus) continue;

        // All three one record: x^x mod x = 0.
        LibraryZ all;
        assign(&all, modulus);
        Z_Power(&all, &all, &all);
        EXPECT_TRUE(holds(all, integer(0)));
    }
    // Base and modulus one record holding 7, exponent 2.
    LibraryZ seven(7), two(2);
    Z_Power(&seven, &two, &seven);
    EXPECT_TRUE(holds(seven, integer(0)));
}

TEST(Power, HostStorageBase) {
    installHostCallbacks();
    HostZ base;
    Z_Set(&base, -3);
    LibraryZ exponent(41), modulus(-1000000007);
    Z_Power(&base, &exponent, nullptr);
    Mpz expected(-3);
    mpz_pow_ui(expected, expected, 41);
    EXPECT_TRUE(holdsValue(base, expected));
    Z_Set(&base, -3);
    Z_Power(&base, &exponent, &modulus);
    Mpz three(-3), power41(41), mod(-1000000007);
    modularPower(expected, three, power41, mod);
    EXPECT_TRUE(holdsValue(base, expected));
}

TEST(Power, ResultsTooLargeForMemoryAreTheErrorValue) {
    // These fail at once from the size bound, without taking memory.
    LibraryZ base, exponent, modulus;
    for (int64_t baseValue : {int64_t{2}, int64_t{-3}, int64_t{1} << 40}) {
        Z_Set(&base, baseValue);
        Z_Set(&exponent, 1000000000000000);
        Z_Power(&base, &exponent, nullptr);
        EXPECT_TRUE(holds(base, ErrorValue)) << baseValue;
        Z_Set(&base, baseValue);
        Z_Infinity(&modulus, 1);
        Z_Power(&base, &exponent, &modulus);
        EXPECT_TRUE(holds(base, ErrorValue)) << baseValue << " with an infinite modulus";
    }
    // An exponent of many limbs.
    Mpz huge;
    mpz_ui_pow_ui(huge, 3, 500);
    assign(&exponent, huge);
    Z_Set(&base, 2);
    Z_Power(&base, &exponent, nullptr);
    EXPECT_TRUE(holds(base, ErrorValue));
    // With a finite modulus nothing grows: the same exponents are computed.
    Mpz two(2), modulusValue(1000003), expected;
    Z_Set(&base, 2);
    Z_Set(&modulus, 1000003);
    Z_Power(&base, &exponent, &modulus);
    modularPower(expected, two, huge, modulusValue);
    EXPECT_TRUE(holdsValue(base, expected));
}

TEST(Ten, SmallAndLargeExponents) {
    LibraryZ z;
    const struct {
        int64_t exponent;
        long expected;
    } cases[] = {{0, 1}, {1, 10}, {-1, 0}, {-20, 0}, {2, 100}, {9, 1000000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(Z_Ten(&z, c.exponent), &z);
        EXPECT_TRUE(holds(z, integer(c.expected))) << c.exponent;
    }
    for (unsigned long exponent : {18ul, 19ul, 20ul, 21ul, 100ul, 1000ul}) {
        Mpz expected;
        mpz_ui_pow_ui(expected, 10, exponent);
        Z_Ten(&z, static_cast<int64_t>(exponent));
        EXPECT_TRUE(holdsValue(z, expected)) << exponent;
    }
    Z_Ten(&z, 20);
    EXPECT_EQ(z.LastIndex, LimbBits == 64 ? 1 : 2);
    Z_Ten(&z, 1000000000000000);
    EXPECT_TRUE(holds(z, ErrorValue));
}

// A base with host storage runs the square-and-multiply loop; a base with
// library storage, the kernel's modular power or, without a modulus, its
// plain power. Every field and limb must
// agree for every sign of base and modulus, odd and even moduli, exponents 1
// and 2 (the edges of the shortcut) and the operands it passes on to the
// loop (special values, +-1, out-of-range exponents).
TEST(Power, LibraryBaseGivesTheRecordsOfTheLoop) {
    installHostCallbacks();
    Random random;
    SCOPED_TRACE(random.trace());
    auto randomOperand = [&](Z* record, size_t maxLimbs) {
        Mpz value;
        switch (random.below(12)) {
        case 0: Z_Set(record, static_cast<int64_t>(random.below(5)) - 2); return;  // -2 .. 2
        case 1: Z_Error(record); return;
        case 2: Z_Infinity(record, random.below(2) == 0 ? 1 : -1); return;
        default:
            random.number(value, 1 + random.below(maxLimbs));
            assign(record, value);
            return;
        }
    };
    for (int round = 0; round < 1200; ++round) {
        LibraryZ base, exponent, modulus, fast;
        randomOperand(&base, 6);
        randomOperand(&modulus, 5);
        // Every fourth round has no modulus (the plain power on the limbs).
        const Z* modulusOperand = round % 4 == 1 ? nullptr : &modulus;
        // Without a finite modulus the power grows: its exponent stays short.
        const bool growing = modulusOperand == nullptr || modulus.Kind == ZKind_Infinity;
        if (round % 3 == 0 || growing) Z_Set(&exponent, 1 + static_cast<int64_t>(random.below(growing ? 40 : 3)));
        else randomOperand(&exponent, 2);
        HostZ loop;
        Z_Copy(&fast, &base);
        Z_Copy(&loop, &base);
        Z_Power(&fast, &exponent, modulusOperand);
        Z_Power(&loop, &exponent, modulusOperand);
        ASSERT_TRUE(fast.Sign == loop.Sign && fast.Kind == loop.Kind && limbsOf(fast) == limbsOf(loop))
            << describe(base) << " ^ " << describe(exponent) << " mod " << describe(modulus)
            << ": library base " << describe(fast) << ", host base " << describe(loop);
    }
}
