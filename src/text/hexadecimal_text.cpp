/*
 * Converts between limb arrays and hexadecimal text, in both directions by position from the least
 * significant end. Reading fills a fresh working block limb by limb from the text's tail; writing
 * runs from the highest word down into the calling thread's text area, so that thread's next text
 * result may overwrite it.
 */
#include "text/hexadecimal_text.hpp"

#include <cstdint>
#include <cstring>

#include "core/platform/heap.hpp"
#include "text/text_area.hpp"
#include "text/text_units.hpp"

namespace quillon {

namespace {

constexpr std::size_t UnitsPerLimb = 2 * LimbBytes;
constexpr std::size_t UnitsPerGroup = 8;  // one 32-bit word

// The value of the hexadecimal digits at the start of `chunk`, up to the
// first other unit; at most UnitsPerLimb digits, so it fits one limb.
Limb chunkValue(const TextUnit* chunk, std::size_t length) noexcept {
    Limb value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        int digit = hexadecimalValue(chunk[i]);
        // Digits after the bad unit are dropped without leaving zeros: "12G4" gives 0x12.
        if (digit < 0) break;
        value = (value << 4) | static_cast<Limb>(digit);
    }
    return value;
}

void writeGroup(TextUnit* out, std::uint32_t word) noexcept {
    static const char digits[] = "0123456789ABCDEF";
    // Filled from the right, as the lowest four bits come first; leading zeros stay, so 0x1F
    // becomes "0000001F".
    for (std::size_t position = UnitsPerGroup; position-- > 0;) {
        out[position] = unitOf(digits[word & 0xF]);
        word >>= 4;
    }
}

}  // namespace

Limb* limbsFromHexadecimal(const TextUnit* text) {
    const std::size_t length = textLength(text);
    if (length == 0) return nullptr;
    const std::size_t limbCount = (length + UnitsPerLimb - 1) / UnitsPerLimb;
    auto* limbs = static_cast<Limb*>(workingHeap().allocate(limbCount * sizeof(Limb)));
    std::size_t remaining = length;
    for (std::size_t index = 0; index < limbCount; ++index) {
        const std::size_t chunkLength = remaining < UnitsPerLimb ? remaining : UnitsPerLimb;
        // Now the index where this chunk starts; only the last, highest chunk can be short.
        remaining -= chunkLength;
        limbs[index] = chunkValue(text + remaining, chunkLength);
    }
    return limbs;
}

const TextUnit* hexadecimalText(const Limb* limbs, Word byteLength) {
    if (byteLength <= 0) return emptyText();
    // Bytes beyond the last whole word are ignored: 10 bytes give 2 words.
    const std::size_t wordCount = static_cast<std::size_t>(byteLength) / 4;
    if (wordCount == 0) return emptyText();
    if (wordCount > static_cast<std::size_t>(-1) / (UnitsPerGroup + 1)) throw AllocationFailure{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(limbs);
    // Two words take 2 * 9 - 1 = 17 units, as no separator follows word 0.
    TextUnit* text = reserveResultText(wordCount * (UnitsPerGroup + 1) - 1);
    TextUnit* out = text;
    for (std::size_t word = wordCount; word-- > 0;) {
        std::uint32_t value;
        std::memcpy(&value, bytes + 4 * word, sizeof value);  // the words in memory order
        writeGroup(out, value);
        out += UnitsPerGroup;
        if (word != 0) *out++ = unitOf('\'');
    }
    return text;
}

}  // namespace quillon
