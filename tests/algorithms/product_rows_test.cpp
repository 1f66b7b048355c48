// The rows of the schoolbook product called directly: the fast kernel's
// whole rows (added and stored; their blocks are entered part-way for every
// length that is not a multiple of the block) and the row every kernel has
// (addProductRow), against GMP at every length up to past several blocks
// and at random longer ones, with the factors and rows that stress their
// carries.
#include <vector>

#include "algorithms/algorithm_harness.hpp"
#include "kernel/fast_paths.hpp"
#include "kernel/linear.hpp"

using namespace qt;

namespace {

// row := row + operand * factor (or operand * factor where the row is
// stored) in `count` limbs and the limb above it, through the routine.
using RowRoutine = QuillonLimb (*)(QuillonLimb*, const QuillonLimb*, intptr_t, QuillonLimb);

struct RowCase {
    const char* name;
    RowRoutine routine;
    bool stored;
    bool available;
};

::testing::AssertionResult rowMatches(const RowCase& row, const Limbs& before, const Limbs& operand,
                                      QuillonLimb factor) {
    const size_t count = operand.size();
    GuardedLimbs result(count);
    std::copy(before.begin(), before.end(), result.data());
    const QuillonLimb above = row.routine(result.data(), operand.data(), static_cast<intptr_t>(count), factor);
    if (!result.guardsIntact()) return result.guardsIntact();
    Mpz expected, multiplied, factorValue;
    limbsToMpz(multiplied, operand.data(), count);
    limbsToMpz(factorValue, &factor, 1);
    mpz_mul(multiplied, multiplied, factorValue);
    if (!row.stored) limbsToMpz(expected, before.data(), count);  // a stored row ignores what was there
    mpz_add(expected, expected, multiplied);
    Limbs got = result.contents();
    got.push_back(above);
    if (got != mpzToLimbs(expected, count + 1)) return ::testing::AssertionFailure() << "row differs";
    return ::testing::AssertionSuccess();
}

std::vector<RowCase> rowCases() {
    const bool fast = quillon::fast::wholeRowsAvailable();
    return {{"fast row, added", quillon::fast::productRow, false, fast},
            {"fast row, stored", quillon::fast::productRowStored, true, fast},
            {"row of every kernel", quillon::addProductRow, false, true}};
}

// The factors: 0, 1, all ones (every product's high limb at its largest)
// and random ones of the carry-heavy patterns.
std::vector<QuillonLimb> factorsFor(Random& random) {
    return {0, 1, AllOnes, random.limbs(1)[0], random.limbs(1)[0] | TopBit};
}

// The rows added to: all ones (a carry out of every limb), zero, and the
// carry-heavy patterns.
std::vector<Limbs> rowsFor(Random& random, size_t count) {
    return {Limbs(count, AllOnes), Limbs(count, 0), random.limbs(count)};
}

::testing::AssertionResult rowsMatch(const RowCase& row, Random& random, size_t count) {
    const Limbs operands[] = {Limbs(count, AllOnes), random.limbs(count)};
    for (const Limbs& operand : operands)
        for (QuillonLimb factor : factorsFor(random))
            for (const Limbs& before : rowsFor(random, count)) {
                ::testing::AssertionResult result = rowMatches(row, before, operand, factor);
                if (!result) return result << " (" << count << " limbs, factor " << factor << ")";
            }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ProductRows, EveryLengthAndRandomLongerOnes) {
    Random random;
    for (const RowCase& row : rowCases()) {
        SCOPED_TRACE(row.name);
        if (!row.available) continue;  // the portable kernel has no whole rows
        for (size_t count = 1; count <= 72; ++count) ASSERT_TRUE(rowsMatch(row, random, count)) << random.trace();
        for (int trial = 0; trial < 30; ++trial) {
            const size_t count = 73 + random.below(700);
            ASSERT_TRUE(rowsMatch(row, random, count)) << random.trace();
        }
    }
}
