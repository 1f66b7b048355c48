// Powers of magnitudes without a modulus.
//
// The base is o 2^t with o odd, so its power is o^e 2^(t e): the odd part is
// raised alone and placed t e bits up by a limb offset and one shift. For a
// base such as 10 the power that is squared is then about 70% of the
// result's bits. o^e is formed by left-to-right squaring: from o for the
// highest bit of e, each lower bit squares the power (the kernel's squaring
// forms) and a set bit multiplies it by o, a short product (by one limb, in
// place, for a one-limb o). The last step, the longest product, is formed
// in the result itself.
#include "kernel/power_limbs.hpp"

#include <cstdint>

#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

namespace {

// Zero bits below a non-zero magnitude's lowest set bit.
Word trailingZeroBits(const Limb* limbs) noexcept {
    Word bits = 0;
    for (; *limbs == 0; ++limbs) bits += LimbBits;
    for (Limb limb = *limbs; (limb & 1) == 0; limb >>= 1) ++bits;
    return bits;
}

// The odd part of the base, shifted down to limb 0.
MagnitudeBlock oddPartOf(const Limb* base, Word baseCount, Word zeroBits) {
    const Word skipped = zeroBits / LimbBits;
    const Word count = baseCount - skipped;
    MagnitudeBlock odd(count);
    copyLimbs(odd.data(), base + skipped, count);
    if (zeroBits % LimbBits != 0) shiftLimbs(odd.data(), count, -(zeroBits % LimbBits));
    odd.setCount(significantLimbs(odd.data(), count));
    return odd;
}

// power^2 odd^bit into zero-filled room of 2 power.count() + odd.count()
// limbs; returns its significant limbs.
Word squareTimesInto(Limb* room, const MagnitudeBlock& power, const MagnitudeBlock& odd, bool bit) {
    const Word squareCount = 2 * power.count();
    if (!bit || odd.count() == 1) {
        multiplyLimbsTuned(room, power.data(), power.count(), power.data(), power.count());
        Word count = significantLimbs(room, squareCount);
        if (!bit) return count;
        room[count] = multiplyByLimb(room, count, odd.data()[0]);
        return significantLimbs(room, count + 1);
    }
    MagnitudeBlock square(squareCount);
    multiplyLimbsTuned(square.data(), power.data(), power.count(), power.data(), power.count());
    const Word count = significantLimbs(square.data(), squareCount);
    multiplyLimbsLongerFirst(room, square.data(), count, odd.data(), odd.count());
    return significantLimbs(room, count + odd.count());
}

bool hasBit(Word value, Word bit) noexcept { return (value >> bit & 1) != 0; }

// odd^exponent into zero-filled room; returns its significant limbs.
Word oddPowerInto(Limb* room, const MagnitudeBlock& odd, Word exponent) {
    const Limb exponentLimb = static_cast<Limb>(exponent);
    const Word highest = highestBit(&exponentLimb, 1);
    if (highest == 0 || (odd.count() == 1 && odd.data()[0] == 1)) {
        copyLimbs(room, odd.data(), odd.count());
        return odd.count();
    }
    MagnitudeBlock power(odd.count());
    copyLimbs(power.data(), odd.data(), odd.count());
    power.setCount(odd.count());
    for (Word bit = highest - 1; bit >= 1; --bit) {
        MagnitudeBlock next(2 * power.count() + odd.count());
        next.setCount(squareTimesInto(next.data(), power, odd, hasBit(exponent, bit)));
        power = std::move(next);
    }
    return squareTimesInto(room, power, odd, hasBit(exponent, 0));
}

}  // namespace

Word powerLimbsRoom(const Limb* base, Word baseCount, Word exponent) noexcept {
    const Word zeroBits = trailingZeroBits(base);
    const auto oddBits = static_cast<std::uint64_t>(highestBit(base, baseCount) + 1 - zeroBits);
    const std::uint64_t oddLimbs = oddBits * static_cast<std::uint64_t>(exponent) / LimbBits + 1;
    const std::uint64_t offsetLimbs =
        static_cast<std::uint64_t>(zeroBits) * static_cast<std::uint64_t>(exponent) / LimbBits;
    // The last step's square takes up to one limb more than the odd power,
    // the shift one limb more again.
    return static_cast<Word>(offsetLimbs + oddLimbs + oddBits / LimbBits + 2);
}

Word powerLimbs(Limb* result, const Limb* base, Word baseCount, Word exponent) {
    const Word zeroBits = trailingZeroBits(base);
    const std::uint64_t twoExponent = static_cast<std::uint64_t>(zeroBits) * static_cast<std::uint64_t>(exponent);
    const auto offset = static_cast<Word>(twoExponent / LimbBits);
    const MagnitudeBlock odd = oddPartOf(base, baseCount, zeroBits);
    const Word oddCount = oddPowerInto(result + offset, odd, exponent);
    const auto shift = static_cast<Word>(twoExponent % LimbBits);
    if (shift != 0) shiftLimbs(result + offset, oddCount + 1, shift);
    return significantLimbs(result, offset + oddCount + 1);
}

}  // namespace quillon
