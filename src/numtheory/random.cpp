// Rejection sampling limb by limb. The top limb is drawn first, uniform over
// 0..T where T is the bound's top limb; the lower limbs are then filled with
// random bytes, and an attempt whose top limb equals T with a lower part
// above the bound's is drawn again in full. Every value of magnitude at most
// |bound| thus has the same probability, and since a rejection needs the top
// limb to hit T exactly, the expected number of attempts stays below two
// for every bound.
#include "numtheory/random.hpp"

#include "core/constructors.hpp"
#include "core/temporary.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "numtheory/random_source.hpp"

namespace quillon {

namespace {

// A top limb uniform over 0..topBound. The generator's draw covers at most
// the signed range, so a bound with its top bit set takes the lower bits and
// the top bit separately, rejecting combinations above the bound.
Limb drawTopLimb(RandomSource& source, Limb topBound) {
    constexpr Limb SignedMaximum = AllOnes >> 1;
    if ((topBound & TopBit) == 0) return static_cast<Limb>(source.draw(topBound));
    for (;;) {
        Limb candidate = static_cast<Limb>(source.draw(SignedMaximum));
        if (source.draw(1) == 1) candidate |= TopBit;
        if (compareLimbs(&candidate, 1, &topBound, 1) <= 0) return candidate;
    }
}

}  // namespace

Z* randomWithin(Z* destination, const Z* bound) {
    // The destination's storage is replaced before the bound is read, so a
    // call that passes one record as both is served from a copy of it.
    if (destination == bound) {
        Temporary savedBound;
        copy(savedBound, bound);
        return randomWithin(destination, savedBound);
    }
    // The draw runs over the bound's significant limbs: a zero top limb would
    // make the top draw 0 and leave only an all-zero lower part acceptable.
    // A magnitude of only zero limbs is the bound 0, whose one result is 0.
    const Limb* boundLimbs = readLimbs(bound);
    const Word significant = significantLimbs(boundLimbs, limbCountOf(bound));
    const Word limbCount = significant > 0 ? significant : 1;
    dimLimbs(destination, limbCount, bound->Sign, ZKind_Number);
    const Limb topBound = boundLimbs[limbCount - 1];
    Limb* limbs = destination->Limbs;
    RandomSource& source = threadRandomSource();
    for (;;) {
        limbs[limbCount - 1] = drawTopLimb(source, topBound);
        if (limbCount == 1) break;
        source.fill(limbs, static_cast<std::size_t>(limbCount - 1) * LimbBytes);
        if (limbs[limbCount - 1] != topBound) break;
        if (compareLimbs(limbs, limbCount, boundLimbs, limbCount) <= 0) break;
    }
    return simplify(destination);
}

}  // namespace quillon
