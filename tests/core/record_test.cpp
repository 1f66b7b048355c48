// The record, its normal form and the storage protocol as a host sees it.
#include "support/text_support.hpp"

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
    // A host declares this record on its own side, so size and field order are part of the binary
    // interface: moving a field would make the host read the wrong word.
    EXPECT_EQ(sizeof(Z), 5 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, Sign), 0 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, Kind), 1 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, LocalStorage), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, LastIndex), 3 * sizeof(void*));
    EXPECT_EQ(offsetof(Z, Limbs), 4 * sizeof(void*));
    EXPECT_EQ(LimbBits, static_cast<int>(sizeof(void*) * 8));
}

TEST(Record, SimplifyRestoresNormalForm) {
    // Zero top limbs go, and Number turns into One or Zero where the limbs call for it: {1, 0}
    // with sign -1 becomes One with sign -1, {0, 0, 0} becomes Zero with sign 0. Infinity, Error
    // and One keep their kind, so One with limb 7 is left as it stands.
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
    // The record already has one limb from Z_Zero, yet the constructor asks for storage again
    // instead of reusing it.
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
    // 2^32 needs two 32-bit limbs but one 64-bit limb, so the upper index is 64 / 32 - 1 = 1 or 64
    // / 64 - 1 = 0.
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
    // Three zero limbs go in one step to upper index 0. The second call finds nothing to trim and
    // must not bother the host.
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
    // Dimensioning the destination would replace the limbs that are also the source, so a
    // self-copy has to leave before any storage call.
    EXPECT_EQ(Z_Copy(&z, &z), &z);
    EXPECT_TRUE(storageCalls().empty());
    EXPECT_EQ(Z_Get(&z), 12345);
}

TEST_F(HostStorage, CopyKeepsTheDestinationsStorageMode) {
    LibraryZ library;
    assignRaw(&library, -1, ZKind_Number, {1, 2, 3});
    HostZ host;
    clearStorageCalls();
    // Sign and limbs travel with the copy, LocalStorage does not: the host record gets its three
    // limbs through the callback, while the way back to a library record calls none.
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
    // Parentheses matter here: they make forty limbs, where braces would make two. With every bit
    // set, old limbs that leaked into the smaller values below would show up.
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
// Stands for a host whose allocation fails: the callback returns normally but provides no limbs.
void QUILLON_CALL leaveLimbsNull(Z* record, intptr_t) { record->Limbs = nullptr; }
}  // namespace

TEST(MissingStorage, NullCallbacksLeaveTheErrorValue) {
    // The callbacks are shared by the whole process, which is why the test puts the working ones
    // back at its end.
    Z_Init(nullptr, nullptr);
    Z z{0, 0, 0, 0, nullptr};
    Z_Set(&z, 123456789);
    EXPECT_EQ(z.Kind, ZKind_Error);
    EXPECT_EQ(z.LastIndex, 0);
    EXPECT_EQ(Z_IsZero(&z), 1);
    EXPECT_EQ(Z_Get(&z), 0);
    LibraryZ other(5);
    // The error value must be usable as an operand although it has no limbs: it compares as zero,
    // below 5, and copies as an error.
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
    // LastIndex is 0 both for one limb and for none, so Limbs has to be tested before limb 0 is
    // read.
    EXPECT_EQ(z.LastIndex, 0);
    EXPECT_EQ(Z_Sign(&z), 0);
    installHostCallbacks();
}

// Every non-zero LocalStorage means library storage: -1 (what many host
// languages store for "true"), 2 and the most negative word as much as 1. A
// record that starts without limbs takes a value from every kind of export,
// and one that already holds an array grows without losing its limbs; the
// field itself stays as the host set it.
TEST(LibraryStorage, EveryNonZeroLocalStorageValueIsLibraryStorage) {
    struct Operation {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so the longer texts the
        // lambdas read are static.
        void (*apply)(Z* z);
        const char* expected;  // decimal text, computed with GMP where long
    };
    Mpz twentyFactorial, shifted, grown;
    mpz_fac_ui(twentyFactorial, 20);
    mpz_set_ui(shifted, 3);
    mpz_mul_2exp(shifted, shifted, 100);
    mpz_ui_pow_ui(grown, 2, 200);
    {
        Mpz low;
        mpz_ui_pow_ui(low, 2, 128);
        mpz_add_ui(low, low, 1);
        mpz_add(grown, grown, low);
    }
    const std::string factorialText = decimal(twentyFactorial), shiftedText = decimal(shifted),
                      grownText = decimal(grown);
    static const char* const factorialExpected = factorialText.c_str();
    static const char* const shiftedExpected = shiftedText.c_str();
    static const char* const grownExpected = grownText.c_str();
    static const std::string twoTo200 = "1606938044258990275541962092341162602522202993782792835301376";
    static const std::string twoTo128Plus1 = "340282366920938463463374607431768211457";
    const Operation operations[] = {
        {"Z_Zero", [](Z* z) { Z_Zero(z); }, "0"},
        {"Z_One", [](Z* z) { Z_One(z, -1); }, "-1"},
        {"Z_Infinity", [](Z* z) { Z_Infinity(z, 1); }, "Infinity"},
        {"Z_Error", [](Z* z) { Z_Error(z); }, "Error"},
        {"Z_Set", [](Z* z) { Z_Set(z, -123456789012345); }, "-123456789012345"},
        {"Z_Number", [](Z* z) { readNumber(z, "98765432109876543210"); }, "98765432109876543210"},
        {"Z_Multiply",
         [](Z* z) {
             LibraryZ factor(-1000000007);
             Z_Set(z, 999999937);
             Z_Multiply(z, &factor);
         },
         "-999999943999999559"},
        {"Z_Factorial",
         [](Z* z) {
             Z_Set(z, 20);
             Z_Factorial(z);
         },
         factorialExpected},
        {"Z_Shift",
         [](Z* z) {
             Z_Set(z, 3);
             Z_Shift(z, 100);
         },
         shiftedExpected},
        {"Z_Add growing an array",
         [](Z* z) {
             // 2^128 + 1 has three 64-bit limbs and 2^200 needs four (five and seven at 32 bits),
             // so z's own array must grow while its low limbs survive.
             LibraryZ high;
             readNumber(&high, twoTo200);
             readNumber(z, twoTo128Plus1);
             Z_Add(z, &high);
         },
         grownExpected},
        {"Z_Copy",
         [](Z* z) {
             // The source is out of scope before z is read, so z must own separate limbs.
             LibraryZ source;
             readNumber(&source, twoTo200);
             Z_Copy(z, &source);
         },
         "1606938044258990275541962092341162602522202993782792835301376"},
    };
    for (intptr_t localStorage : {intptr_t{-1}, intptr_t{2}, INTPTR_MIN, intptr_t{1}}) {
        for (const auto& operation : operations) {
            // Each operation gets a new record without limbs, so none can lean on storage left by
            // the one before it.
            Z z{0, 0, localStorage, 0, nullptr};
            operation.apply(&z);
            EXPECT_EQ(decimalOf(&z), operation.expected) << operation.name << ", LocalStorage " << localStorage;
            EXPECT_EQ(z.LocalStorage, localStorage) << operation.name;
        }
    }
}
