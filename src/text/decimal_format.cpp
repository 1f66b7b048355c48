#include "text/decimal_format.hpp"

#include <cstdint>
#include <cstring>

#include "core/record.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"
#include "text/text_area.hpp"
#include "text/text_units.hpp"

namespace quillon {

namespace {

// Decimal digits one limb can hold: LimbBits x log10(2).
constexpr double DigitsPerLimb = LimbBits * 0.30102999566398119521;

// Writes the ChunkDigits digits of value < ChunkBase, zero-filled on the left.
void writeChunk(TextUnit* out, Limb value) noexcept {
    for (int position = ChunkDigits - 1; position >= 0; --position) {
        out[position] = static_cast<TextUnit>('0' + value % 10);
        value /= 10;
    }
}

// The quadratic method: each division by ChunkBase yields the lowest chunk of
// digits that is still missing, from the right end of the field leftwards.
void writeChunksByDivision(Limb* limbs, Word limbCount, TextUnit* out, std::size_t width) noexcept {
    Word count = significantLimbs(limbs, limbCount);
    for (TextUnit* chunk = out + width; chunk > out;) {
        chunk -= ChunkDigits;
        Limb remainder = 0;
        if (count > 0) {
            remainder = divideByLimb(limbs, count, ChunkBase);
            if (limbs[count - 1] == 0) --count;
        }
        writeChunk(chunk, remainder);
    }
}

const TextUnit* placeAscii(const char* word) {
    TextUnit* text = reserveResultText(std::strlen(word));
    copyAscii(text, word);
    return text;
}

// Kinds zero and one: the signed 64-bit product Sign x first limb, the limb
// read as a signed machine word (the product wraps like two's complement).
const TextUnit* smallValueText(const Z* z) {
    const auto limb = static_cast<std::int64_t>(static_cast<Word>(readLimbs(z)[0]));
    const auto sign = static_cast<std::int64_t>(z->Sign);
    const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(sign) * static_cast<std::uint64_t>(limb));
    std::uint64_t magnitude = product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    char digits[24];
    char* first = digits + sizeof digits;
    *--first = 0;
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (product < 0) *--first = '-';
    return placeAscii(first);
}

const TextUnit* magnitudeText(const Z* z) {
    if (z->Sign != 1 && z->Sign != -1) return emptyText();
    const Word limbCount = z->Limbs != nullptr ? limbCountOf(z) : 1;
    ScratchLimbs magnitude(static_cast<std::size_t>(limbCount));
    std::memcpy(magnitude.data(), readLimbs(z), static_cast<std::size_t>(limbCount) * sizeof(Limb));
    const std::size_t width = decimalDigitBound(limbCount);
    TextUnit* text = reserveResultText(width + 1);
    TextUnit* digits = text + 1;
    writePaddedDigits(magnitude.data(), limbCount, digits, width);
    std::size_t leadingZeros = 0;
    while (leadingZeros < width && digits[leadingZeros] == unitOf('0')) ++leadingZeros;
    const std::size_t digitCount = width - leadingZeros;
    TextUnit* start = text;
    if (z->Sign == -1) *start++ = unitOf('-');
    std::memmove(start, digits + leadingZeros, digitCount * sizeof(TextUnit));
    start[digitCount] = 0;
    return text;
}

}  // namespace

std::size_t decimalDigitBound(Word limbCount) noexcept {
    const double chunks = static_cast<double>(limbCount) * DigitsPerLimb / ChunkDigits;
    return (static_cast<std::size_t>(chunks) + 2) * ChunkDigits;
}

void writePaddedDigits(Limb* limbs, Word limbCount, TextUnit* out, std::size_t width) {
    writeChunksByDivision(limbs, limbCount, out, width);
}

const TextUnit* decimalText(const Z* z) {
    switch (z->Kind) {
    case ZKind_Error:
        return placeAscii("Error");
    case ZKind_Infinity:
        return placeAscii(z->Sign == 1 ? "Infinity" : "-Infinity");
    case ZKind_Zero:
    case ZKind_One:
        return smallValueText(z);
    default:
        return magnitudeText(z);
    }
}

}  // namespace quillon

namespace quillon {

const TextUnit* errorWordText() noexcept {
    static const TextUnit word[] = {unitOf('E'), unitOf('r'), unitOf('r'), unitOf('o'), unitOf('r'), 0};
    return word;
}

}  // namespace quillon
