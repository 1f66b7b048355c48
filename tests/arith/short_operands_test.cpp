// Operands of one to four limbs, where destinations with library storage
// take straight-line paths and host-storage destinations the general one:
// both must give GMP's values in normal form, and the same record field by
// field for operands outside normal form. And library records reused from
// value to value, whose blocks are kept while they hold the new value.
#include <functional>
#include <memory>

#include "support/arith_support.hpp"

using namespace qt;

namespace {

// Magnitudes around the limb and double-limb boundaries, and of three and
// four limbs, where the straight lines of sums and products end: carries
// through every limb and out of the top, and products with a zero top limb.
const Limbs shortMagnitudes[] = {
    {1},          {2},          {3},           {7},           {TopBit},       {AllOnes - 1},
    {AllOnes},    {0, 1},       {1, 1},        {AllOnes, 1},  {0, TopBit},    {1, AllOnes},
    {AllOnes, AllOnes},         {AllOnes - 1, AllOnes},       {0, 0, 1},      {AllOnes, AllOnes, AllOnes},
    {1, 0, TopBit},             {0, 0, 0, 1},                 {1, 0, 0, TopBit},
    {AllOnes, AllOnes, AllOnes, AllOnes},                     {AllOnes, 0, AllOnes, TopBit},
};

void signedValue(mpz_t out, const Limbs& magnitude, int sign) {
    limbsToMpz(out, magnitude.data(), magnitude.size());
    if (sign < 0) mpz_neg(out, out);
}

using Record = std::unique_ptr<Z, void (*)(Z*)>;

Record libraryRecord() {
    return {new LibraryZ, [](Z* z) { delete static_cast<LibraryZ*>(z); }};
}
Record hostRecord() {
    return {new HostZ, [](Z* z) { delete static_cast<HostZ*>(z); }};
}
Record recordWith(bool library) { return library ? libraryRecord() : hostRecord(); }

// Leaves a record with a longer value first (than every result here, the
// eight limbs of four by four products included), so that the result goes
// into a block that held other limbs.
void dirty(Z* z) { assignRaw(z, -1, ZKind_Number, Limbs(9, AllOnes)); }

class ShortOperands : public ::testing::Test {
protected:
    void SetUp() override { installHostCallbacks(); }
    void TearDown() override { clearStorageCalls(); }
};

// c := x op y, by name, for the in-place operations of two operands.
struct RingOperation {
    const char* name;
    Z* (QUILLON_CALL* apply)(Z*, const Z*);
    void (*expected)(mpz_ptr, mpz_srcptr, mpz_srcptr);
};

const RingOperation ringOperations[] = {
    {"Z_Add", Z_Add, mpz_add},
    {"Z_Subtract", Z_Subtract, mpz_sub},
    {"Z_Multiply", Z_Multiply, mpz_mul},
    {"Z_Modulo", Z_Modulo, mpz_fdiv_r},
};

std::string pairName(const char* name, const mpz_t x, const mpz_t y, bool library) {
    return std::string(name) + "(" + decimal(x) + ", " + decimal(y) + "), " +
           (library ? "library" : "host") + " storage";
}

}  // namespace

TEST_F(ShortOperands, RingOperationsAgreeWithGmp) {
    for (const RingOperation& operation : ringOperations)
        for (const Limbs& first : shortMagnitudes)
            for (const Limbs& second : shortMagnitudes)
                for (int signs = 0; signs < 4; ++signs)
                    for (bool library : {true, false}) {
                        Mpz x, y, expected;
                        signedValue(x, first, signs & 1 ? -1 : 1);
                        signedValue(y, second, signs & 2 ? -1 : 1);
                        operation.expected(expected, x, y);
                        Record a = recordWith(library), b = recordWith(!library);
                        dirty(a.get());
                        assign(a.get(), x);
                        assign(b.get(), y);
                        ASSERT_EQ(operation.apply(a.get(), b.get()), a.get());
                        ASSERT_TRUE(holdsValue(*a, expected)) << pairName(operation.name, x, y, library);
                        ASSERT_TRUE(holdsValue(*b, y)) << "operand changed, " << pairName(operation.name, x, y, library);
                        // The same record as both operands.
                        assign(a.get(), x);
                        operation.expected(expected, x, x);
                        operation.apply(a.get(), a.get());
                        ASSERT_TRUE(holdsValue(*a, expected)) << "one record twice, "
                                                              << pairName(operation.name, x, x, library);
                    }
}

