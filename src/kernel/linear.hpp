// Linear limb primitives: one pass over unsigned limb arrays, no allocation.
//
// Arrays are least significant limb first; lengths are limb counts. The first
// array argument is the one changed in place and its length never changes:
// what does not fit comes back as a carry, borrow, overflow limb or the bits
// shifted out. Aliasing vocabulary used in the contracts:
//   "same-or-separate": the arrays may be the very same array or disjoint;
//   "separate": the arrays must not overlap.
#pragma once

#include <cstring>

#include "core/build_parameters.hpp"
#include "core/short_moves.hpp"
#include "kernel/fast_paths.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

// destination[0 .. count) := source[0 .. count). Aliasing: separate. A few
// limbs move by plain word moves, longer arrays through memcpy (see
// core/short_moves.hpp).
inline void copyLimbs(Limb* destination, const Limb* source, Word count) noexcept {
    copyShortLimbs(destination, source, count);
}

// True where the processor has AVX2 and the operating system saves its
// 256-bit registers (checked once): the vector copy below and the
// transform's vector butterflies run only then.
bool avx2Available() noexcept;

// destination[0 .. count) := source[0 .. count) through 32-byte AVX2
// vectors for count * sizeof(Limb) >= 32 where avx2Available (memcpy
// otherwise): unaligned loads, stores aligned to the destination between
// one head and one tail vector. Faster than memcpy over a middle range of
// lengths, measured (see copyLongArray below). Aliasing: separate.
void copyThroughVectors(Limb* destination, const Limb* source, Word count) noexcept;

// destination[0 .. count) := source[0 .. count) for count > ShortMoveLimbs:
// the vector copy over the lengths it was measured faster at (the tuning
// header's VectorCopyMinimumLimbs and VectorCopyLimitLimbs), memcpy outside
// them. Aliasing: separate.
inline void copyLongArray(Limb* destination, const Limb* source, Word count) noexcept {
    if (count >= TunedConstants::VectorCopyMinimumLimbs && count < TunedConstants::VectorCopyLimitLimbs &&
        avx2Available())
        return copyThroughVectors(destination, source, count);
    std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(Limb));
}

// destination[0 .. count) := 0.
inline void clearLimbs(Limb* destination, Word count) noexcept { clearShortLimbs(destination, count); }

// destination += operand over min(destinationCount, operandCount) limbs, the
// carry then running through the rest of the destination. Operand limbs past
// the destination's length are ignored. Returns the carry out of the top (0/1).
// Aliasing: same-or-separate.
Limb addLimbs(Limb* destination, Word destinationCount, const Limb* operand, Word operandCount) noexcept;

// destination += operand over count limbs, 1 <= count <= ShortAdditionLimbs,
// as addLimbs with both counts equal: a straight-line chain, with no call and
// no loop, for the callers that hold short values. Aliasing: same-or-separate.
constexpr Word ShortAdditionLimbs = 4;
inline Limb addShortLimbs(Limb* destination, const Limb* operand, Word count) noexcept {
    if constexpr (FastKernel) return fast::addShortArrays(destination, operand, count);
    Limb carry = 0;
    destination[0] = addWithCarry(destination[0], operand[0], carry);
    if (count > 1) destination[1] = addWithCarry(destination[1], operand[1], carry);
    if (count > 2) destination[2] = addWithCarry(destination[2], operand[2], carry);
    if (count > 3) destination[3] = addWithCarry(destination[3], operand[3], carry);
    return carry;
}

// destination -= operand, clipped as addLimbs. Returns the borrow (0/1); the
// destination then holds the two's-complement wrap-around.
Limb subtractLimbs(Limb* destination, Word destinationCount, const Limb* operand, Word operandCount) noexcept;

// destination += value; returns the carry out of the top (0/1).
Limb addLimb(Limb* destination, Word count, Limb value) noexcept;
// destination -= value; returns the borrow out of the top (0/1).
Limb subtractLimb(Limb* destination, Word count, Limb value) noexcept;

// destination *= value; returns the overflow limb that would follow the top.
Limb multiplyByLimb(Limb* destination, Word count, Limb value) noexcept;

// destination += operand * factor over count limbs; returns the limb that
// belongs above the top (the product row of schoolbook products and of
// Montgomery reduction). Aliasing: separate. On processors with the
// flag-preserving multiply the whole row is the fast paths' two-carry-chain
// row (both widths), inline, since a call costs a noticeable part of a
// short row.
Limb addProductRowPortably(Limb* destination, const Limb* operand, Word count, Limb factor) noexcept;
inline Limb addProductRow(Limb* destination, const Limb* operand, Word count, Limb factor) noexcept {
    if (fast::wholeRowsAvailable() && count >= 1) return fast::productRow(destination, operand, count, factor);
    return addProductRowPortably(destination, operand, count, factor);
}

// destination := destination / divisor (divisor non-zero); returns the remainder.
Limb divideByLimb(Limb* destination, Word count, Limb divisor) noexcept;

// Unsigned comparison of two arrays of possibly different lengths: +1, 0, -1.
Word compareLimbs(const Limb* first, Word firstCount, const Limb* second, Word secondCount) noexcept;

// Shift by bitCount with |bitCount| < LimbBits: positive towards the top,
// negative towards the bottom, zero bits filled in. Returns the bits shifted
// out (right-aligned for a left shift, left-aligned for a right shift).
Limb shiftLimbs(Limb* destination, Word count, Word bitCount) noexcept;

// Bit bitIndex (counted from bit 0 of limb 0), read and written through the
// 32-bit word that holds it.
Word getBit(const Limb* array, Word bitIndex) noexcept;
void setBit(Limb* array, Word bitIndex, Word bitValue) noexcept;

// Index of the highest set bit, or -1 when every limb is zero (or count is 0).
Word highestBit(const Limb* array, Word count) noexcept;

// Number of limbs up to and including the highest non-zero limb (0 if none).
// Inline: callers mostly pass counts whose top limb is already significant.
inline Word significantLimbs(const Limb* array, Word count) noexcept {
    while (count > 0 && array[count - 1] == 0) --count;
    return count;
}

}  // namespace quillon
