// MemoryArithmetic_Number on arbitrary bytes against a model of the chunk
// reader, and MemoryArithmetic_String of the limbs it returns.
#include <vector>

#include "fuzz_support.hpp"

namespace {

constexpr size_t DigitsPerLimb = 2 * sizeof(QuillonLimb);

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Chunks are cut from the end; each is read from its left up to its first
// character that is not a digit.
std::vector<QuillonLimb> expectedLimbs(const std::string& text) {
    std::vector<QuillonLimb> limbs;
    for (size_t end = text.size(); end > 0;) {
        const size_t begin = end > DigitsPerLimb ? end - DigitsPerLimb : 0;
        QuillonLimb limb = 0;
        for (size_t i = begin; i < end && hexValue(text[i]) >= 0; ++i) limb = limb << 4 | hexValue(text[i]);
        limbs.push_back(limb);
        end = begin;
    }
    return limbs;
}

std::string expectedText(const QuillonLimb* limbs, size_t count) {
    std::string text;
    const auto* words = reinterpret_cast<const uint32_t*>(limbs);
    for (size_t word = count * sizeof(QuillonLimb) / 4; word-- > 0;) {
        char group[9];
        std::snprintf(group, sizeof group, "%08X", words[word]);
        if (!text.empty()) text += '\'';
        text += group;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::vector<QuillonText> units(text.begin(), text.end());
    units.push_back(0);

    QuillonLimb* limbs = MemoryArithmetic_Number(units.data(), 0);
    if (text.empty()) {
        FUZZ_CHECK(limbs == nullptr, "empty text gave limbs");
        return 0;
    }
    FUZZ_CHECK(limbs != nullptr, text);
    const std::vector<QuillonLimb> expected = expectedLimbs(text);
    for (size_t i = 0; i < expected.size(); ++i) FUZZ_CHECK(limbs[i] == expected[i], text);

    const std::string shown = fuzzing::asciiOf(MemoryArithmetic_String(limbs, expected.size() * sizeof(QuillonLimb)));
    FUZZ_CHECK(shown == expectedText(expected.data(), expected.size()), text + " shown as " + shown);
    return 0;
}
