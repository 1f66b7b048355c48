// Operands out of normal form are taken by their value in every argument
// position: zero limbs above the top one (the value 5 written by a 64-bit
// build reads into a 32-bit build as the limbs 5, 0) and records without
// limbs (Limbs null, whatever LastIndex says), which read as one zero limb.
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>

#include "support/text_support.hpp"

using namespace qt;

namespace {

// The records of one case, all with host storage or all with library storage.
class Records {
public:
    explicit Records(bool host) : host_(host) {}
    // A deque keeps its elements in place when it grows at the end, so the pointers handed out
    // here stay valid while a case asks for more records. A vector would move them and leave the
    // earlier operands dangling. The records live until this object is destroyed.
    Z* fresh() { return host_ ? static_cast<Z*>(&hosts_.emplace_back()) : &libraries_.emplace_back(); }
    Z* of(int64_t value) {
        Z* z = fresh();
        Z_Set(z, value);
        return z;
    }
    // The magnitude `magnitude` with `zeroLimbs` zero limbs above it.
    Z* padded(intptr_t sign, QuillonLimb magnitude, size_t zeroLimbs, intptr_t kind = ZKind_Number) {
        Z* z = fresh();
        // The lowest limb comes first, so magnitude 5 with one zero limb is stored as 5, 0 and
        // still has the value 5.
        Limbs limbs(1 + zeroLimbs, 0);
        limbs[0] = magnitude;
        assignRaw(z, sign, kind, limbs);
        return z;
    }

private:
    bool host_;
    std::deque<HostZ> hosts_;
    std::deque<LibraryZ> libraries_;
};

// The quotient replaces the dividend in a, so both texts are read only after the division. The
// remainder may be the same record as b.
std::string quotientAndRemainder(Z* a, Z* b, Z* remainder) {
    Z_Divide(a, b, remainder);
    return decimalOf(a) + " rem " + decimalOf(remainder);
}

std::string logText(double value) {
    // Fixed to six decimals, so that a logarithm can be compared as text like the other results.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// Draws with the bound and reports "in range" when every result is within
// 0..limit (and takes limit itself at least once, so the draw is not stuck).
std::string drawsWithin(Records& records, Z* bound, int64_t limit) {
    // The bound itself is a permitted result. For a limit of 5, 400 even draws would miss it with
    // a chance of (5/6)^400, less than 10^-31; for a limit of 0 the first correct draw already
    // sets the flag.
    bool sawLimit = false;
    for (int draw = 0; draw < 400; ++draw) {
        Z* result = records.fresh();
        Z_Random(result, bound);
        const int64_t value = Z_Get(result);
        if (value < 0 || value > limit) return "drew " + std::to_string(value);
        sawLimit = sawLimit || value == limit;
    }
    return sawLimit ? "in range" : "never drew the bound";
}

// Each case turns its result into text, so that numbers, comparisons, predicates and logarithms
// all go through one check. The records come in as a parameter, so the same case runs with either
// storage.
struct Case {
    const char* what;
    std::function<std::string(Records&)> run;
    std::string expected;
};

// 2^LimbBits, which is AllOnes + 1: the sum whose carry leaves the lowest limb. It must stay
// defined above the table, which copies it during initialization in order of definition.
const std::string limbBase = LimbBits == 64 ? "18446744073709551616" : "4294967296";

const Case paddedCases[] = {
    {"7 / (5, 0)", [](Records& r) { return quotientAndRemainder(r.of(7), r.padded(1, 5, 1), r.fresh()); }, "1 rem 2"},
    {"(7, 0, 0) / 5", [](Records& r) { return quotientAndRemainder(r.padded(1, 7, 2), r.of(5), r.fresh()); },
     "1 rem 2"},
    {"-7 / (5, 0) with the divisor as remainder",
     [](Records& r) {
         // One record is both divisor and remainder destination, so the divisor is needed until
         // the division is done with it. The quotient is cut toward zero (-7 / 5 gives -1), while
         // the remainder takes the divisor's sign: -7 = -2 * 5 + 3 gives 3.
         Z* divisor = r.padded(1, 5, 1);
         Z* a = r.of(-7);
         Z_Divide(a, divisor, divisor);
         return decimalOf(a) + " rem " + decimalOf(divisor);
     },
     "-1 rem 3"},
    {"7 mod (5, 0)",
     [](Records& r) {
         Z* a = r.of(7);
         return decimalOf(Z_Modulo(a, r.padded(1, 5, 1)));
     },
     "2"},
    {"7^3 mod (5, 0)",
     [](Records& r) {
         // 7^3 = 343 = 68 * 5 + 3.
         Z* a = r.of(7);
         return decimalOf(Z_Power(a, r.of(3), r.padded(1, 5, 1)));
     },
     "3"},
    {"7^(3, 0) mod (5, 0, 0)",
     [](Records& r) {
         Z* a = r.of(7);
         return decimalOf(Z_Power(a, r.padded(1, 3, 1), r.padded(1, 5, 2)));
     },
     "3"},
    {"(AllOnes, 0) + 1",
     [](Records& r) {
         Z* a = r.padded(1, AllOnes, 1);
         return decimalOf(Z_Add(a, r.of(1)));
     },
     limbBase},
    {"1 + (AllOnes, 0, 0)",
     [](Records& r) {
         // The destination starts with one limb and the sum needs two, although the second
         // operand's upper limbs are all zero.
         Z* a = r.of(1);
         return decimalOf(Z_Add(a, r.padded(1, AllOnes, 2)));
     },
     limbBase},
    {"5 - (5, 0)",
     [](Records& r) {
         Z* a = r.of(5);
         return decimalOf(Z_Subtract(a, r.padded(1, 5, 1)));
     },
     "0"},
    {"3 * (5, 0, 0)",
     [](Records& r) {
         // The padded operand is built with sign -1, hence the negative product.
         Z* a = r.of(3);
         return decimalOf(Z_Multiply(a, r.padded(-1, 5, 2)));
     },
     "-15"},
    {"(5, 0) shifted right by 1",
     [](Records& r) { return decimalOf(Z_Shift(r.padded(1, 5, 1), -1)); }, "2"},
    {"gcd(10, (5, 0))",
     [](Records& r) { return decimalOf(Z_GreatestCommonDivisor(r.fresh(), r.of(10), r.padded(1, 5, 1))); }, "5"},
    {"lcm((4, 0), 6)",
     [](Records& r) { return decimalOf(Z_LeastCommonMultiple(r.fresh(), r.padded(1, 4, 1), r.of(6))); }, "12"},
    {"(5, 0)!", [](Records& r) { return decimalOf(Z_Factorial(r.padded(1, 5, 1))); }, "120"},
    {"rising((3, 0), 2)", [](Records& r) { return decimalOf(Z_Pochhammer(r.padded(1, 3, 1), 2)); }, "12"},
    {"compare((5, 0), 5)",
     [](Records& r) { return std::to_string(Z_Compare(r.padded(1, 5, 1), r.of(5))); }, "0"},
    {"compare(4, (5, 0))",
     [](Records& r) { return std::to_string(Z_Compare(r.of(4), r.padded(1, 5, 1))); }, "-1"},
    {"Z_Get((5, 0))", [](Records& r) { return std::to_string(Z_Get(r.padded(-1, 5, 1))); }, "-5"},
    {"Z_IsQuad((5, 0, 0))", [](Records& r) { return std::to_string(Z_IsQuad(r.padded(1, 5, 2))); }, "1"},
    {"Z_IsZero((0, 0))", [](Records& r) { return std::to_string(Z_IsZero(r.padded(1, 0, 1))); }, "1"},
    {"Z_Log((1000, 0))", [](Records& r) { return logText(Z_Log(r.padded(1, 1000, 1))); }, "3.000000"},
    {"Z_String_DLL((42, 0))", [](Records& r) { return decimalOf(r.padded(-1, 42, 1)); }, "-42"},
    {"Z_Random((5, 0))", [](Records& r) { return drawsWithin(r, r.padded(1, 5, 1), 5); }, "in range"},
    {"Z_Random((0, 0)) of kind 2", [](Records& r) { return drawsWithin(r, r.padded(1, 0, 1), 0); }, "in range"},
    {"Z_Random into its own bound (2, 0)",
     [](Records& r) {
         // The draw overwrites its bound, so there is a single draw here instead of a series.
         // LastIndex must come back as 0: a result of at most 2 fits one limb, and the zero limb
         // of the bound may not remain counted. On failure the whole record is described.
         Z* bound = r.padded(1, 2, 1);
         Z_Random(bound, bound);
         return Z_Get(bound) <= 2 && bound->LastIndex == 0 ? std::string("in range") : describe(*bound);
     },
     "in range"},
};

// The parameter selects the storage of a case's records: true for host, false for library.
class OperandsByValue : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { installHostCallbacks(); }
};

}  // namespace

