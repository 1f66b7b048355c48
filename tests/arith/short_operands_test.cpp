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

namespace {

// A divisor of `count` limbs with the given top limb (0 for a random one)
// over random low limbs.
Limbs shortDivisor(Random& random, size_t count, QuillonLimb topLimb) {
    Limbs divisor = random.limbs(count);
    divisor.back() = topLimb != 0 ? topLimb : (random.limb() | 1);
    return divisor;
}

// Where the remainder of a short division goes: a library record whose
// block held a longer value, a new library record, one whose block holds a
// single limb, a host record, or nowhere.
enum class RemainderDestination { KeptBlock, NewRecord, OneLimbBlock, Host, None };

Record remainderRecord(RemainderDestination destination) {
    Record r = recordWith(destination != RemainderDestination::Host);
    if (destination == RemainderDestination::KeptBlock) dirty(r.get());
    if (destination == RemainderDestination::OneLimbBlock) Z_Set(r.get(), 5);
    return r;
}

}  // namespace

// Divisors of two to four limbs (top limbs 1, 0111..1, 100..0, all ones and
// random) and dividends from one limb shorter to longer than the straight
// path takes (34 limbs), every sign, quotients of library and host storage
// with every remainder destination: GMP's quotient toward zero and remainder
// with the divisor's sign, and for library records the same fields as the
// host-storage path gives; Z_Modulo the same, into the dividend's record.
// Dividends include exact multiples (zero remainder), a remainder of one
// and the quotient one.
TEST_F(ShortOperands, ShortDivisorsIntoKeptBlocks) {
    Random random;
    const QuillonLimb topLimbs[] = {1, AllOnes >> 1, TopBit, AllOnes, 0};
    const RemainderDestination destinations[] = {RemainderDestination::KeptBlock, RemainderDestination::NewRecord,
                                                 RemainderDestination::OneLimbBlock, RemainderDestination::Host,
                                                 RemainderDestination::None};
    for (size_t count = 2; count <= 4; ++count)
        for (QuillonLimb topLimb : topLimbs)
            for (size_t dividendCount = count - 1; dividendCount <= 34; ++dividendCount) {
                const Limbs divisorLimbs = shortDivisor(random, count, topLimb);
                Mpz y, factor, x;
                limbsToMpz(y, divisorLimbs.data(), divisorLimbs.size());
                const Limbs factorLimbs = random.limbs(dividendCount > count ? dividendCount - count : 1);
                limbsToMpz(factor, factorLimbs.data(), factorLimbs.size());
                const int shape = static_cast<int>(random.below(4));
                if (shape == 0) {
                    const Limbs dividendLimbs = random.limbs(dividendCount);
                    limbsToMpz(x, dividendLimbs.data(), dividendLimbs.size());
                } else {
                    mpz_mul(x, y, factor);
                    if (shape == 1) mpz_add_ui(x, x, 1);
                    if (shape == 3) mpz_set(x, y);
                }
                for (int signs = 0; signs < 4; ++signs) {
                    Mpz dividend, divisor, quotient, remainder;
                    mpz_set(dividend, x);
                    mpz_set(divisor, y);
                    if (signs & 1) mpz_neg(dividend, dividend);
                    if (signs & 2) mpz_neg(divisor, divisor);
                    if (mpz_sgn(dividend.value) == 0) mpz_set_ui(dividend, 3);
                    mpz_tdiv_q(quotient, dividend, divisor);
                    mpz_fdiv_r(remainder, dividend, divisor);
                    const std::string operands = decimal(dividend) + " / " + decimal(divisor) + ", " + random.trace();
                    // Z_Modulo, its remainder into the dividend's record: a
                    // block that held a longer value, one just as long.
                    for (bool keptBlock : {true, false}) {
                        LibraryZ a, b;
                        HostZ hostA;
                        if (keptBlock) dirty(&a);
                        assign(&a, dividend);
                        assign(&hostA, dividend);
                        assign(&b, divisor);
                        ASSERT_EQ(Z_Modulo(&a, &b), &a);
                        Z_Modulo(&hostA, &b);
                        ASSERT_TRUE(holdsValue(a, remainder)) << "Z_Modulo, " << operands;
                        ASSERT_TRUE(holdsValue(b, divisor)) << "divisor changed, Z_Modulo, " << operands;
                        expectSameRecord(a, hostA, "Z_Modulo, " + operands);
                    }
                    for (RemainderDestination destination : destinations) {
                        const std::string where =
                            operands + ", destination " + std::to_string(static_cast<int>(destination));
                        LibraryZ a, b;
                        HostZ hostA, hostR;
                        dirty(&a);
                        assign(&a, dividend);
                        assign(&hostA, dividend);
                        assign(&b, divisor);
                        Record r = remainderRecord(destination);
                        const bool wanted = destination != RemainderDestination::None;
                        ASSERT_EQ(Z_Divide(&a, &b, wanted ? r.get() : nullptr), &a);
                        Z_Divide(&hostA, &b, wanted ? &hostR : nullptr);
                        ASSERT_TRUE(holdsValue(a, quotient)) << "quotient, " << where;
                        ASSERT_TRUE(holdsValue(b, divisor)) << "divisor changed, " << where;
                        expectSameRecord(a, hostA, "quotient, " + where);
                        if (!wanted) continue;
                        ASSERT_TRUE(holdsValue(*r, remainder)) << "remainder, " << where;
                        expectSameRecord(*r, hostR, "remainder, " + where);
                    }
                }
            }
}

// The records of a short division shared: the dividend as the divisor (the
// quotient one, the remainder zero, also for Z_Modulo), the quotient's record as the remainder
// destination (the quotient alone), the divisor as the remainder
// destination (the remainder replaces it).
TEST_F(ShortOperands, ShortDivisorsWithSharedRecords) {
    Random random;
    for (size_t count = 2; count <= 4; ++count)
        for (int signs = 0; signs < 4; ++signs) {
            const Limbs dividendLimbs = random.limbs(2 * count);
            const Limbs divisorLimbs = shortDivisor(random, count, 0);
            Mpz x, y, quotient, remainder, zero(0), one(1);
            limbsToMpz(x, dividendLimbs.data(), dividendLimbs.size());
            limbsToMpz(y, divisorLimbs.data(), divisorLimbs.size());
            if (signs & 1) mpz_neg(x, x);
            if (signs & 2) mpz_neg(y, y);
            mpz_tdiv_q(quotient, x, y);
            mpz_fdiv_r(remainder, x, y);
            const std::string where = decimal(x) + " / " + decimal(y);
            LibraryZ a, b, r;
            dirty(&r);
            assign(&a, y);
            Z_Divide(&a, &a, &r);
            ASSERT_TRUE(holdsValue(a, one)) << "one record as dividend and divisor, " << where;
            ASSERT_TRUE(holdsValue(r, zero)) << "one record as dividend and divisor, " << where;
            assign(&a, x);
            Z_Modulo(&a, &a);
            ASSERT_TRUE(holdsValue(a, zero)) << "Z_Modulo, one record as dividend and divisor, " << where;
            assign(&a, x);
            assign(&b, y);
            Z_Divide(&a, &b, &a);
            ASSERT_TRUE(holdsValue(a, quotient)) << "quotient as remainder destination, " << where;
            assign(&a, x);
            Z_Divide(&a, &b, &b);
            ASSERT_TRUE(holdsValue(a, quotient)) << "divisor as remainder destination, " << where;
            ASSERT_TRUE(holdsValue(b, remainder)) << "divisor as remainder destination, " << where;
        }
}
