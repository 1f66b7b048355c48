// The vector copy (copyThroughVectors) called directly over its domain: every
// length from one vector of 32 bytes to a few hundred limbs, from source and
// destination at each limb offset within a 32-byte line, guard limbs around
// the destination. Without AVX2 (or in the portable kernel) it is memcpy, and
// the test checks that.
#include <cstdint>

#include "algorithms/algorithm_harness.hpp"
#include "kernel/linear.hpp"

using namespace qt;

TEST(CopyAlgorithms, VectorCopyOverItsDomain) {
    Random random;
    constexpr size_t lineLimbs = 32 / sizeof(QuillonLimb);
    const size_t longest = 300;
    const Limbs source = random.limbs(longest + lineLimbs);
    for (size_t count = lineLimbs; count <= longest; ++count) {
        for (size_t sourceOffset = 0; sourceOffset < lineLimbs; ++sourceOffset) {
            for (size_t destinationOffset = 0; destinationOffset < lineLimbs; ++destinationOffset) {
                GuardedLimbs copy(count + destinationOffset);
                quillon::copyThroughVectors(copy.data() + destinationOffset, source.data() + sourceOffset,
                                            static_cast<intptr_t>(count));
                ASSERT_TRUE(copy.guardsIntact()) << count << " limbs";
                const Limbs contents = copy.contents();
                const Limbs expected(source.begin() + sourceOffset, source.begin() + sourceOffset + count);
                ASSERT_EQ(Limbs(contents.begin() + destinationOffset, contents.end()), expected)
                    << count << " limbs, source offset " << sourceOffset << ", destination offset "
                    << destinationOffset;
                for (size_t i = 0; i < destinationOffset; ++i) ASSERT_EQ(contents[i], 0u) << "below the copy";
            }
        }
    }
}
