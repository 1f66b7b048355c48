#include "text/decimal_parse.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include "arith/multiplication.hpp"
#include "core/constructors.hpp"
#include "core/record.hpp"
#include "core/temporary.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/scratch.hpp"
#include "kernel/tuning.hpp"
#include "numtheory/power.hpp"
#include "text/decimal_powers.hpp"
#include "text/text_units.hpp"

namespace quillon {

namespace {

// The storage estimate for a run of digitCount digits: ceil(digitCount x
// LimbsPerDigit) + 2 limbs, where LimbsPerDigit is 1 / (LimbBits x log10 2),
// a double in the 64-bit builds and the single-precision 0.10381025f in the
// 32-bit builds. The host sees this count in its DimCallback, so it is
// computed exactly so: the single-precision product of two 24-bit values is
// exact in double precision and is then rounded once to single precision
// (the volatile store keeps x87 excess precision out of it).
Word estimatedLimbs(std::size_t digitCount) noexcept {
    if constexpr (LimbBits == 64) {
        const double product = static_cast<double>(digitCount) * 0.051905126482615034;
        return static_cast<Word>(std::ceil(product)) + 2;
    } else {
        const double exact = static_cast<double>(static_cast<float>(digitCount)) * static_cast<double>(0.10381025f);
        volatile float product = static_cast<float>(exact);
        return static_cast<Word>(std::ceil(static_cast<double>(product))) + 2;
    }
}

// The fold reads groups of the most digits a limb holds: 19 (10^19 < 2^64)
// or 9, one more than a chunk in the 64-bit builds, so it takes fewer passes.
constexpr int FoldDigits = LimbBits == 64 ? 19 : 9;

constexpr Limb powerOfTen(int exponent) noexcept {
    Limb power = 1;
    for (int i = 0; i < exponent; ++i) power *= 10;
    return power;
}

constexpr Limb FoldBase = powerOfTen(FoldDigits);

Limb digitsValue(const TextUnit* digits, std::size_t count) noexcept {
    Limb value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value * 10 + decimalValue(digits[i]);
    return value;
}

// The value of a group of at most FoldDigits digits, its two halves read as
// independent chains that the processor overlaps.
Limb groupValue(const TextUnit* digits, std::size_t count) noexcept {
    const std::size_t low = count / 2;
    const Limb high = digitsValue(digits, count - low);
    return high * powerOfTen(static_cast<int>(low)) + digitsValue(digits + (count - low), low);
}

// The quadratic fold: the most significant group holds digitCount mod
// FoldDigits digits, every later one FoldDigits; each group multiplies the
// limbs filled so far by FoldBase and adds its value. Before each product
// limb `top` is still zero, so product and sum stay inside limbs 0..top.
void foldGroups(Limb* limbs, Word limbCount, const TextUnit* digits, std::size_t digitCount) noexcept {
    const std::size_t leading = digitCount % FoldDigits;
    if (leading > 0) limbs[0] = groupValue(digits, leading);
    Word top = 1;
    for (std::size_t position = leading; position < digitCount; position += FoldDigits) {
        const Word span = top + 1 < limbCount ? top + 1 : limbCount;
        multiplyByLimb(limbs, span, FoldBase);
        addLimb(limbs, span, groupValue(digits + position, FoldDigits));
        if (top < limbCount - 1 && limbs[top] != 0) ++top;
    }
}

// Splitting for long runs: the value of D digits is the value of the first
// D - L digits times 10^L plus the value of the last L digits, where 10^L is
// the power of the halving chain (DecimalPowers) with the fewest digits L >=
// D / 2, so both parts have at most about half of the digits. Both halves are converted the same way, so the
// work is a tree of products handed to the kernel's product (whose split
// method takes over for long operands) instead of the fold's quadratic
// sequence of single-limb passes. `out` is zero-filled with room for
// limbsForDigits(D) limbs; returns the significant limbs written. Runs of
// up to Tuned::SplitParseThreshold digits (a measured crossover, see
// kernel/tuning) are folded.
bool foldsDirectly(std::size_t digitCount) noexcept {
    return digitCount <= static_cast<std::size_t>(Tuned::SplitParseThreshold);
}

Word foldedValue(const TextUnit* digits, std::size_t digitCount, Limb* out, Word capacity) noexcept {
    foldGroups(out, capacity, digits, digitCount);
    return significantLimbs(out, capacity);
}

Word valueBySplitting(const TextUnit* digits, std::size_t digitCount, Limb* out, const DecimalPowers& powers) {
    const Word capacity = limbsForDigits(digitCount);
    if (foldsDirectly(digitCount)) return foldedValue(digits, digitCount, out, capacity);
    const int level = powers.splittingLevel(digitCount);
    const std::size_t lowDigits = powers.digits(level);
    const std::size_t highDigits = digitCount - lowDigits;
    const Word lowCount = valueBySplitting(digits + highDigits, lowDigits, out, powers);
    ScratchLimbs high(static_cast<std::size_t>(limbsForDigits(highDigits)));
    const Word highCount = valueBySplitting(digits, highDigits, high.data(), powers);
    if (highCount == 0) return lowCount;
    ScratchLimbs product(static_cast<std::size_t>(powers.limbCount(level) + highCount + 1));
    const Word productCount = powers.scale(level, product.data(), high.data(), highCount);
    const Word offset = powers.scaleOffset(level);
    addLimbs(out + offset, capacity - offset, product.data(), productCount);
    return significantLimbs(out, capacity);
}

std::size_t digitRunLength(const TextUnit* run) noexcept {
    std::size_t length = 0;
    while (isDecimalDigit(run[length])) ++length;
    return length;
}

// True when the (up to) three units at `cursor`, lower-cased, spell `word`.
bool spellsWord(const TextUnit* cursor, const char (&word)[4]) noexcept {
    for (int i = 0; i < 3; ++i) {
        if (cursor[i] == 0 || lowerAscii(cursor[i]) != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

bool startsRun(unsigned unit) noexcept { return unit - '1' < 9u; }

// Exchanges the values of two records with library storage, limbs and all;
// neither may hold a temporary's inline limb, which stays behind its record.
void exchangeValues(Z* a, Z* b) noexcept {
    std::swap(a->Sign, b->Sign);
    std::swap(a->Kind, b->Kind);
    std::swap(a->LastIndex, b->LastIndex);
    std::swap(a->Limbs, b->Limbs);
}

// destination := destination x power, where the destination holds the
// mantissa. A destination with library storage and a one-limb mantissa takes
// the power's block instead and is multiplied by the mantissa in place (a
// magnitude of 1 only gives the sign), so that the product needs no second
// block as long as the power: no host sees how that storage changes. Host
// storage takes the product the general way, which forms it straight into
// the destination, so that its storage callbacks stay as they are.
void scaleByPower(Z* destination, Z* power) {
    if (hasLibraryStorage(destination) && destination->Limbs != nullptr && limbCountOf(destination) == 1 &&
        power->Limbs != nullptr && !holdsInlineLimb(power)) {
        exchangeValues(destination, power);
    }
    multiply(destination, power);
}

}  // namespace

void convertDigitRun(Z* record, const TextUnit* digits, std::size_t digitCount, Word sign) {
    dimLimbs(record, estimatedLimbs(digitCount), sign, ZKind_Number);
    // The single-precision estimate of the 32-bit builds falls short of the
    // value only for runs of hundreds of millions of digits; such a run gets
    // the limbs it needs before any digit is stored.
    const Word needed = limbsForDigits(digitCount);
    if (limbCountOf(record) < needed) reDimLimbs(record, needed);
    if (foldsDirectly(digitCount)) {
        foldGroups(record->Limbs, limbCountOf(record), digits, digitCount);
    } else {
        const DecimalPowersLease powers((digitCount + 1) / 2, DecimalPowers::Use::Multiplying);
        valueBySplitting(digits, digitCount, record->Limbs, powers.table());
    }
    simplify(record);
}

Z* readDecimal(Z* destination, const TextUnit* text) {
    zero(destination);
    if (text == nullptr) return destination;
    Temporary exponent;
    Temporary powerOfTen;
    Word sign = 1;
    std::size_t runLength = 0;
    bool exponentMode = false;
    for (const TextUnit* cursor = text;;) {
        const unsigned unit = unitValue(*cursor);
        if (unit == 0) return simplify(destination);
        if (unit == '-') {
            sign = -1;
        } else if (unit == 'e' || unit == 'E') {
            if (spellsWord(cursor, "err")) return error(destination);
            if (runLength != 0) {
                exponentMode = true;
                runLength = 0;
            }
        } else if (unit == 'i' || unit == 'I') {
            if (spellsWord(cursor, "inf")) return infinity(destination, sign);
        } else if (startsRun(unit)) {
            const std::size_t length = digitRunLength(cursor);
            if (exponentMode) {
                convertDigitRun(exponent, cursor, length, 1);
                set(powerOfTen, 10);
                power(powerOfTen, exponent, nullptr);
                scaleByPower(destination, powerOfTen);
                return simplify(destination);
            }
            runLength = length;
            convertDigitRun(destination, cursor, length, sign);
            cursor += length;
            continue;
        }
        ++cursor;
    }
}

}  // namespace quillon
