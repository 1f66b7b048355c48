// Exports of the linear limb primitives: byte lengths in, limb counts down.
#include "exports/boundary.hpp"
#include "exports/byte_lengths.hpp"
#include "kernel/linear.hpp"

using namespace quillon;

// The operand may be shorter than the destination, in which case the carry runs on through the
// destination's upper limbs. The result is the carry out of the destination's top limb: adding 1
// to a single limb of all ones leaves 0 and returns 1.
intptr_t QUILLON_CALL MemoryArithmetic_Add(QuillonLimb* destination, intptr_t destinationBytes,
                                           const QuillonLimb* operand, intptr_t operandBytes) {
    // limbsIn rounds down, so bytes beyond the last whole limb are ignored: with 8-byte limbs, 20
    // bytes count as two limbs.
    return static_cast<intptr_t>(addLimbs(destination, limbsIn(destinationBytes), operand, limbsIn(operandBytes)));
}

// A nonzero result is the borrow out of the top: the operand was larger and the destination holds
// the difference wrapped around its length.
intptr_t QUILLON_CALL MemoryArithmetic_Subtract(QuillonLimb* destination, intptr_t destinationBytes,
                                                const QuillonLimb* operand, intptr_t operandBytes) {
    return static_cast<intptr_t>(
        subtractLimbs(destination, limbsIn(destinationBytes), operand, limbsIn(operandBytes)));
}

intptr_t QUILLON_CALL MemoryArithmetic_AddInteger(QuillonLimb* destination, intptr_t destinationBytes,
                                                  QuillonLimb value) {
    return static_cast<intptr_t>(addLimb(destination, limbsIn(destinationBytes), value));
}

intptr_t QUILLON_CALL MemoryArithmetic_SubtractInteger(QuillonLimb* destination, intptr_t destinationBytes,
                                                       QuillonLimb value) {
    return static_cast<intptr_t>(subtractLimb(destination, limbsIn(destinationBytes), value));
}

QuillonLimb QUILLON_CALL MemoryArithmetic_MultiplyInteger(QuillonLimb* destination, intptr_t destinationBytes,
                                                          QuillonLimb value) {
    return multiplyByLimb(destination, limbsIn(destinationBytes), value);
}

QuillonLimb QUILLON_CALL MemoryArithmetic_DivideInteger(QuillonLimb* destination, intptr_t destinationBytes,
                                                        QuillonLimb divisor) {
    // A zero divisor is outside the contract; it leaves the array alone
    // rather than trap the host.
    if (divisor == 0) return 0;
    // The quotient replaces the array and the remainder comes back, so 7 divided by 2 leaves 3 and
    // returns 1. A returned 0 means either an exact division or the refused zero divisor.
    return divideByLimb(destination, limbsIn(destinationBytes), divisor);
}

// The two lengths may differ; a negative result means the first number is the smaller.
intptr_t QUILLON_CALL MemoryArithmetic_Compare(const QuillonLimb* first, intptr_t firstBytes,
                                               const QuillonLimb* second, intptr_t secondBytes) {
    return compareLimbs(first, limbsIn(firstBytes), second, limbsIn(secondBytes));
}

QuillonLimb QUILLON_CALL MemoryArithmetic_Shift(QuillonLimb* destination, intptr_t destinationBytes,
                                                intptr_t bitCount) {
    // Counts of a whole limb or more are outside the contract; they change
    // nothing rather than shift by an undefined amount.
    if (bitCount <= -LimbBits || bitCount >= LimbBits) return 0;
    // A positive count shifts towards the higher limbs, a negative one towards the lower.
    return shiftLimbs(destination, limbsIn(destinationBytes), bitCount);
}

// No array length comes in, so bitIndex cannot be checked here; the caller must keep it inside the
// array.
intptr_t QUILLON_CALL MemoryArithmetic_GetBit(const QuillonLimb* array, intptr_t bitIndex) {
    return getBit(array, bitIndex);
}

intptr_t QUILLON_CALL MemoryArithmetic_SetBit(QuillonLimb* array, intptr_t bitIndex, intptr_t bitValue) {
    setBit(array, bitIndex, bitValue);
    // The result is a constant and does not report the bit's former value.
    return 0;
}

intptr_t QUILLON_CALL MemoryArithmetic_SearchHighestBit(const QuillonLimb* array, intptr_t arrayBytes) {
    return highestBit(array, limbsIn(arrayBytes));
}
