// The greatest common divisor into library storage, which takes the
// kernel's gcd instead of the remainder loop: its magnitudes against GMP on
// the patterns that steer that gcd into each of its paths, and its records
// against those of the loop, which a host-storage destination still runs.
#include "support/numtheory_support.hpp"

using namespace qt;

namespace {

// The gcd of non-zero operands carries the sign of the smaller one.
void expectedGcd(mpz_t expected, const mpz_t a, const mpz_t b) {
    mpz_gcd(expected, a, b);
    if (mpz_sgn(a) < 0 || mpz_sgn(b) < 0) mpz_neg(expected, expected);
}

::testing::AssertionResult libraryGcdMatchesGmp(const mpz_t a, const mpz_t b) {
    Mpz expected;
    expectedGcd(expected, a, b);
    LibraryZ destination, aRecord, bRecord;
    assign(&aRecord, a);
    assign(&bRecord, b);
    Z_GreatestCommonDivisor(&destination, &aRecord, &bRecord);
    if (auto result = holdsValue(destination, expected); !result)
        return result << " for gcd of " << mpz_sizeinbase(a, 2) << "-bit and " << mpz_sizeinbase(b, 2)
                      << "-bit operands (" << mpz_sgn(a) << ", " << mpz_sgn(b) << ")";
    return ::testing::AssertionSuccess();
}

// A random size for the patterns: mostly short, sometimes up to 2000 limbs.
size_t randomLimbCount(Random& random) {
    switch (random.below(4)) {
    case 0: return 1 + random.below(3);
    case 1: return 1 + random.below(12);
    case 2: return 1 + random.below(120);
    default: return 1 + random.below(2000);
    }
}

void nonZeroNumber(Random& random, mpz_t out, size_t limbCount) {
    do random.number(out, limbCount); while (mpz_sgn(out) == 0);
}

// Fibonacci numbers F(n) and F(n + 1): every quotient of their remainder
// sequence is 1, the longest sequence for their size.
void fibonacciPair(mpz_t first, mpz_t second, unsigned long index) {
    mpz_fib2_ui(second, first, index);
}

}  // namespace

TEST(FastGreatestCommonDivisor, RandomPatternsAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 400; ++round) {
        Mpz a, b, common;
        nonZeroNumber(random, a, randomLimbCount(random));
        nonZeroNumber(random, b, round % 5 == 0 ? 1 + random.below(3) : randomLimbCount(random));
        switch (round % 4) {
        case 0:  // a common factor of any size
            nonZeroNumber(random, common, randomLimbCount(random));
            mpz_mul(a, a, common);
            mpz_mul(b, b, common);
            break;
        case 1:  // one operand divides the other
            mpz_mul(a, a, b);
            break;
        case 2:  // a common power of two
            mpz_mul_2exp(a, a, random.below(300));
            mpz_mul_2exp(b, b, random.below(300));
            break;
        default: break;
        }
        if (round % 2 == 1) mpz_swap(a, b);
        ASSERT_TRUE(libraryGcdMatchesGmp(a, b));
    }
}

TEST(FastGreatestCommonDivisor, KernelPathsAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    // Operands of one to a few limbs, where the double-limb binary gcd and the
    // single-limb remainder end the work; then the longest remainder
    // sequences (Fibonacci neighbours) around every limb boundary.
    for (unsigned long index = 1; index < 40 * LimbBits; index += 1 + index / 16) {
        Mpz a, b;
        fibonacciPair(a, b, index);
        ASSERT_TRUE(libraryGcdMatchesGmp(a, b));
        ASSERT_TRUE(libraryGcdMatchesGmp(b, a));
        mpz_mul_ui(a, a, 6);
        mpz_mul_ui(b, b, 10);
        ASSERT_TRUE(libraryGcdMatchesGmp(a, b));
    }
    for (int round = 0; round < 300; ++round) {
        Mpz a, b, q, r, common;
        const size_t bLimbs = 1 + random.below(round < 150 ? 4 : 60);
        nonZeroNumber(random, b, bLimbs);
        switch (round % 6) {
        case 0:  // a huge quotient: a = q b + r with q of one or more limbs
            nonZeroNumber(random, q, 1 + random.below(3));
            random.number(r, bLimbs);
            mpz_mul(a, q, b);
            mpz_add(a, a, r);
            break;
        case 1:  // equal top limbs, different low limbs
            mpz_set(a, b);
            mpz_add_ui(a, a, random.limb());
            break;
        case 2:  // equal magnitudes, either sign
            mpz_set(a, b);
            if (random.below(2) == 0) mpz_neg(a, a);
            break;
        case 3:  // all ones of two lengths: gcd 2^gcd(m, n) - 1
            mpz_ui_pow_ui(a, 2, 1 + random.below(60 * LimbBits));
            mpz_sub_ui(a, a, 1);
            mpz_ui_pow_ui(b, 2, 1 + random.below(60 * LimbBits));
            mpz_sub_ui(b, b, 1);
            break;
        case 4:  // powers of two
            mpz_ui_pow_ui(a, 2, random.below(80 * LimbBits));
            mpz_ui_pow_ui(b, 2, random.below(80 * LimbBits));
            break;
        default:  // a gcd of exactly one or two limbs
            nonZeroNumber(random, common, 1 + random.below(2));
            nonZeroNumber(random, a, 1 + random.below(30));
            mpz_mul(a, a, common);
            mpz_mul(b, b, common);
            break;
        }
        ASSERT_TRUE(libraryGcdMatchesGmp(a, b));
        ASSERT_TRUE(libraryGcdMatchesGmp(b, a));
    }
}

