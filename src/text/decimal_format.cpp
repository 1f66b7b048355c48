#include "text/decimal_format.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/platform/heap.hpp"
#include "core/record.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"
#include "kernel/tuning.hpp"
#include "text/decimal_powers.hpp"
#include "text/text_area.hpp"
#include "text/text_units.hpp"

namespace quillon {

namespace {

// Decimal digits one limb can hold: LimbBits x log10(2).
constexpr double DigitsPerLimb = LimbBits * 0.30102999566398119521;

// Writes the nine digits of value < 10^9, zero-filled on the left, two at a
// time so that the chain of divisions is half as long.
void writeNineDigits(TextUnit* out, std::uint32_t value) noexcept {
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (int position = 7; position > 0; position -= 2) {
        const std::uint32_t pair = value % 100;
        value /= 100;
        out[position] = unitOf(pairs[2 * pair]);
        out[position + 1] = unitOf(pairs[2 * pair + 1]);
    }
    out[0] = static_cast<TextUnit>('0' + value);
}

static_assert(ChunkDigits == 18 || ChunkDigits == 9, "a chunk is one or two groups of nine digits");

// Writes the ChunkDigits digits of value < ChunkBase, zero-filled on the left.
void writeChunk(TextUnit* out, Limb value) noexcept {
    if constexpr (ChunkDigits == 18) {
        const auto wide = static_cast<std::uint64_t>(value);
        writeNineDigits(out, static_cast<std::uint32_t>(wide / 1000000000u));
        writeNineDigits(out + 9, static_cast<std::uint32_t>(wide % 1000000000u));
    } else {
        writeNineDigits(out, static_cast<std::uint32_t>(value));
    }
}

// Division by the constant ChunkBase through its reciprocal, computed at
// compile time (kernel/limb_ops.hpp), so that each step of a pass costs two
// products instead of a hardware division of a double limb.
class ChunkBaseDivisor {
public:
    // limbs := limbs / ChunkBase over count limbs; returns the remainder.
    static Limb divide(Limb* limbs, Word count) noexcept {
        Limb remainder = 0;
        for (Word i = count - 1; i >= 0; --i) limbs[i] = step(remainder, limbs[i], remainder);
        return remainder;
    }

    // Two such divisions in one loop: each step depends on the one before
    // it, but the two chains are independent, so the processor overlaps
    // them. Returns the first array's remainder; the second's goes out.
    static Limb divideTwo(Limb* first, Word firstCount, Limb* second, Word secondCount,
                          Limb& secondRemainder) noexcept {
        Limb firstRest = 0;
        Limb secondRest = 0;
        Word i = (firstCount > secondCount ? firstCount : secondCount) - 1;
        for (; i >= secondCount; --i) first[i] = step(firstRest, first[i], firstRest);
        for (; i >= firstCount; --i) second[i] = step(secondRest, second[i], secondRest);
        for (; i >= 0; --i) {
            first[i] = step(firstRest, first[i], firstRest);
            second[i] = step(secondRest, second[i], secondRest);
        }
        secondRemainder = secondRest;
        return firstRest;
    }

private:
    static constexpr LimbDivisor Divisor = limbDivisorOf(ChunkBase);

