// Modular powers of magnitudes.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// result := base^exponent mod modulus, fully reduced, in modulusCount limbs.
// The modulus is at least 2 with a non-zero top limb; the base (any length,
// top zero limbs allowed) and the exponent (exponent 0 gives 1) are only
// read. An odd modulus up to a measured length takes Montgomery reduction,
// a longer one a division after every product (through the modulus's
// reciprocal from a measured length); an even modulus 2^k q splits into the
// power modulo its odd part q, reduced as above, and the power modulo 2^k,
// joined by the Chinese remainder theorem (unless both parts are longer
// than Montgomery reduction's limit). All run a sliding window over the
// exponent's bits.
// result is separate from the operands. Scratch comes from the working heap;
// throws AllocationFailure when it cannot be had.
void powerModuloLimbs(Limb* result, const Limb* base, Word baseCount, const Limb* exponent, Word exponentCount,
                      const Limb* modulus, Word modulusCount);

// The reductions powerModuloLimbs chooses between: Montgomery reduction
// (odd moduli only), a long division or a division through the modulus's
// reciprocal (any modulus), the split of an even modulus (even moduli only).
enum class PowerReduction { Montgomery, LongDivision, Reciprocal, EvenSplit };

// powerModuloLimbs, under its contract, by the given reduction.
void powerModuloLimbsBy(PowerReduction reduction, Limb* result, const Limb* base, Word baseCount,
                        const Limb* exponent, Word exponentCount, const Limb* modulus, Word modulusCount);

// The number of exponent bits each window of the sliding window covers (at
// most), for an exponent whose highest set bit is highestBit.
int slidingWindowBits(Word highestBit) noexcept;

}  // namespace quillon
