// Hexadecimal limb text: chunks cut from the end of the input, groups of one
// 32-bit word on output.
#include "support/text_support.hpp"

using namespace qt;

namespace {

// The limbs MemoryArithmetic_Number gives for `ascii`, with the count that
// the text length implies.
Limbs limbsFromHex(const std::string& ascii) {
    const Text text = toText(ascii);
    const QuillonLimb* block = MemoryArithmetic_Number(text.c_str(), 0);
    // A null result becomes an empty list, which differs from every list of limbs the tests below
    // expect.
    if (block == nullptr) return {};
    // Rounds up to whole chunks of 2 * LimbBytes characters, separators included: 17 characters
    // with 8-byte limbs give (17 + 15) / 16 = 2.
    const size_t count = (ascii.size() + 2 * LimbBytes - 1) / (2 * LimbBytes);
    return Limbs(block, block + count);
}

std::string hexOf(const Limbs& limbs) {
    return fromText(MemoryArithmetic_String(limbs.data(), static_cast<intptr_t>(limbs.size() * LimbBytes)));
}

}  // namespace

TEST(HexadecimalText, ReadsChunksFromTheEnd) {
    EXPECT_EQ(MemoryArithmetic_Number(nullptr, 0), nullptr);
    EXPECT_EQ(MemoryArithmetic_Number(toText("").c_str(), 0), nullptr);
    EXPECT_EQ(limbsFromHex("1"), Limbs({1}));
    EXPECT_EQ(limbsFromHex("ff"), Limbs({255}));
    EXPECT_EQ(limbsFromHex("FF"), Limbs({255}));
    EXPECT_EQ(limbsFromHex("12'34"), Limbs({0x12}));  // a separator ends its chunk's digits
    const std::string seventeen = "1" + std::string(16, '0');
    if (LimbBits == 64) {
        EXPECT_EQ(limbsFromHex(seventeen), Limbs({0, 1}));
        // The last 16 characters, BcDeF0123456789x, give 15 digits before the x stops them; the
        // leftover a forms the second limb.
        EXPECT_EQ(limbsFromHex("aBcDeF0123456789x"), Limbs({static_cast<QuillonLimb>(0xBCDEF0123456789ull), 0xA}));
    } else {
        EXPECT_EQ(limbsFromHex(seventeen), Limbs({0, 0, 1}));
        // The last chunk starts with g, so it has no digits and reads as 0.
        EXPECT_EQ(limbsFromHex("aBcDeF01g3456789"), Limbs({0, 0xABCDEF01u}));
    }
}

TEST(HexadecimalText, WritesWordGroups) {
    EXPECT_EQ(fromText(MemoryArithmetic_String(nullptr, 0)), "");
    const Limbs ff = {255};
    if (LimbBits == 64) {
        EXPECT_EQ(hexOf(ff), "00000000'000000FF");
        EXPECT_EQ(hexOf({static_cast<QuillonLimb>((uint64_t{1} << 32) | 2)}), "00000001'00000002");
    } else {
        EXPECT_EQ(hexOf(ff), "000000FF");
        // Limbs are stored lowest first but written highest first, so the 1 leads.
        EXPECT_EQ(hexOf({2, 1}), "00000001'00000002");
    }
}

TEST(HexadecimalText, RoundTripWithoutSeparators) {
    Random random;
    for (size_t count : {1, 2, 3, 7, 64, 301}) {
        const Limbs limbs = random.limbs(count);
        std::string text = hexOf(limbs);
        // Each 32-bit word takes eight digits and a separator, except that the last has no
        // separator: one 8-byte limb gives 9 * 2 - 1 = 17.
        ASSERT_EQ(text.size(), 9 * count * LimbBytes / 4 - 1);
        Mpz expected;
        mpz_import(expected, count, -1, sizeof(QuillonLimb), 0, 0, limbs.data());
        std::string digits;
        for (char c : text)
            if (c != '\'') digits.push_back(c);
        char* reference = mpz_get_str(nullptr, 16, expected);
        std::string upper(reference);
        free(reference);
        for (auto& c : upper) c = static_cast<char>(toupper(c));
        // GMP writes no leading zeros, so they are cut here, keeping one digit when all are zero.
        EXPECT_EQ(digits.substr(digits.find_first_not_of('0') == std::string::npos ? digits.size() - 1
                                                                                    : digits.find_first_not_of('0')),
                  upper)
            << random.trace();
        // The uncut digits go in, since their leading zeros keep the limb count equal to the
        // original.
        EXPECT_EQ(limbsFromHex(digits), limbs) << random.trace();
    }
}
