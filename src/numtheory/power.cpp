// Powers. Every combination of special values is settled by a table of rules
// before any arithmetic (decidePower); what remains is a base of magnitude two
// or more with a finite positive exponent, raised by left-to-right
// square-and-multiply (raiseByBits), reducing after every product when a
// modulus is given.
//
// Where no host can watch the steps (a base record with library storage)
// and a finite modulus of two or more is given, the kernel's modular power
// (Montgomery reduction for odd moduli, a sliding window throughout) gives
// the very value the loop would end with; raiseModuloByLimbs says why the
// sign comes out the same. Without a modulus such a base is raised on its
// limbs (kernel/power_limbs.cpp: the odd part of the base squared and the
// power of two supplied by one shift), which is the loop's very value.
#include "numtheory/power.hpp"

#include <cstring>

#include "arith/division.hpp"
#include "arith/multiplication.hpp"
#include "core/constructors.hpp"
#include "core/operand.hpp"
#include "core/temporary.hpp"
#include "kernel/linear.hpp"
#include "kernel/power_limbs.hpp"
#include "kernel/power_modulo.hpp"
#include "kernel/scratch.hpp"
#include "numtheory/size_bounds.hpp"

namespace quillon {

namespace {

bool isOdd(const Z* z) noexcept { return (readLimbs(z)[0] & 1) != 0; }
bool isNegative(const Z* z) noexcept { return z->Sign == -1; }
bool isGeneralNumber(const Z* z) noexcept { return z->Kind == ZKind_Number; }

// Outcome of the rules: either the result is stored, or the loop must run.
enum class Decision { Stored, Loop };

Decision storeIn(Z* base, Z* (*store)(Z*)) {
    store(base);
    return Decision::Stored;
}

Decision storeOne(Z* base, Word sign) {
    one(base, sign);
    return Decision::Stored;
}

// A negative exponent (finite or -infinity).
Decision decideNegativeExponent(Z* base, const Z* exponent) {
    if (isZeroKind(base)) return storeIn(base, error);
    if (isGeneralNumber(base) || isInfinite(base)) return storeIn(base, zero);
    // base is +1 or -1
    if (isInfinite(exponent)) return storeIn(base, error);
    return storeOne(base, isNegative(base) && isOdd(exponent) ? -1 : 1);
}

// A positive exponent (finite or +infinity).
Decision decidePositiveExponent(Z* base, const Z* exponent) {
    if (isZeroKind(base)) return Decision::Stored;
    if (isInfinite(exponent)) {
        if (isGeneralNumber(base) && base->Sign == 1) {
            infinity(base, 1);
            return Decision::Stored;
        }
        return storeIn(base, error);
    }
    if (isGeneralNumber(base)) return Decision::Loop;
    // +1, -1, +infinity or -infinity keep kind and magnitude; only an even
    // exponent changes a negative sign.
    if (isNegative(base) && !isOdd(exponent)) base->Sign = 1;
    return Decision::Stored;
}

// The whole table of special cases, in its order; a modulus acts here only
// when it is the error value, 0 or +-1.
Decision decidePower(Z* base, const Z* exponent, const Z* modulus) {
    if (modulus != nullptr) {
        if (isError(modulus) || isZeroKind(modulus)) return storeIn(base, error);
        if (isOneKind(modulus)) return storeOne(base, 1);
    }
    if (isError(base) || isError(exponent)) return storeIn(base, error);
    if (isZeroKind(exponent)) {
        if (isZeroKind(base) || isInfinite(base)) return storeIn(base, error);
        return storeOne(base, 1);
    }
    if (isNegative(exponent)) return decideNegativeExponent(base, exponent);
    return decidePositiveExponent(base, exponent);
}

// |base|^exponent has at least (bits(base) - 1) * exponent + 1 bits, for a
// base of two or more. Without a finite modulus that decides at once whether
// the power can ever be held.
bool plainPowerExceedsMemory(const Z* base, const Z* exponent, const Z* modulus) {
    if (modulus != nullptr && !isInfinite(modulus)) return false;
    return exceedsRecordSize((significantBits(base) - 1) * magnitudeLowerBound(exponent) + 1);
}

void reduce(Z* value, const Z* modulus) {
    if (modulus != nullptr) modulo(value, modulus);
}

// Left-to-right square-and-multiply. The base record accumulates the power,
// starting from the base itself for the exponent's highest bit; each lower
// bit costs one squaring, and a set bit one more product with the saved copy
// of the base (never reduced, so each such product is as long as the base).
void raiseByBits(Z* base, const Z* exponent, const Z* modulus) {
    Temporary savedBase;
    copy(savedBase, base);
    // The exponent or the modulus may be the base record itself: from here
    // on their values are read from the saved copy.
    if (exponent == base) exponent = savedBase;
    if (modulus == base) modulus = savedBase;
    const Limb* exponentLimbs = readLimbs(exponent);
    const Word highest = highestBit(exponentLimbs, limbCountOf(exponent));
    if (highest < 0) {
        one(base, 1);
        return;
    }
    // An exponent of 1 makes no product; the base is still reduced, so every
    // power computed here with a modulus lies below the modulus in magnitude
    // and carries its sign, whatever the exponent.
    if (highest == 0) reduce(base, modulus);
    for (Word bit = highest - 1; bit >= 0; --bit) {
        multiply(base, base);
        reduce(base, modulus);
        if (getBit(exponentLimbs, bit) != 0) {
            multiply(base, savedBase);
            reduce(base, modulus);
        }
    }
}

// The loop's records can be skipped when only library storage changes and
// every operand is in normal form: a base of two or more, an exponent of
// two or more (the exponent 1 is the loop's single reduction) and a finite
// modulus of two or more.
bool takesLimbPower(const Z* base, const Z* exponent, const Z* modulus) noexcept {
    return modulus != nullptr && base->LocalStorage != 0 && isNormalNumber(base) && isNormalNumber(exponent) &&
           exponent->Sign == 1 && isNormalNumber(modulus);
}

// Each reduction of the loop is a remainder congruent to its dividend modulo
// |m| with the sign of m, and the last step is a reduction, so the loop ends
// with the one value congruent to the power P modulo |m| in [0, m) (m > 0)
// or (m, 0] (m < 0). The kernel gives r = |P| mod |m|; P mod |m| is r for a
// positive power and |m| - r (r non-zero) for a negative one, and for a
// negative modulus the result is that value minus |m|. So the magnitude is
// r when "the power is negative" and "the modulus is negative" agree, and
// |m| - r otherwise, with the modulus's sign.
void raiseModuloByLimbs(Z* base, const Z* exponent, const Z* modulus) {
    const Word count = limbCountOf(modulus);
    ScratchLimbs residue(static_cast<std::size_t>(count));
    powerModuloLimbs(residue.data(), base->Limbs, limbCountOf(base), exponent->Limbs, limbCountOf(exponent),
                     modulus->Limbs, count);
    const bool negativePower = isNegative(base) && isOdd(exponent);
    if (negativePower != isNegative(modulus) && significantLimbs(residue.data(), count) != 0) {
        ScratchLimbs complement(static_cast<std::size_t>(count));
        std::memcpy(complement.data(), modulus->Limbs, static_cast<std::size_t>(count) * sizeof(Limb));
        subtractLimbs(complement.data(), count, residue.data(), count);
        std::memcpy(residue.data(), complement.data(), static_cast<std::size_t>(count) * sizeof(Limb));
    }
    const Word sign = modulus->Sign;
    dimLimbs(base, count, sign, ZKind_Number);
    std::memcpy(base->Limbs, residue.data(), static_cast<std::size_t>(count) * sizeof(Limb));
    simplify(base);
}

// No modulus, a base of two or more with library storage and an exponent
// of two or more: the loop's records can be skipped.
bool takesPlainLimbPower(const Z* base, const Z* exponent, const Z* modulus) noexcept {
    return modulus == nullptr && base->LocalStorage != 0 && isNormalNumber(base) && isNormalNumber(exponent) &&
           exponent->Sign == 1 && limbCountOf(exponent) == 1;
}

// |base|^exponent with the sign of the loop: negative for a negative base
// and an odd exponent.
void raisePlainByLimbs(Z* base, const Z* exponent) {
    const auto exponentValue = static_cast<Word>(readLimbs(exponent)[0]);
    const Word count = limbCountOf(base);
    ScratchLimbs magnitude(static_cast<std::size_t>(count));
    copyLimbs(magnitude.data(), base->Limbs, count);
    const Word sign = isNegative(base) && (exponentValue & 1) != 0 ? -1 : 1;
    dimLimbs(base, powerLimbsRoom(magnitude.data(), count, exponentValue), sign, ZKind_Number);
    powerLimbs(base->Limbs, magnitude.data(), count, exponentValue);
    simplify(base);
}

}  // namespace

Z* power(Z* base, const Z* exponent, const Z* modulus) {
    if (decidePower(base, exponent, modulus) == Decision::Stored) return base;
    if (takesLimbPower(base, exponent, modulus)) {
        raiseModuloByLimbs(base, exponent, modulus);
        return base;
    }
    if (plainPowerExceedsMemory(base, exponent, modulus)) return error(base);
    if (takesPlainLimbPower(base, exponent, modulus)) {
        raisePlainByLimbs(base, exponent);
        return base;
    }
    raiseByBits(base, exponent, modulus);
    return base;
}

Z* ten(Z* destination, std::int64_t exponent) {
    set(destination, 10);
    if (exponent == 1) return destination;
    Temporary exponentRecord;
    set(exponentRecord, exponent);
    return power(destination, exponentRecord, nullptr);
}

}  // namespace quillon
