// Exports of the limb product and the limb division: byte lengths in, limb
// counts down.
#include "exports/boundary.hpp"
#include "exports/byte_lengths.hpp"
#include "kernel/division.hpp"
#include "kernel/multiplication.hpp"

using namespace quillon;

// The product has no failure result: when its scratch cannot be had the
// destination is left unspecified and 0 comes back, as always.
intptr_t QUILLON_CALL MemoryArithmetic_Multiplication(QuillonLimb* destination, const QuillonLimb* first,
                                                      intptr_t firstBytes, const QuillonLimb* second,
                                                      intptr_t secondBytes) {
    const Word firstCount = limbsIn(firstBytes);
    const Word secondCount = limbsIn(secondBytes);
    if (firstCount == 0 || secondCount == 0) return 0;
    return orFailure<intptr_t>(0, [&] {
        multiplyLimbs(destination, first, firstCount, second, secondCount);
        return intptr_t{0};
    });
}

// 1 when the division was done; 0 for an all-zero divisor (nothing touched)
// and, as the only failure the caller can see, when the work areas cannot
// be had (the destinations are then unspecified).
intptr_t QUILLON_CALL MemoryArithmetic_Division(QuillonLimb* quotient, const QuillonLimb* dividend,
                                                intptr_t dividendBytes, const QuillonLimb* divisor,
                                                intptr_t divisorBytes, QuillonLimb* remainder,
                                                intptr_t dividendOffsetBytes) {
    return orFailure<intptr_t>(0, [&] {
        return intptr_t{divideLimbs(quotient, dividend, limbsIn(dividendBytes), divisor, limbsIn(divisorBytes),
                                    remainder, limbsIn(dividendOffsetBytes))};
    });
}
