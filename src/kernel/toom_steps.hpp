// Steps shared by the Toom splits: copies, scaled additions and exact
// divisions by small odd numbers on limb arrays.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"

namespace quillon {

// destination[0 .. destinationCount) +=/-= operand * 2^bits (0 <= bits <
// LimbBits), through `work` (destinationCount limbs); the scaled operand
// must fit destinationCount limbs.
inline void addScaled(Limb* destination, Word destinationCount, const Limb* operand, Word operandCount, int bits,
                      Limb* work) noexcept {
    clearLimbs(work, destinationCount);
    copyLimbs(work, operand, operandCount);
    shiftLimbs(work, destinationCount, bits);
    addLimbs(destination, destinationCount, work, destinationCount);
}

inline void subtractScaled(Limb* destination, Word destinationCount, const Limb* operand, Word operandCount,
                           int bits, Limb* work) noexcept {
    clearLimbs(work, destinationCount);
    copyLimbs(work, operand, operandCount);
    shiftLimbs(work, destinationCount, bits);
    subtractLimbs(destination, destinationCount, work, destinationCount);
}

// array[0 .. count) := array / divisor, for an odd divisor and an array
// known to be a multiple of it: each quotient limb is the remainder-free
// limb times the inverse of the divisor modulo 2^LimbBits, and what it owes
// the next limb up is the high limb of that quotient limb times the
// divisor. No division instruction is involved.
template <Limb Divisor>
void divideExactly(Limb* array, Word count) noexcept {
    static_assert(Divisor % 2 == 1, "an odd divisor has an inverse modulo 2^LimbBits");
    constexpr Limb inverse = [] {
        Limb x = Divisor;  // right to 3 bits; each step doubles that
        for (int i = 0; i < 6; ++i) x *= 2 - Divisor * x;
        return x;
    }();
    static_assert(static_cast<Limb>(inverse * Divisor) == 1, "the divisor times its inverse is 1");
    Limb owed = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb limb = array[i];
        const Limb reduced = limb - owed;
        owed = reduced > limb;
        const Limb quotient = reduced * inverse;
        array[i] = quotient;
        Limb high;
        multiplyFull(quotient, Divisor, high);
        owed += high;
    }
}

}  // namespace quillon
