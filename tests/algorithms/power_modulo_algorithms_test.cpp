// The kernel's modular arithmetic called directly: the Montgomery limb
// inverse, Montgomery reduction and product, and the sliding-window modular
// power with both of its reducers (odd and even moduli), against GMP over
// random shapes and the carry-heavy patterns, with guard limbs around every
// result.
#include "kernel/montgomery.hpp"
#include "kernel/power_modulo.hpp"
#include "support/arith_support.hpp"

using namespace qt;

namespace {

// A modulus of `count` limbs with a non-zero top limb, of at least 2, odd
// or even as asked.
Limbs randomModulus(Random& random, size_t count, bool odd) {
    Limbs modulus = random.limbs(count);
    if (modulus.back() == 0) modulus.back() = 1 + random.below(3);
    if (odd) modulus[0] |= 1;
    else modulus[0] &= ~QuillonLimb{1};
    if (count == 1 && modulus[0] < 2) modulus[0] = odd ? 3 : 2;
    return modulus;
}

// A random value below the modulus.
Limbs residueBelow(Random& random, const Limbs& modulus) {
    Mpz value, bound;
    Limbs limbs = random.limbs(modulus.size());
    limbsToMpz(value, limbs.data(), limbs.size());
    limbsToMpz(bound, modulus.data(), modulus.size());
    mpz_mod(value, value, bound);
    return mpzToLimbs(value, modulus.size());
}

size_t randomCount(Random& random) {
    switch (random.below(3)) {
    case 0: return 1 + random.below(4);
    case 1: return 1 + random.below(40);
    default: return 1 + random.below(140);
    }
}

// The chosen reduction, or the one named.
::testing::AssertionResult powerMatches(const Limbs& base, const Limbs& exponent, const Limbs& modulus,
                                        const quillon::PowerReduction* reduction = nullptr) {
    GuardedLimbs result(modulus.size(), AllOnes);
    if (reduction == nullptr)
        quillon::powerModuloLimbs(result.data(), base.data(), static_cast<intptr_t>(base.size()), exponent.data(),
                                  static_cast<intptr_t>(exponent.size()), modulus.data(),
                                  static_cast<intptr_t>(modulus.size()));
    else
        quillon::powerModuloLimbsBy(*reduction, result.data(), base.data(), static_cast<intptr_t>(base.size()),
                                    exponent.data(), static_cast<intptr_t>(exponent.size()), modulus.data(),
                                    static_cast<intptr_t>(modulus.size()));
    if (!result.guardsIntact()) return result.guardsIntact();
    Mpz b, e, m, expected;
    limbsToMpz(b, base.data(), base.size());
    limbsToMpz(e, exponent.data(), exponent.size());
    limbsToMpz(m, modulus.data(), modulus.size());
    mpz_powm(expected, b, e, m);
    if (result.contents() != mpzToLimbs(expected, modulus.size()))
        return ::testing::AssertionFailure() << base.size() << "-limb base ^ " << exponent.size()
                                             << "-limb exponent mod " << modulus.size() << " limbs ("
                                             << ((modulus[0] & 1) != 0 ? "odd" : "even") << ") differs";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(MontgomeryArithmetic, LimbInverse) {
    Random random;
    SCOPED_TRACE(random.trace());
    std::vector<QuillonLimb> odds{1, 3, AllOnes, AllOnes - 2, TopBit + 1};
    for (int round = 0; round < 200; ++round) odds.push_back(random.limb() | 1);
    for (QuillonLimb odd : odds) EXPECT_EQ(static_cast<QuillonLimb>(odd * quillon::montgomeryLimbInverse(odd)), AllOnes) << odd;
}

// a b R^-1 mod m, and the reduction of a full double-length value below m R
// (the largest input the reduction promises to take).
TEST(MontgomeryArithmetic, ProductAndReductionAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 600; ++round) {
        const size_t count = randomCount(random);
        const Limbs modulus = round % 7 == 0 ? Limbs(count, AllOnes) : randomModulus(random, count, true);
        const Limbs a = round % 5 == 0 ? mpzToLimbs(Mpz(0), count) : residueBelow(random, modulus);
        const Limbs b = round % 3 == 0 ? a : residueBelow(random, modulus);
        const QuillonLimb inverse = quillon::montgomeryLimbInverse(modulus[0]);
        Mpz m, r, rInverse, x, y, expected;
        limbsToMpz(m, modulus.data(), count);
        mpz_setbit(r, count * LimbBits);
        ASSERT_NE(mpz_invert(rInverse, r, m), 0);
        limbsToMpz(x, a.data(), count);
        limbsToMpz(y, b.data(), count);

        GuardedLimbs product(count, AllOnes);
        Limbs wide(2 * count, AllOnes);
        quillon::montgomeryMultiply(product.data(), a.data(), b.data(), modulus.data(), static_cast<intptr_t>(count),
                                    inverse, wide.data());
        ASSERT_TRUE(product.guardsIntact());
        mpz_mul(expected, x, y);
        mpz_mul(expected, expected, rInverse);
        mpz_mod(expected, expected, m);
        ASSERT_EQ(product.contents(), mpzToLimbs(expected, count)) << count << " limbs";

        // m R - 1 and a random value below m R.
        Mpz top;
        mpz_mul(top, m, r);
        mpz_sub_ui(top, top, round % 2 == 0 ? 1 : 0);
        if (round % 2 == 1) {
            Limbs limbs = random.limbs(2 * count);
            limbsToMpz(x, limbs.data(), limbs.size());
            mpz_mod(top, x, top);
        }
        wide = mpzToLimbs(top, 2 * count);
        GuardedLimbs reduced(count, AllOnes);
        quillon::montgomeryReduce(reduced.data(), wide.data(), modulus.data(), static_cast<intptr_t>(count), inverse);
        ASSERT_TRUE(reduced.guardsIntact());
        mpz_mul(expected, top, rInverse);
        mpz_mod(expected, expected, m);
        ASSERT_EQ(reduced.contents(), mpzToLimbs(expected, count)) << count << " limbs, reduction";
    }
}

// Odd and even moduli of every length up to 140 limbs, bases longer and
// shorter than the modulus, exponents from 0 to several limbs.
TEST(ModularPowerLimbs, RandomShapesAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    for (int round = 0; round < 300; ++round) {
        const size_t count = randomCount(random);
        const Limbs modulus = randomModulus(random, count, round % 3 != 0);
        const Limbs base = random.limbs(1 + random.below(2 * count + 2));
        const size_t exponentCount = 1 + random.below(count < 20 ? 4 : 2);
        Limbs exponent = round % 4 == 0 ? Limbs(exponentCount, 0) : random.limbs(exponentCount);
        if (round % 11 == 0) exponent = Limbs{static_cast<QuillonLimb>(random.below(3))};
        ASSERT_TRUE(powerMatches(base, exponent, modulus));
    }
}

// Each reduction on its own over its whole domain, whatever the thresholds
// choose: Montgomery reduction for odd moduli, the long division and the
// reciprocal for both kinds, up to moduli long enough for the Newton
// reciprocal and the split products.
TEST(ModularPowerLimbs, EachReductionAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    using quillon::PowerReduction;
    for (PowerReduction reduction : {PowerReduction::Montgomery, PowerReduction::LongDivision, PowerReduction::Reciprocal}) {
        for (int round = 0; round < 120; ++round) {
            const size_t count = round < 100 ? randomCount(random) : 140 + random.below(200);
            const bool odd = reduction == PowerReduction::Montgomery || round % 2 == 0;
            const Limbs modulus = round % 9 == 0 ? Limbs(count, odd ? AllOnes : AllOnes - 1) : randomModulus(random, count, odd);
            const Limbs base = random.limbs(1 + random.below(2 * count + 2));
            const Limbs exponent = random.limbs(round < 100 ? 1 + random.below(3) : 1);
            ASSERT_TRUE(powerMatches(base, exponent, modulus, &reduction)) << "reduction " << static_cast<int>(reduction);
        }
    }
}

// Even moduli 2^k q split at every kind of k (one bit, inside a limb, a
// whole number of limbs, past them) and q (1, a single limb, many limbs,
// all ones), by the split itself and by the dispatch; bases even and odd,
// longer and shorter than the modulus, exponents short and long.
TEST(ModularPowerLimbs, EvenModuliAgainstGmp) {
    Random random;
    SCOPED_TRACE(random.trace());
    const quillon::PowerReduction split = quillon::PowerReduction::EvenSplit;
    for (int round = 0; round < 240; ++round) {
        const size_t twoPower = round % 4 == 0   ? 1 + random.below(LimbBits)
                                : round % 4 == 1 ? LimbBits * (1 + random.below(3))
                                                 : 1 + random.below(5 * LimbBits);
        const size_t oddCount = round % 6 == 0 ? 0 : 1 + random.below(round % 3 == 0 ? 3 : 60);
        Mpz m, q;
        if (oddCount == 0) mpz_set_ui(q, 1);
        else if (round % 10 == 1) mpz_set(q, Mpz(0)), mpz_setbit(q, oddCount * LimbBits), mpz_sub_ui(q, q, 1);
        else limbsToMpz(q, random.limbs(oddCount).data(), oddCount), mpz_setbit(q, 0);
        mpz_mul_2exp(m, q, twoPower);
        const Limbs modulus = mpzToLimbs(m, mpz_size(m));
        Limbs base = random.limbs(1 + random.below(2 * modulus.size() + 2));
        if (round % 5 == 0) base[0] &= ~QuillonLimb{1};
        const Limbs exponent = random.limbs(round % 7 == 0 ? 1 + random.below(40) : 1 + random.below(2));
        ASSERT_TRUE(powerMatches(base, exponent, modulus, &split)) << twoPower << " factors 2";
        ASSERT_TRUE(powerMatches(base, exponent, modulus)) << twoPower << " factors 2, dispatch";
    }
}

// Every window width the exponent's length picks, from exponents whose
// highest bit is 0 up to several thousand bits, over a short odd and even
// modulus and one of all-ones limbs (the largest residues).
TEST(ModularPowerLimbs, EveryWindowWidth) {
    Random random;
    SCOPED_TRACE(random.trace());
    int lastWidth = 0;
    for (size_t bits = 1; bits <= 6000; bits = bits < 70 ? bits + 1 : bits * 3 / 2) {
        const int width = quillon::slidingWindowBits(static_cast<intptr_t>(bits - 1));
        EXPECT_GE(width, lastWidth) << "windows never narrow as the exponent grows";
        lastWidth = width;
        Mpz e;
        Limbs pattern = random.limbs((bits + LimbBits - 1) / LimbBits);
        limbsToMpz(e, pattern.data(), pattern.size());
        mpz_fdiv_r_2exp(e, e, bits);
        mpz_setbit(e, bits - 1);
        const Limbs exponent = mpzToLimbs(e, pattern.size());
        for (const Limbs& modulus : {randomModulus(random, 3, true), randomModulus(random, 2, false), Limbs(5, AllOnes)})
            ASSERT_TRUE(powerMatches(random.limbs(modulus.size()), exponent, modulus)) << bits << " exponent bits";
    }
    EXPECT_GE(lastWidth, 5);
}
