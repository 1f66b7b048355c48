// The transform product's butterflies, its pointwise products, the rows
// that join its pieces and the digits of its Garner recombination, four at
// a time in the 256-bit lanes of AVX2 (kernel/transform_product.cpp has the
// scalar loops and the essay).
//
// Each routine below does the same steps as the scalar loop it stands
// for, on residues in the same ranges (the forward ones below 2p, the
// inverse ones below 4p), so that the two paths mix freely from one level
// to the next; their residues may differ by multiples of p, never modulo p,
// and the products, which the recombination takes from canonical residues,
// are identical. They need a 64-bit process, AVX2 (checked once at run
// time, with the operating system's support for the registers) and the
// fast kernel; elsewhere transformVectorsEnabled() is false and the
// routines are never called. The code is compiled for AVX2 function by
// function, so the library still loads and runs on processors without it.
//
// Shoup's product a w mod p (plus p or not) in 64-bit lanes, which have no
// 64 x 64-bit multiply: the high limb of a floor(w b / p) from four 32 x 32-bit
// products, the low limbs of a w and of q p from three and one (every
// transform prime is c 2^k + 1 with k >= 32, so q p = q + (q (p >> 32)) 2^32).
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// A factor w < p that many residues are multiplied by, with floor(w b / p),
// its quotient (Shoup's multiplication).
struct ShoupFactor {
    Limb value;
    Limb quotient;
};

// Whether the transforms take the vector routines below.
bool transformVectorsEnabled() noexcept;

// The tests' switch: false makes every transform take the scalar loops,
// true restores the vector routines where the processor has them (it
// cannot enable them elsewhere). Nothing in the library calls it.
void useTransformVectors(bool use) noexcept;

namespace vectors {

// Rows of butterflies for count >= 4, a multiple of 4: for j < count, with
// u = low[j], v = high[j] and w = roots[j] (low and high separate, each
// count limbs):
//   forwardRow:         (u, v) -> (u + v, (u - v) w), below 2p;
//   inverseRow:         (u, v) -> (u + v w, u - v w), below 4p;
//   inverseNegatedRow:  (u, v) -> (u - v w, u + v w), below 4p.
void forwardRow(Limb* low, Limb* high, const ShoupFactor* roots, Word count, Limb prime) noexcept;
void inverseRow(Limb* low, Limb* high, const ShoupFactor* roots, Word count, Limb prime) noexcept;
void inverseNegatedRow(Limb* low, Limb* high, const ShoupFactor* roots, Word count, Limb prime) noexcept;

// Two levels on the rows x0..x3 (each count limbs, separate), count as
// above: forward (halves 2q and q) with outerLow[j], outerHigh[j] =
// w_(4q)^j, w_(4q)^(j + q) and inner[j] = w_(2q)^j; inverse (halves q and
// 2q) with the inverse roots, inner first.
void forwardPairRow(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const ShoupFactor* outerLow,
                    const ShoupFactor* outerHigh, const ShoupFactor* inner, Word count, Limb prime) noexcept;
void inversePairRow(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const ShoupFactor* inner, const ShoupFactor* outerLow,
                    const ShoupFactor* outerHigh, Word count, Limb prime) noexcept;

// The forward levels of halves 2 and 1 (the inverse: 1 and 2) over blocks of
// four points of data[0 .. span), span a multiple of 8; the only root
// besides 1 is the fourth root w_4 (the inverse: w_4^-1).
void forwardLastPairs(Limb* data, Word span, const ShoupFactor& fourthRoot, Limb prime) noexcept;
void inverseFirstPairs(Limb* data, Word span, const ShoupFactor& inverseFourthRoot, Limb prime) noexcept;

// The pointwise step of a convolution: data[i] := data[i] other[i] / b
// scale mod p (Montgomery's product, then Shoup's by the constant), below
// 2p, for i < count (a multiple of 4), from residues below 2p;
// negativeInverse is -1 / p mod b. data and other same-or-separate.
void pointwiseRow(Limb* data, const Limb* other, Word count, Limb prime, Limb negativeInverse,
                  const ShoupFactor& scale) noexcept;

// The rows that join the pieces (see combinePieces), for count a multiple
// of 4 and the arrays separate:
//   canonicalRow:        data[i] < 4p := data[i] mod p;
//   subtractProductRow:  target[r] < 2p := target[r] - source[r] w, below 2p;
//   addProductRow:       target[r] < p := target[r] + source[r] w, below p;
//   accumulateProductRow: target[r] < 2p := target[r] + source[r] w, below 2p.
void canonicalRow(Limb* data, Word count, Limb prime) noexcept;
void subtractProductRow(Limb* target, const Limb* source, Word count, const ShoupFactor& w, Limb prime) noexcept;
void addProductRow(Limb* target, const Limb* source, Word count, const ShoupFactor& w, Limb prime) noexcept;
void accumulateProductRow(Limb* target, const Limb* source, Word count, const ShoupFactor& w, Limb prime) noexcept;

// The powers of a ratio r run in PowerChains chains, four registers of
// lanes, so that no product waits for the one before it: P_(j + 16) =
// P_j w with w = r^16 (Shoup's product, each power brought below p).
constexpr Word PowerChains = 16;

// data[r] := data[r] P_r / b mod p for r < count (a multiple of
// PowerChains), from values below 4p, each below 2p (Montgomery's product),
// where P_0 .. P_15 are firstPowers[0 .. 16) (below p).
void powersRow(Limb* data, Word count, const Limb* firstPowers, const ShoupFactor& w, Limb prime,
               Limb negativeInverse) noexcept;

// The constants of Shoup's quotient floor(w b / p) of a factor w < p: with
// b = p floor(b / p) + r it is w floor(b / p) + floor(w r / p), the second
// term one above the high limb of w floor(r b / p) exactly when the rest
// w r - (that high limb) p is at least p.
struct FactorConstants {
    Limb prime;
    Limb radix;               // r = b mod p
    Limb radixQuotient;       // floor(b / p)
    Limb radixShoupQuotient;  // floor(r b / p)
};

// roots[j] := the factor of w_j for j < count (a multiple of PowerChains),
// where w_0 .. w_15 are firstPowers[0 .. 16) (below p) and w_(j + 16) = w_j
// step.
void factorPowersRow(ShoupFactor* roots, Word count, const Limb* firstPowers, const ShoupFactor& step,
                     const FactorConstants& constants) noexcept;

// Garner's digits of the recombination (kernel/transform_product.cpp)
// from canonical residues r0 < p0, r1 < p1, r2 < p2 (p0 < p1 < p2):
//     v1 = (r1 - r0) / p0 mod p1,
//     v2 = (r2 - r0) / (p0 p1) - v1 / p1 mod p2,
// each canonical, with the constants as Shoup factors of their moduli.
struct GarnerConstants {
    Limb second;  // p1
    Limb third;   // p2
    ShoupFactor inverseFirstModSecond;
    ShoupFactor inverseFirstTwoModThird;
    ShoupFactor inverseSecondModThird;
};

// v1[k], v2[k] for k < count (a multiple of 4) from r0[k], r1[k], r2[k];
// the outputs separate from the inputs.
void garnerDigits(Limb* v1, Limb* v2, const Limb* r0, const Limb* r1, const Limb* r2, Word count,
                  const GarnerConstants& constants) noexcept;

}  // namespace vectors

}  // namespace quillon