TEST(FastGreatestCommonDivisor, SameRecordsAsTheRemainderLoop) {
    // A host-storage destination runs the remainder loop; a library-storage
    // destination, the kernel's gcd. Every field and limb must agree, for
    // every sign and size combination and for the operands the shortcut
    // passes on to the loop (0, 1 and the special values).
    installHostCallbacks();
    Random random;
    SCOPED_TRACE(random.trace());
    auto randomOperand = [&](Z* record, mpz_t shared) {
        Mpz value;
        switch (random.below(10)) {
        case 0: Z_Set(record, static_cast<int64_t>(random.below(3)) - 1); return;  // -1, 0, 1
        case 1: Z_Error(record); return;
        case 2: Z_Infinity(record, random.below(2) == 0 ? 1 : -1); return;
        case 3: assign(record, shared); return;
        case 4:
            mpz_neg(value, shared);
            assign(record, value);
            return;
        case 5:
            mpz_mul_ui(value, shared, 1 + random.below(1000));
            if (random.below(2) == 0) mpz_neg(value, value);
            assign(record, value);
            return;
        default:
            random.number(value, 1 + random.below(12));
            mpz_mul(value, value, shared);
            assign(record, value);
            return;
        }
    };
    for (int round = 0; round < 1500; ++round) {
        Mpz shared;
        nonZeroNumber(random, shared, 1 + random.below(4));
        LibraryZ a, b, fast;
        randomOperand(&a, shared);
        randomOperand(&b, shared);
        HostZ loop;
        Z_GreatestCommonDivisor(&fast, &a, &b);
        Z_GreatestCommonDivisor(&loop, &a, &b);
        ASSERT_TRUE(fast.Sign == loop.Sign && fast.Kind == loop.Kind && limbsOf(fast) == limbsOf(loop))
            << "gcd(" << describe(a) << ", " << describe(b) << "): library destination " << describe(fast)
            << ", host destination " << describe(loop);
    }
}

TEST(FastGreatestCommonDivisor, DestinationSharedWithAnOperand) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 60; ++round) {
        Mpz a, b, common, expected;
        nonZeroNumber(random, common, 1 + random.below(20));
        nonZeroNumber(random, a, 1 + random.below(40));
        nonZeroNumber(random, b, 1 + random.below(40));
        mpz_mul(a, a, common);
        mpz_mul(b, b, common);
        expectedGcd(expected, a, b);
        for (int shared = 0; shared < 3; ++shared) {
            LibraryZ aRecord, bRecord;
            assign(&aRecord, a);
            assign(&bRecord, b);
            Z* both[] = {&aRecord, &bRecord};
            Z* destination = both[shared % 2];
            Z_GreatestCommonDivisor(destination, &aRecord, shared == 2 ? &aRecord : &bRecord);
            if (shared == 2) {
                Mpz same;
                mpz_set(same, a);
                ASSERT_TRUE(holdsValue(*destination, same));
            } else {
                ASSERT_TRUE(holdsValue(*destination, expected)) << "destination is operand " << shared;
            }
        }
    }
}