// Quotient toward zero, remainder with the divisor's sign, into
// destinations of either storage, also when only one of them has library
// storage, and with the divisor as the remainder destination.
TEST_F(ShortOperands, DivisionAgreesWithGmp) {
    for (const Limbs& first : shortMagnitudes)
        for (const Limbs& second : shortMagnitudes)
            for (int signs = 0; signs < 4; ++signs)
                for (int storage = 0; storage < 4; ++storage) {
                    Mpz x, y, quotient, remainder;
                    signedValue(x, first, signs & 1 ? -1 : 1);
                    signedValue(y, second, signs & 2 ? -1 : 1);
                    mpz_tdiv_q(quotient, x, y);
                    mpz_fdiv_r(remainder, x, y);
                    const bool libraryQuotient = (storage & 1) != 0, libraryRemainder = (storage & 2) != 0;
                    const std::string where = pairName("Z_Divide", x, y, libraryQuotient) + ", remainder with " +
                                              (libraryRemainder ? "library" : "host") + " storage";
                    Record a = recordWith(libraryQuotient), b = recordWith(libraryRemainder),
                           r = recordWith(libraryRemainder);
                    dirty(a.get());
                    dirty(r.get());
                    assign(a.get(), x);
                    assign(b.get(), y);
                    ASSERT_EQ(Z_Divide(a.get(), b.get(), r.get()), a.get());
                    ASSERT_TRUE(holdsValue(*a, quotient)) << "quotient, " << where;
                    ASSERT_TRUE(holdsValue(*r, remainder)) << "remainder, " << where;
                    ASSERT_TRUE(holdsValue(*b, y)) << "divisor changed, " << where;

                    assign(a.get(), x);
                    Z_Divide(a.get(), b.get(), nullptr);
                    ASSERT_TRUE(holdsValue(*a, quotient)) << "quotient alone, " << where;

                    assign(a.get(), x);
                    Z_Divide(a.get(), b.get(), b.get());
                    ASSERT_TRUE(holdsValue(*a, quotient)) << "divisor as remainder destination, " << where;
                    ASSERT_TRUE(holdsValue(*b, remainder)) << "divisor as remainder destination, " << where;
                }
}

TEST_F(ShortOperands, CopyAgreesWithTheSource) {
    for (const Limbs& magnitude : shortMagnitudes)
        for (bool library : {true, false}) {
            Mpz x;
            signedValue(x, magnitude, -1);
            Record source = recordWith(!library), destination = recordWith(library);
            assign(source.get(), x);
            dirty(destination.get());
            ASSERT_EQ(Z_Copy(destination.get(), source.get()), destination.get());
            ASSERT_TRUE(holdsValue(*destination, x)) << decimal(x) << (library ? ", library" : ", host");
        }
}

namespace {

// An operand as raw fields, in normal form or not.
struct RawOperand {
    const char* name;
    intptr_t sign, kind;
    Limbs limbs;
};

const RawOperand rawOperands[] = {
    {"5", 1, ZKind_Number, {5}},
    {"-(2^LimbBits + 3)", -1, ZKind_Number, {3, 1}},
    {"-1", -1, ZKind_One, {1}},
    {"kind one over 5", 1, ZKind_One, {5}},
    {"kind number over 1", -1, ZKind_Number, {1}},
    {"kind number over 0", 1, ZKind_Number, {0}},
    {"5 with a zero top limb", -1, ZKind_Number, {5, 0}},
    {"sign 0 over 7", 0, ZKind_Number, {7}},
    {"kind zero over 9", 0, ZKind_Zero, {9}},
};

void expectSameRecord(const Z& library, const Z& host, const std::string& where) {
    EXPECT_EQ(library.Sign, host.Sign) << where;
    EXPECT_EQ(library.Kind, host.Kind) << where;
    EXPECT_EQ(library.LastIndex, host.LastIndex) << where;
    EXPECT_EQ(limbsOf(library), limbsOf(host)) << where;
}

}  // namespace