TEST_P(OperandsByValue, ZeroTopLimbsAreNotSignificant) {
    for (const auto& c : paddedCases) {
        // New records for each case, so no operand carries over from the one before.
        Records records(GetParam());
        EXPECT_EQ(c.run(records), c.expected) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, OperandsByValue, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HostStorage" : "LibraryStorage";
                         });

// A record of kind 2 without limbs (Limbs null, LastIndex 0 or 7) is the
// magnitude 0 of kind 2: no export reads through the null pointer, and each
// gives what it gives for the one limb 0.
TEST(OperandsByValue, RecordsWithoutLimbsReadAsOneZeroLimb) {
    // With 7 the record claims eight limbs behind a null pointer, so code that went by LastIndex
    // alone would read through it.
    for (intptr_t lastIndex : {intptr_t{0}, intptr_t{7}}) {
        // Operations write their result into the first operand, so each block below builds its own
        // bare record.
        const auto bare = [lastIndex] { return Z{1, ZKind_Number, 1, lastIndex, nullptr}; };
        // This plain TEST does not run the fixture's SetUp, which installs the host callbacks; the
        // other operands use library storage.
        Records records(false);
        {
            Z a = bare();
            EXPECT_EQ(decimalOf(Z_Add(&a, &a)), "0") << lastIndex;
        }
        {
            Z a = bare();
            EXPECT_EQ(decimalOf(Z_Subtract(&a, records.of(5))), "-5") << lastIndex;
        }
        {
            Z a = bare();
            EXPECT_EQ(decimalOf(Z_Multiply(&a, records.of(5))), "0") << lastIndex;
        }
        {
            Z a = bare();
            EXPECT_EQ(quotientAndRemainder(&a, records.of(5), records.fresh()), "0 rem 0") << lastIndex;
        }
        {
            Z a = bare();
            // A zero divisor gives a result that prints as Error.
            EXPECT_EQ(decimalOf(Z_Divide(records.of(5), &a, nullptr)), "Error") << lastIndex;
        }
        {
            Z a = bare();
            EXPECT_EQ(decimalOf(Z_Shift(&a, 3)), "0") << lastIndex;
        }
        {
            Z a = bare();
            // The bare record is the exponent here: 5^0 = 1.
            EXPECT_EQ(decimalOf(Z_Power(records.of(5), &a, nullptr)), "1") << lastIndex;
        }
        {
            Z a = bare();
            Z* result = records.fresh();
            Z_Random(result, &a);
            EXPECT_EQ(decimalOf(result), "0") << lastIndex;
        }
        {
            Z a = bare();
            EXPECT_EQ(Z_Get(&a), 0) << lastIndex;
            EXPECT_EQ(Z_IsZero(&a), 1) << lastIndex;
            EXPECT_EQ(Z_IsQuad(&a), 1) << lastIndex;
            EXPECT_EQ(Z_Compare(&a, records.of(1)), -1) << lastIndex;
            // The logarithm of zero is minus infinity; isinf accepts both signs, so the sign is
            // checked separately.
            EXPECT_TRUE(std::isinf(Z_Log(&a)) && Z_Log(&a) < 0) << lastIndex;
            EXPECT_EQ(decimalOf(&a), "") << lastIndex;  // kind 2 over zero limbs has no digits
        }
    }
}
