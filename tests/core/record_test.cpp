// The record, its normal form and the storage protocol as a host sees it.
#include "support/test_support.hpp"

using namespace qt;

namespace {

class HostStorage : public ::testing::Test {
protected:
    void SetUp() override {
        installHostCallbacks();
        clearStorageCalls();
    }
};

}  // namespace

TEST(Record, IsFiveMachineWordsInOrder) {
    EXPECT_EQ(sizeof(Z), 5 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, Sign), 0 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, Kind), 1 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, LocalStorage), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, LastIndex), 3 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, Limbs), 4 * sizeof(void*));
    EXPECT_EQ(LimbBits, static_cast<int>(sizeof(void*) * 8));
}

TEST(Record, SimplifyRestoresNormalForm) {
    struct Case {
        intptr_t sign, kind;
        Limbs limbs;
        intptr_t expectedSign, expectedKind;
        Limbs expectedLimbs;
    } cases[] = {
        {-1, ZKind_Number, {5, 0, 0}, -1, ZKind_Number, {5}},
        {-1, ZKind_Number, {1, 0}, -1, ZKind_One, {1}},
        {1, ZKind_Number, {0, 0, 0}, 0, ZKind_Zero, {0}},
        {1, ZKind_Infinity, {0}, 1, ZKind_Infinity, {0}},
        {0, ZKind_Error, {0, 0}, 0, ZKind_Error, {0}},
        {1, ZKind_One, {7}, 1, ZKind_One, {7}},
        {1, ZKind_Number, {0, 3, 0}, 1, ZKind_Number, {0, 3}},
        {1, ZKind_Number, {AllOnes, 0}, 1, ZKind_Number, {AllOnes}},
    };
    for (const Case& c : cases) {
        for (bool host : {false, true}) {
            if (host) installHostCallbacks();
            LibraryZ library;
            HostZ hostRecord;
            Z* z = host ? static_cast<Z*>(&hostRecord) : static_cast<Z*>(&library);
            assignRaw(z, c.sign, c.kind, c.limbs);
            EXPECT_EQ(Z_Simplify(z), z);
            EXPECT_EQ(z->Sign, c.expectedSign) << describe(*z);
            EXPECT_EQ(z->Kind, c.expectedKind) << describe(*z);
            EXPECT_EQ(limbsOf(*z), c.expectedLimbs) << describe(*z);
        }
    }
}

TEST_F(HostStorage, ConstructorsDimensionOneLimb) {
    HostZ z;
    Z_Zero(&z);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}}));
    EXPECT_TRUE(holdsKind(z, ZKind_Zero, 0));

    clearStorageCalls();
    Z_One(&z, -1);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}}));
    EXPECT_EQ(z.Kind, ZKind_One);
    EXPECT_EQ(z.Sign, -1);
    EXPECT_EQ(limbsOf(z), Limbs{1});

    clearStorageCalls();
    Z_Infinity(&z, -1);
    Z_Error(&z);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}, {'D', &z, 0}}));
    EXPECT_TRUE(holdsKind(z, ZKind_Error, 0));
}

TEST_F(HostStorage, SetDimensionsTheLimbsTheValueNeeds) {
    HostZ z;
    Z_Set(&z, -4294967296);
    const intptr_t wideUpper = 64 / LimbBits - 1;
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, wideUpper}}));
    clearStorageCalls();
    Z_Set(&z, 4294967295);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &z, 0}}));
}

TEST_F(HostStorage, SimplifyShrinksWithOneReDim) {
    HostZ z;
    assignRaw(&z, 1, ZKind_Number, {9, 0, 0, 0});
    clearStorageCalls();
    Z_Simplify(&z);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'R', &z, 0}}));
    clearStorageCalls();
    Z_Simplify(&z);
    EXPECT_TRUE(storageCalls().empty());
}

TEST_F(HostStorage, CopyIntoItselfMakesNoStorageCall) {
    HostZ z;
    Z_Set(&z, 12345);
    clearStorageCalls();
    EXPECT_EQ(Z_Copy(&z, &z), &z);
    EXPECT_TRUE(storageCalls().empty());
    EXPECT_EQ(Z_Get(&z), 12345);
}

TEST_F(HostStorage, CopyKeepsTheDestinationsStorageMode) {
    LibraryZ library;
    assignRaw(&library, -1, ZKind_Number, {1, 2, 3});
    HostZ host;
    clearStorageCalls();
    Z_Copy(&host, &library);
    EXPECT_EQ(storageCalls(), (std::vector<StorageCall>{{'D', &host, 2}}));
    EXPECT_EQ(host.LocalStorage, 0);
    EXPECT_EQ(limbsOf(host), (Limbs{1, 2, 3}));
    EXPECT_EQ(host.Sign, -1);

    LibraryZ back;
    clearStorageCalls();
    Z_Copy(&back, &host);
    EXPECT_TRUE(storageCalls().empty());
    EXPECT_NE(back.LocalStorage, 0);
    EXPECT_EQ(limbsOf(back), (Limbs{1, 2, 3}));
}

TEST(LibraryStorage, RedimensioningGivesFreshZeroedLimbs) {
    LibraryZ z;
    assignRaw(&z, 1, ZKind_Number, Limbs(40, AllOnes));
    Z_Set(&z, 7);
    EXPECT_EQ(z.LastIndex, 0);
    EXPECT_EQ(limbsOf(z), Limbs{7});
    assignRaw(&z, 1, ZKind_Number, Limbs(3, 0));
    EXPECT_EQ(limbsOf(z), Limbs(3, 0));
}

// Storage the host cannot give must never crash the host: the record ends as
// the error value and stays safe to use.
namespace {
void QUILLON_CALL leaveLimbsNull(Z* record, intptr_t) { record->Limbs = nullptr; }
}  // namespace

TEST(MissingStorage, NullCallbacksLeaveTheErrorValue) {
    Z_Init(nullptr, nullptr);
    Z z{0, 0, 0, 0, nullptr};
    Z_Set(&z, 123456789);
    EXPECT_EQ(z.Kind, ZKind_Error);
    EXPECT_EQ(z.LastIndex, 0);
    EXPECT_EQ(Z_IsZero(&z), 1);
    EXPECT_EQ(Z_Get(&z), 0);
    LibraryZ other(5);
    EXPECT_EQ(Z_Compare(&z, &other), -1);
    Z_Copy(&other, &z);
    EXPECT_EQ(other.Kind, ZKind_Error);
    installHostCallbacks();
}

TEST(MissingStorage, CallbackLeavingLimbsNullGivesTheErrorValue) {
    Z_Init(leaveLimbsNull, leaveLimbsNull);
    Z z{0, 0, 0, 0, nullptr};
    Z_One(&z, 1);
    EXPECT_EQ(z.Kind, ZKind_Error);
    EXPECT_EQ(z.Limbs, nullptr);
    EXPECT_EQ(z.LastIndex, 0);
    EXPECT_EQ(Z_Sign(&z), 0);
    installHostCallbacks();
}