// Operands outside normal form are not short values: a library-storage
// destination gets what the general path gives a host-storage one.
TEST_F(ShortOperands, OperandsOutsideNormalFormTakeTheGeneralPath) {
    const std::function<void(Z*, const Z*, Z*)> operations[] = {
        [](Z* a, const Z* b, Z*) { Z_Add(a, b); },
        [](Z* a, const Z* b, Z*) { Z_Subtract(a, b); },
        [](Z* a, const Z* b, Z*) { Z_Multiply(a, b); },
        [](Z* a, const Z* b, Z*) { Z_Modulo(a, b); },
        [](Z* a, const Z* b, Z* r) { Z_Divide(a, b, r); },
    };
    const char* names[] = {"Z_Add", "Z_Subtract", "Z_Multiply", "Z_Modulo", "Z_Divide"};
    for (size_t operation = 0; operation < std::size(operations); ++operation)
        for (const RawOperand& first : rawOperands)
            for (const RawOperand& second : rawOperands) {
                LibraryZ libraryA, libraryR;
                HostZ hostA, hostR, b;
                assignRaw(&libraryA, first.sign, first.kind, first.limbs);
                assignRaw(&hostA, first.sign, first.kind, first.limbs);
                assignRaw(&b, second.sign, second.kind, second.limbs);
                operations[operation](&libraryA, &b, &libraryR);
                operations[operation](&hostA, &b, &hostR);
                const std::string where = std::string(names[operation]) + "(" + first.name + ", " + second.name + ")";
                expectSameRecord(libraryA, hostA, where);
                if (operation == 4) expectSameRecord(libraryR, hostR, where + ", remainder");
            }
}

namespace {

// A value of `limbCount` limbs for the reuse test; now and then 0 or 1.
void reuseOperand(mpz_t out, Random& random, size_t limbCount) {
    switch (random.below(12)) {
    case 0: mpz_set_ui(out, 0); return;
    case 1: mpz_set_si(out, -1); return;
    default: random.number(out, limbCount);
    }
}

}  // namespace

// A few library records serve as destinations over and over, each holding
// whatever the previous step left (long values after short ones and back),
// so that every operation writes into kept blocks whose limbs above the old
// value are stale: results must read as if the storage were fresh.
TEST_F(ShortOperands, LibraryRecordsReusedAcrossLengths) {
    Random random;
    LibraryZ records[3];
    for (int step = 0; step < 1500; ++step) {
        const size_t lengths[] = {1, 2, 3, 4, 9, 40, 130, 300};
        Mpz x, y, expected, remainder;
        reuseOperand(x, random, lengths[random.below(std::size(lengths))]);
        reuseOperand(y, random, lengths[random.below(std::size(lengths))]);
        Z* a = &records[random.below(3)];
        Z* r = &records[random.below(3)];
        LibraryZ b;
        assign(a, x);
        assign(&b, y);
        const int operation = static_cast<int>(random.below(7));
        const std::string where = "step " + std::to_string(step) + ", operation " + std::to_string(operation) +
                                  " on " + std::to_string(mpz_size(x)) + " and " + std::to_string(mpz_size(y)) +
                                  " GMP limbs, " + random.trace();
        switch (operation) {
        case 0: Z_Add(a, &b), mpz_add(expected, x, y); break;
        case 1: Z_Subtract(a, &b), mpz_sub(expected, x, y); break;
        case 2: Z_Multiply(a, &b), mpz_mul(expected, x, y); break;
        case 3: {
            const auto bits = static_cast<intptr_t>(random.below(3 * LimbBits + 1));
            Z_Shift(a, bits);
            mpz_mul_2exp(expected, x, static_cast<mp_bitcnt_t>(bits));
            break;
        }
        case 4: Z_Copy(a, &b), mpz_set(expected, y); break;
        default:
            if (mpz_sgn(y.value) == 0) {
                mpz_set_ui(y, 3);
                assign(&b, y);
            }
            if (r == a) {
                Z_Modulo(a, &b);
                mpz_fdiv_r(expected, x, y);
                break;
            }
            Z_Divide(a, &b, r);
            mpz_tdiv_q(expected, x, y);
            mpz_fdiv_r(remainder, x, y);
            ASSERT_TRUE(holdsValue(*r, remainder)) << "remainder, " << where;
        }
        ASSERT_TRUE(holdsValue(*a, expected)) << where;
    }
}
