// The storage calls a host sees: destinations grow in place where they can,
// are replaced where the result gets fresh storage, and every result ends
// trimmed.
#include "support/arith_support.hpp"

using namespace qt;

namespace {

class StorageCalls : public ::testing::Test {
protected:
    // Installs the callbacks only. The call log is emptied by prepare, so an expectation covers
    // the one operation run after it.
    void SetUp() override { installHostCallbacks(); }

    // Gives host records their values, then forgets the calls that took.
    void prepare(std::initializer_list<std::pair<HostZ*, std::pair<intptr_t, Limbs>>> records) {
        for (auto& [record, value] : records) {
            const Limbs& limbs = value.second;
            bool isOne = limbs.size() == 1 && limbs[0] == 1;
            // Kind follows from the limbs alone: {0} is Zero, {1} is One, and {0, 1} stays Number
            // because it has two limbs. The sign is taken as given.
            intptr_t kind = limbs.size() == 1 && limbs[0] == 0 ? ZKind_Zero : (isOne ? ZKind_One : ZKind_Number);
            assignRaw(record, value.first, kind, limbs);
        }
        clearStorageCalls();
    }

    // upperIndex is the highest limb index, one less than the limb count, so dim(a, 2) stands for
    // a request for three limbs.
    static StorageCall dim(const Z& z, intptr_t upperIndex) { return {'D', &z, upperIndex}; }
    static StorageCall reDim(const Z& z, intptr_t upperIndex) { return {'R', &z, upperIndex}; }
    using Calls = std::vector<StorageCall>;
};

}  // namespace

TEST_F(StorageCalls, AdditionGrowsInPlace) {
    HostZ a, b;
    prepare({{&a, {1, {AllOnes}}}, {&b, {1, {1}}}});
    // With B for 2^LimbBits, (B - 1) + 1 leaves 0 in the low limb and carries 1 into a limb that
    // does not exist yet.
    Z_Add(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{reDim(a, 1)})) << "the carry out of a one-limb destination";
    EXPECT_EQ(limbsOf(a), (Limbs{0, 1}));

    prepare({{&a, {1, {5}}}, {&b, {1, {1, 2, 3}}}});
    Z_Add(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{reDim(a, 2)})) << "a shorter destination grows first";

    prepare({{&a, {1, {5}}}, {&b, {-1, {0, 0, 1}}}});
    Z_Add(&a, &b);
    // 5 - B^2 has b's sign and the magnitude B^2 - 5, which is {B - 5, B - 1}. The three limbs
    // requested for it lose their zero top limb at the end.
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 2), reDim(a, 1)})) << "the smaller magnitude is exchanged";
    EXPECT_EQ(limbsOf(a), (Limbs{AllOnes - 4, AllOnes}));
    EXPECT_EQ(a.Sign, -1);

    prepare({{&a, {-1, {9, 9}}}, {&b, {1, {9, 9}}}});
    Z_Add(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 0)}));
}

TEST_F(StorageCalls, SubtractionTrims) {
    HostZ a, b;
    prepare({{&a, {1, {0, 1}}}, {&b, {1, {1}}}});
    Z_Subtract(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{reDim(a, 0)}));
    EXPECT_EQ(limbsOf(a), (Limbs{AllOnes}));

    prepare({{&a, {1, {3, 4, 5}}}});
    Z_Subtract(&a, &a);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 0)}));
}

TEST_F(StorageCalls, ProductGetsFreshStorageOfBothLimbCounts) {
    HostZ a, b;
    prepare({{&a, {1, {1, 1}}}, {&b, {-1, {1, 1, 1}}}});
    // Two plus three limbs are requested before the product is known. (1 + B)(1 + B + B^2) = 1 +
    // 2B + 2B^2 + B^3 needs four, so the fifth is trimmed.
    Z_Multiply(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 4), reDim(a, 3)}));
    EXPECT_EQ(limbsOf(a), (Limbs{1, 2, 2, 1}));
    EXPECT_EQ(a.Sign, -1);

    prepare({{&a, {1, {AllOnes, AllOnes}}}});
    // (B^2 - 1)^2 = B^4 - 2B^2 + 1 has B - 1 in its fourth limb, so all four requested limbs stay.
    Z_Multiply(&a, &a);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 3)})) << "a square without a zero top limb";

    prepare({{&a, {1, {7}}}, {&b, {-1, {1}}}});
    Z_Multiply(&a, &b);
    EXPECT_EQ(storageCalls(), Calls{}) << "multiplying by -1 changes only the sign";
    EXPECT_EQ(a.Sign, -1);

    prepare({{&a, {-1, {1}}}, {&b, {1, {4, 5}}}});
    Z_Multiply(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 1)})) << "-1 times b is a copy of b";
    EXPECT_EQ(a.Sign, -1);
}

TEST_F(StorageCalls, ShiftResizesInPlace) {
    HostZ z;
    prepare({{&z, {1, {1}}}});
    // A left shift takes room for one limb beyond the whole limbs shifted in, then trims it if no
    // bits arrived there: 1 << 1 goes from upper index 0 to 1 and back.
    Z_Shift(&z, 1);
    EXPECT_EQ(storageCalls(), (Calls{reDim(z, 1), reDim(z, 0)}));
    prepare({{&z, {1, {1}}}});
    Z_Shift(&z, LimbBits);
    EXPECT_EQ(storageCalls(), (Calls{reDim(z, 2), reDim(z, 1)}));
    prepare({{&z, {1, {0, 0, 1}}}});
    Z_Shift(&z, -LimbBits);
    EXPECT_EQ(storageCalls(), (Calls{reDim(z, 1)}));
    prepare({{&z, {1, {0, 0, 1}}}});
    Z_Shift(&z, -3 * LimbBits);
    EXPECT_EQ(storageCalls(), (Calls{dim(z, 0)}));
    prepare({{&z, {1, {3, 4}}}});
    Z_Shift(&z, 0);
    EXPECT_EQ(storageCalls(), Calls{});
}

