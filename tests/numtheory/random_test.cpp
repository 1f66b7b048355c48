// Uniform random integers within a bound: range, sign, normal form and
// frequencies with bounds loose enough never to fail by chance (each is more
// than ten standard deviations wide).
#include <array>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "support/numtheory_support.hpp"

using namespace qt;

namespace {

// Checks one draw: normal form, magnitude at most |bound|, the bound's sign.
::testing::AssertionResult withinBound(const Z& result, const mpz_t bound) {
    Mpz held;
    toMpz(held, result);
    mpz_srcptr value = held;
    if (auto normal = holdsValue(result, value); !normal) return normal;
    if (mpz_cmpabs(value, bound) > 0)
        return ::testing::AssertionFailure() << describe(result) << " exceeds the bound " << decimal(bound);
    if (mpz_sgn(value) != 0 && mpz_sgn(value) != mpz_sgn(bound))
        return ::testing::AssertionFailure() << describe(result) << " has the wrong sign for " << decimal(bound);
    return ::testing::AssertionSuccess();
}

// |bound| = top * 2^(LimbBits * lowerLimbs) + lowerPattern (lowerPattern in
// every lower limb), with the given sign.
void limbBound(mpz_t out, QuillonLimb top, size_t lowerLimbs, QuillonLimb lowerPattern, int sign) {
    Limbs limbs(lowerLimbs, lowerPattern);
    limbs.push_back(top);
    mpz_import(out, limbs.size(), -1, sizeof(QuillonLimb), 0, 0, limbs.data());
    if (sign < 0) mpz_neg(out, out);
}

QuillonLimb topLimb(const Z& z, intptr_t index) { return z.LastIndex >= index ? z.Limbs[index] : 0; }

}  // namespace

TEST(RandomWithin, FrequenciesOverSevenValues) {
    LibraryZ bound(6), result;
    std::array<int, 7> counts{};
    for (int draw = 0; draw < 70000; ++draw) {
        Z_Random(&result, &bound);
        const int64_t value = Z_Get(&result);
        ASSERT_TRUE(value >= 0 && value <= 6) << value;
        ++counts[static_cast<size_t>(value)];
    }
    for (size_t value = 0; value < counts.size(); ++value) {
        EXPECT_GE(counts[value], 8500) << "value " << value;
        EXPECT_LE(counts[value], 11500) << "value " << value;
    }
}

TEST(RandomWithin, NegativeBoundGivesValuesFromBoundToZero) {
    LibraryZ bound(-6), result;
    std::set<int64_t> seen;
    for (int draw = 0; draw < 2000; ++draw) {
        Z_Random(&result, &bound);
        Mpz limit(-6);
        ASSERT_TRUE(withinBound(result, limit));
        seen.insert(Z_Get(&result));
    }
    EXPECT_EQ(seen, (std::set<int64_t>{-6, -5, -4, -3, -2, -1, 0}));
}

TEST(RandomWithin, TinyAndSpecialBounds) {
    struct Case {
        Value bound;
        std::set<int64_t> values;
    };
    const Case cases[] = {
        {integer(1), {0, 1}}, {integer(-1), {-1, 0}}, {integer(0), {0}},
        {ErrorValue, {0}},   {PlusInfinity, {0}},   {MinusInfinity, {0}},
    };
    for (const Case& c : cases) {
        LibraryZ bound, result;
        store(&bound, c.bound);
        std::set<int64_t> seen;
        for (int draw = 0; draw < 200; ++draw) {
            Z_Random(&result, &bound);
            Mpz value;
            toMpz(value, result);
            ASSERT_TRUE(holdsValue(result, value)) << "bound " << c.bound;
            seen.insert(Z_Get(&result));
        }
        EXPECT_EQ(seen, c.values) << "bound " << c.bound;
    }
}

TEST(RandomWithin, TopLimbWithTopBitSetIsNeverExceeded) {
    // One limb of all ones, the top bit alone, and multi-limb bounds of both
    // signs whose top limb has its top bit set.
    struct Case {
        QuillonLimb top;
        size_t lowerLimbs;
        QuillonLimb lowerPattern;
        int sign;
    };
    const Case cases[] = {
        {AllOnes, 0, 0, 1},          {TopBit, 0, 0, 1},      {TopBit | 1, 0, 0, -1},
        {TopBit | 1, 2, 0, -1},      {TopBit, 3, AllOnes, 1}, {AllOnes, 2, TopBit, -1},
        {TopBit + 12345, 1, 7, -1}, {TopBit | (TopBit >> 1), 2, 0, -1},
    };
    for (const Case& c : cases) {
        Mpz bound;
        limbBound(bound, c.top, c.lowerLimbs, c.lowerPattern, c.sign);
        LibraryZ boundRecord, result;
        assign(&boundRecord, bound);
        bool sawTopBit = false;
        for (int draw = 0; draw < 3000; ++draw) {
            Z_Random(&result, &boundRecord);
            ASSERT_TRUE(withinBound(result, bound));
            if (result.LastIndex == static_cast<intptr_t>(c.lowerLimbs) && (result.Limbs[c.lowerLimbs] & TopBit) != 0)
                sawTopBit = true;
        }
        // With a top limb of at least 3/4 of the limb range, a third or more
        // of all draws have the top bit of the top limb set.
        if (c.top >= (TopBit | (TopBit >> 1))) {
            EXPECT_TRUE(sawTopBit) << "bound " << decimal(bound);
        }
    }
}