    // (high, low) / ChunkBase with high < ChunkBase; the remainder goes out.
    static Limb step(Limb high, Limb low, Limb& remainder) noexcept {
        return divideByDivisor(high, low, Divisor, remainder);
    }
};

// The quadratic method: each division by ChunkBase yields the lowest chunk of
// digits that is still missing, from the right end of the field leftwards.
void writeChunksByDivision(Limb* limbs, Word limbCount, TextUnit* out, std::size_t width) noexcept {
    Word count = significantLimbs(limbs, limbCount);
    for (TextUnit* chunk = out + width; chunk > out;) {
        chunk -= ChunkDigits;
        Limb remainder = 0;
        if (count > 0) {
            remainder = ChunkBaseDivisor::divide(limbs, count);
            if (limbs[count - 1] == 0) --count;
        }
        writeChunk(chunk, remainder);
    }
}

// A field of digits still to be filled by divisions, from its right end.
struct Field {
    Limb* limbs;
    Word count;      // significant limbs left
    TextUnit* out;   // start of the field
    TextUnit* next;  // end of the part still to be written
};

void trimTop(Field& field) noexcept {
    if (field.count > 0 && field.limbs[field.count - 1] == 0) --field.count;
}

// Two fields filled as writeChunksByDivision fills one, their passes
// interleaved while both have chunks left.
void writeTwoFieldsByDivision(Field first, Field second) noexcept {
    while (first.next > first.out && second.next > second.out) {
        first.next -= ChunkDigits;
        second.next -= ChunkDigits;
        Limb secondRemainder = 0;
        const Limb firstRemainder =
            ChunkBaseDivisor::divideTwo(first.limbs, first.count, second.limbs, second.count, secondRemainder);
        trimTop(first);
        trimTop(second);
        writeChunk(first.next, firstRemainder);
        writeChunk(second.next, secondRemainder);
    }
    writeChunksByDivision(first.limbs, first.count, first.out, static_cast<std::size_t>(first.next - first.out));
    writeChunksByDivision(second.limbs, second.count, second.out, static_cast<std::size_t>(second.next - second.out));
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
    const std::size_t width = decimalDigitBound(limbCount);
    TextUnit* text = reserveResultText(width + 1);
    TextUnit* digits = text + 1;
    writePaddedDigits(readLimbs(z), limbCount, digits, width);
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

// Radix conversion by splitting.
//
// The quadratic method above spends one single-limb division pass over the
// whole remaining number per ChunkDigits digits, about 0.53 n^2 dependent
// division steps for n limbs. Splitting does better: with P = 10^(ChunkDigits x
// 2^k) taken from the table of squared powers, N = q x P + r with r < P, and
// the digits of N are the digits of q followed by exactly ChunkDigits x 2^k
// digits of r, zero-padded. For a field of w digits P is the power of the
// halving chain (DecimalPowers) with the fewest digits d >= w / 2, so both
// parts get fields of at most d digits, about half of w, and split at the
// next power down: the recursion is balanced and logarithmically deep. A
// field wider than twice the table's top power (see splittingTopDigits)
// splits at the top power, so its quotient's field splits there again. The
// long powers divide through their reciprocals (DecimalPowers::divide),
// which makes a split cost two products instead of a long division.
//
// Why the field is wide enough: every call gets a field of `width` digits with
// N < 10^width, so q = floor(N / P) < 10^(width - d), and d < width once
// the field is longer than one chunk. Below Tuned::SplitConversionThreshold
// limbs (a measured crossover, see kernel/tuning) the quadratic method fills
// the field, padding with zero chunks when N runs out.
//
// Scratch: each level's number is released as soon as it is divided, and
// the remainder as soon as its digits are written, so that along one path
// of the recursion only the quotients still waiting for their turn are kept,
// about as much as the number in all; the record itself is only read. The
// power table with its reciprocals takes about 1.4 times the number's size
// for a top power of half the digits; conversions too long to keep such a
// table cached take one of a quarter of the digits (splittingTopDigits),
// which halves it and the scratch of each of the first divisions.
namespace {

// Numbers that the quadratic method converts are copied into a buffer on
// the stack when they fit the header's threshold (in the tuning program's
// build, where the threshold moves, longer ones take a heap block).
constexpr Word ShortNumberLimbs = TunedConstants::SplitConversionThreshold;

void writeZeros(TextUnit* out, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) out[i] = unitOf('0');
}

bool convertsByDivision(Word count, std::size_t width) noexcept {
    return count < Tuned::SplitConversionThreshold || width <= static_cast<std::size_t>(ChunkDigits);
}

// The number whose digits a level writes: the record's limbs (only read),
// or a quotient or remainder of the level above, which this level may
// overwrite, and which it owns when it came in a heap block.
struct Number {
    const Limb* limbs;
    Word count;      // significant limbs
    Limb* writable;  // the same limbs when they may be overwritten, else null
    MagnitudeBlock block;
};

// A split whose quotient and remainder take at most this many limbs keeps
// them on the stack: the blocks of the short levels would cost more to
// take from the heap than their division.
constexpr Word StackSplitLimbs = 96;

// The parts that the first splits of a conversion too long for the cached
// table peel off (see splittingTopDigits). Chosen for memory, measured on
// 10^7 digits with 8-bit text: the peak growth of resident memory over the
// record's size is 3.7 times with four parts (the digits' text included),
// 6.6 with a balanced first split and 4.0 with three; eight take half as
// long again as four.
constexpr std::size_t PeeledParts = 4;

// The top power of the table for a conversion of `width` digits: half of
// them, so that the first split is balanced, while that table fits the
// cache. Beyond it the top power has a quarter of the digits, and the
// first splits peel quarter after quarter off the right end: each of them
// divides by a power of a quarter of the number, so the table, the
// division's scratch and the parts held at once take about half as much.
std::size_t splittingTopDigits(std::size_t width) noexcept {
    const std::size_t half = (width + 1) / 2;
    return fitsDecimalPowerCache(half) ? half : (width + PeeledParts - 1) / PeeledParts;
}

void writeNumberDigits(Number number, TextUnit* out, std::size_t width, const DecimalPowers& powers);

// Fills the field of a number short enough for the quadratic method, on a
// copy when the limbs are the record's.
void writeShortNumber(Number& number, TextUnit* out, std::size_t width) {
    if (number.writable != nullptr) {
        writeChunksByDivision(number.writable, number.count, out, width);
        return;
    }
    ShortScratchLimbs<ShortNumberLimbs + 1> copy(static_cast<std::size_t>(number.count));
    copyLimbs(copy.data(), number.limbs, number.count);
    writeChunksByDivision(copy.data(), number.count, out, width);
}

Number partOf(Limb* limbs, Word capacity, MagnitudeBlock block) {
    return {limbs, significantLimbs(limbs, capacity), limbs, std::move(block)};
}

// The digits of both parts of a split: the remainder's lowWidth digits at the
// right end of the field, the quotient's to their left.
void writeParts(Number quotient, Number remainder, TextUnit* out, std::size_t width, std::size_t lowWidth,
                const DecimalPowers& powers) {
    if (convertsByDivision(remainder.count, lowWidth) && convertsByDivision(quotient.count, width - lowWidth)) {
        writeTwoFieldsByDivision({remainder.writable, remainder.count, out + (width - lowWidth), out + width},
                                 {quotient.writable, quotient.count, out, out + (width - lowWidth)});
        return;
    }
    writeNumberDigits(std::move(remainder), out + (width - lowWidth), lowWidth, powers);
    writeNumberDigits(std::move(quotient), out, width - lowWidth, powers);
}

void writeNumberDigits(Number number, TextUnit* out, std::size_t width, const DecimalPowers& powers) {
    if (convertsByDivision(number.count, width)) {
        writeShortNumber(number, out, width);
        return;
    }
    const int level = powers.splittingLevel(width);
    const std::size_t lowWidth = powers.digits(level);
    const Word powerCount = powers.limbCount(level);
    if (number.count < powerCount) {
        // N < B^(m-1) <= P: no quotient digits.
        writeZeros(out, width - lowWidth);
        writeNumberDigits(std::move(number), out + (width - lowWidth), lowWidth, powers);
        return;
    }
    const Word quotientCount = number.count - powerCount + 2;
    if (quotientCount + powerCount <= StackSplitLimbs) {
        ShortScratchLimbs<StackSplitLimbs> parts(static_cast<std::size_t>(quotientCount + powerCount));
        Limb* quotient = parts.data();
        Limb* remainder = quotient + quotientCount;
        powers.divide(level, quotient, remainder, number.limbs, number.count);
        writeParts(partOf(quotient, quotientCount, MagnitudeBlock()),
                   partOf(remainder, powerCount, MagnitudeBlock()), out, width, lowWidth, powers);
        return;
    }
    MagnitudeBlock quotientBlock(quotientCount);
    MagnitudeBlock remainderBlock(powerCount);
    powers.divide(level, quotientBlock.data(), remainderBlock.data(), number.limbs, number.count);
    number.block.release();
    Limb* quotient = quotientBlock.data();
    Limb* remainder = remainderBlock.data();
    writeParts(partOf(quotient, quotientCount, std::move(quotientBlock)),
               partOf(remainder, powerCount, std::move(remainderBlock)), out, width, lowWidth, powers);
}

}  // namespace

void writePaddedDigits(const Limb* limbs, Word limbCount, TextUnit* out, std::size_t width) {
    const Word count = significantLimbs(limbs, limbCount);
    Number number{limbs, count, nullptr, MagnitudeBlock()};
    if (convertsByDivision(count, width)) {
        writeShortNumber(number, out, width);
        return;
    }
    const DecimalPowersLease powers(splittingTopDigits(width), DecimalPowers::Use::Dividing);
    writeNumberDigits(std::move(number), out, width, powers.table());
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