TEST_F(StorageCalls, DivisionStorage) {
    HostZ a, b, r;
    prepare({{&a, {1, {0, 0, 1}}}, {&b, {1, {1, 1}}}, {&r, {1, {3}}}});
    // B^2 = (B - 1)(B + 1) + 1, so quotient and remainder both end with one limb. The remainder is
    // trimmed before the quotient.
    Z_Divide(&a, &b, &r);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 2), dim(r, 1), reDim(r, 0), reDim(a, 0)}))
        << "quotient as long as the dividend, remainder as long as the divisor";
    EXPECT_EQ(limbsOf(a), (Limbs{AllOnes}));
    EXPECT_EQ(limbsOf(r), (Limbs{1}));

    prepare({{&a, {-1, {0, 0, 1}}}, {&b, {1, {1, 1}}}, {&r, {1, {3}}}});
    // The remainder -1 becomes -1 + (B + 1) = B, which needs two limbs again after the trim to
    // one. The quotient keeps its truncated magnitude B - 1.
    Z_Divide(&a, &b, &r);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 2), dim(r, 1), reDim(r, 0), dim(r, 1), reDim(a, 0)}))
        << "the remainder moved to the divisor's sign";
    EXPECT_EQ(limbsOf(r), (Limbs{0, 1}));
    EXPECT_EQ(a.Sign, -1);

    prepare({{&a, {-1, {5}}}, {&b, {1, {1, 1}}}, {&r, {1, {3}}}});
    // The remainder starts with one limb, as 5, then becomes (B + 1) - 5 = B - 4, and only after
    // that is a set to zero.
    Z_Divide(&a, &b, &r);
    EXPECT_EQ(storageCalls(), (Calls{dim(r, 0), dim(r, 1), reDim(r, 0), dim(a, 0)}))
        << "a dividend with fewer limbs than the divisor";
    EXPECT_EQ(limbsOf(r), (Limbs{AllOnes - 3}));

    prepare({{&a, {1, {0, 0, 1}}}, {&b, {1, {1, 1}}}});
    Z_Divide(&a, &b, nullptr);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 2), reDim(a, 0)}));

    prepare({{&a, {1, {0, 0, 1}}}, {&b, {1, {1, 1}}}});
    Z_Modulo(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 1), reDim(a, 0)})) << "the quotient lives in a temporary";
    EXPECT_EQ(limbsOf(a), (Limbs{1}));
}

// Operands of one and two limbs with library storage, or a quotient with
// library storage beside a host-storage remainder: a host-storage
// destination still sees every call of the general path, in its order.
TEST_F(StorageCalls, HostDestinationsOfShortOperands) {
    HostZ a, r;
    LibraryZ b, quotient;
    const auto withLibraryOperand = [&](intptr_t aSign, Limbs aLimbs, intptr_t bSign, Limbs bLimbs) {
        prepare({{&a, {aSign, aLimbs}}});
        // prepare takes host records only, so b is filled apart from it and the log is cleared
        // once more afterwards.
        assignRaw(&b, bSign, bLimbs.size() == 1 && bLimbs[0] == 1 ? ZKind_One : ZKind_Number, bLimbs);
        clearStorageCalls();
    };

    withLibraryOperand(1, {AllOnes}, 1, {1});
    Z_Add(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{reDim(a, 1)})) << "the carry out of a one-limb destination";
    EXPECT_EQ(limbsOf(a), (Limbs{0, 1}));

    withLibraryOperand(1, {5}, -1, {0, 1});
    Z_Add(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 1), reDim(a, 0)})) << "the smaller magnitude is exchanged";
    EXPECT_EQ(limbsOf(a), (Limbs{AllOnes - 4}));

    withLibraryOperand(1, {0, 1}, 1, {1});
    Z_Subtract(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{reDim(a, 0)}));

    withLibraryOperand(1, {1, 1}, -1, {2, 1});
    Z_Multiply(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 3), reDim(a, 2)}));
    EXPECT_EQ(limbsOf(a), (Limbs{2, 3, 1}));

    withLibraryOperand(1, {7}, 1, {2});
    Z_Modulo(&a, &b);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 0)})) << "the remainder into a";
    EXPECT_EQ(limbsOf(a), (Limbs{1}));

    withLibraryOperand(1, {0, 0, 1}, 1, {1, 1});
    Z_Divide(&a, &b, &quotient);
    EXPECT_EQ(storageCalls(), (Calls{dim(a, 2), reDim(a, 0)})) << "a library remainder beside a host quotient";

    Z_Set(&quotient, 7);
    prepare({{&r, {1, {3}}}});
    assignRaw(&b, -1, ZKind_Number, {2});
    clearStorageCalls();
    // 7 by -2 truncates to -3 with remainder 1. Taking the divisor's sign turns that into 1 - 2 =
    // -1, hence the second request for r, while the quotient stays -3.
    Z_Divide(&quotient, &b, &r);
    EXPECT_EQ(storageCalls(), (Calls{dim(r, 0), dim(r, 0)})) << "a host remainder moved to the divisor's sign";
    EXPECT_EQ(limbsOf(r), (Limbs{1}));
    EXPECT_EQ(r.Sign, -1);
    EXPECT_EQ(Z_Get(&quotient), -3);
}