TEST(RandomWithin, TopLimbIsUniform) {
    // Bound 3 * 2^LimbBits - 1: the top limb is 0, 1 or 2 with equal chances.
    Mpz bound;
    limbBound(bound, 2, 1, AllOnes, 1);
    LibraryZ boundRecord, result;
    assign(&boundRecord, bound);
    std::array<int, 3> counts{};
    for (int draw = 0; draw < 30000; ++draw) {
        Z_Random(&result, &boundRecord);
        ASSERT_TRUE(withinBound(result, bound));
        ++counts[topLimb(result, 1)];
    }
    for (int count : counts) {
        EXPECT_GE(count, 9000);
        EXPECT_LE(count, 11000);
    }
}

TEST(RandomWithin, LowerLimbsAboveTheBoundAreRedrawn) {
    // Bound 2 * 2^LimbBits + 5: a top limb of 2 is kept only with a lower limb
    // of at most 5, so nearly all draws split evenly between tops 0 and 1.
    // Bound 2^LimbBits: a top limb of 1 is kept only with a lower limb of 0.
    for (QuillonLimb top : {QuillonLimb{2}, QuillonLimb{1}}) {
        Mpz bound;
        limbBound(bound, top, 1, top == 2 ? 5 : 0, 1);
        LibraryZ boundRecord, result;
        assign(&boundRecord, bound);
        std::array<int, 3> counts{};
        for (int draw = 0; draw < 20000; ++draw) {
            Z_Random(&result, &boundRecord);
            ASSERT_TRUE(withinBound(result, bound));
            ++counts[topLimb(result, 1)];
        }
        if (top == 2) {
            EXPECT_GE(counts[0], 9000);
            EXPECT_LE(counts[0], 11000);
        } else {
            EXPECT_GE(counts[0], 19900);  // 2^LimbBits itself has chance 2^-LimbBits
        }
    }
}

TEST(RandomWithin, DestinationWithHostStorageAndAliasedBound) {
    installHostCallbacks();
    Mpz bound;
    limbBound(bound, 9, 2, 3, -1);
    HostZ result;
    LibraryZ boundRecord;
    assign(&boundRecord, bound);
    for (int draw = 0; draw < 200; ++draw) {
        Z_Random(&result, &boundRecord);
        ASSERT_TRUE(withinBound(result, bound));
    }
    // One record as destination and bound: the draw uses the bound's value.
    for (int draw = 0; draw < 200; ++draw) {
        LibraryZ both;
        assign(&both, bound);
        Z_Random(&both, &both);
        ASSERT_TRUE(withinBound(both, bound));
    }
}

TEST(RandomWithin, ThreadsDrawDistinctStreams) {
    // Each thread has its own generator; their first draws over a 62-bit
    // range coincide with a chance near 2^-60.
    constexpr int ThreadCount = 8;
    constexpr int Draws = 4;
    std::array<std::array<int64_t, Draws>, ThreadCount> firstDraws{};
    std::vector<std::thread> threads;
    for (int index = 0; index < ThreadCount; ++index) {
        threads.emplace_back([&firstDraws, index] {
            LibraryZ bound(int64_t{1} << 62), result;
            for (int draw = 0; draw < 5000; ++draw) {
                Z_Random(&result, &bound);
                if (draw < Draws) firstDraws[index][draw] = Z_Get(&result);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<int64_t> distinct;
    for (const auto& draws : firstDraws) distinct.insert(draws.begin(), draws.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(ThreadCount * Draws));
}

TEST(RandomWithin, ForkedChildDrawsAnotherStream) {
    LibraryZ bound(int64_t{1} << 62), result;
    Z_Random(&result, &bound);  // the parent's generator is seeded before the fork
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int64_t draws[2];
        for (int64_t& draw : draws) draw = Z_Get(Z_Random(&result, &bound));
        const bool written = write(channel[1], draws, sizeof draws) == static_cast<ssize_t>(sizeof draws);
        _exit(written ? 0 : 1);
    }
    int64_t parentDraws[2], childDraws[2];
    for (int64_t& draw : parentDraws) draw = Z_Get(Z_Random(&result, &bound));
    ASSERT_EQ(read(channel[0], childDraws, sizeof childDraws), static_cast<ssize_t>(sizeof childDraws));
    int status = 0;
    waitpid(child, &status, 0);
    close(channel[0]);
    close(channel[1]);
    EXPECT_TRUE(parentDraws[0] != childDraws[0] || parentDraws[1] != childDraws[1]);
}
