// Powers of magnitudes without a modulus.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// The limbs that powerLimbs needs for base^exponent: room for the power and
// for the shift that puts the base's power of two in place.
Word powerLimbsRoom(const Limb* base, Word baseCount, Word exponent) noexcept;

// result := base^exponent for a base with a non-zero top limb and an
// exponent of at least 1, in the powerLimbsRoom() limbs of result, which
// are zero-filled on entry and separate from the base; returns the power's
// significant limbs. Scratch comes from the working heap; throws
// AllocationFailure when it cannot be had.
Word powerLimbs(Limb* result, const Limb* base, Word baseCount, Word exponent);

}  // namespace quillon
