// The diagnostic entry point has no observable effect.
#include "support/text_support.hpp"

using namespace qt;

TEST(Debug, ReturnsZeroAndLeavesTheRecordAlone) {
    Random random;
    Mpz big;
    random.number(big, 40);
    LibraryZ records[5];
    Z_Error(&records[0]);
    Z_Infinity(&records[1], -1);
    Z_Zero(&records[2]);
    Z_One(&records[3], 1);
    assign(&records[4], big);
    for (auto& z : records) {
        // Copies the fields only; Limbs still points at the record's own array, so a change made
        // in place shows up only against the separate limb copy below.
        const Z fields = z;
        const Limbs limbs = limbsOf(z);
        for (intptr_t detail : {0, 1}) {
            EXPECT_EQ(Z_Debug(&z, detail), 0);
            EXPECT_EQ(z.Sign, fields.Sign);
            EXPECT_EQ(z.Kind, fields.Kind);
            EXPECT_EQ(z.LastIndex, fields.LastIndex);
            // Compares addresses, so storage swapped for an array with equal limbs fails too.
            EXPECT_EQ(z.Limbs, fields.Limbs);
            EXPECT_EQ(limbsOf(z), limbs);
        }
    }
}
