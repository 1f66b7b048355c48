/*
 * Stores results of one to four limbs through a new block, for inline callers that found the kept
 * block unusable and already settled kind and sign.
 */
#include "arith/short_values.hpp"

namespace quillon {

Z* storeShortResultGenerally(Z* z, const ShortLimbs& result, Word count, Word sign, Word kind) {
    dimLimbsGenerally(z, count, sign, kind);
    writeShortLimbs(z->Limbs, result, count);
    return z;
}

Z* storeDoubleLimbResultGenerally(Z* z, Limb low, Limb high, Word sign, Word kind) {
    dimLimbsGenerally(z, high != 0 ? 2 : 1, sign, kind);
    z->Limbs[0] = low;
    if (high != 0) z->Limbs[1] = high;
    return z;
}

}  // namespace quillon
