// Montgomery arithmetic modulo an odd modulus m of `count` limbs, with
// R = 2^(LimbBits * count): a residue x is held as x R mod m, so that a
// product needs no division, only a Montgomery reduction (REDC).
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// -m^-1 mod 2^LimbBits for the odd lowest limb of m.
Limb montgomeryLimbInverse(Limb oddLowLimb) noexcept;

// result := wide R^-1 mod m, fully reduced (below m), for wide < m R held in
// 2 count limbs; wide is used up as work space. modulus has a non-zero top
// limb and is odd; inverse is montgomeryLimbInverse(modulus[0]). result has
// count limbs, separate from wide and the modulus.
void montgomeryReduce(Limb* result, Limb* wide, const Limb* modulus, Word count, Limb inverse) noexcept;

// result := a b R^-1 mod m for a, b below m (count limbs each, same-or-
// separate, and either may be the result). wide is work space of
// 2 count limbs separate from everything else. Scratch of long products
// comes from the working heap; throws AllocationFailure.
void montgomeryMultiply(Limb* result, const Limb* a, const Limb* b, const Limb* modulus, Word count, Limb inverse,
                        Limb* wide);

}  // namespace quillon
