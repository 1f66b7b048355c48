#include "kernel/transform_vectors.hpp"

#include <atomic>

#include "kernel/linear.hpp"

#if !defined(QUILLON_PORTABLE_KERNEL) && defined(__x86_64__)
#include <immintrin.h>
#define QUILLON_VECTOR_BUTTERFLIES 1
#endif

namespace quillon {

#ifdef QUILLON_VECTOR_BUTTERFLIES
namespace {

std::atomic<bool> transformVectorsWanted{true};

}  // namespace

bool transformVectorsEnabled() noexcept {
    return avx2Available() && transformVectorsWanted.load(std::memory_order_relaxed);
}

void useTransformVectors(bool use) noexcept { transformVectorsWanted.store(use, std::memory_order_relaxed); }

namespace vectors {
namespace {

#define QUILLON_AVX2 __attribute__((target("avx2")))

// The prime's constants in every lane.
struct Lanes {
    __m256i prime;
    __m256i twice;      // 2p
    __m256i primeHigh;  // p >> 32: p = primeHigh 2^32 + 1
    __m256i lowHalves;  // 2^32 - 1
};

QUILLON_AVX2 inline Lanes lanesFor(Limb prime) noexcept {
    return {_mm256_set1_epi64x(static_cast<long long>(prime)), _mm256_set1_epi64x(static_cast<long long>(2 * prime)),
            _mm256_set1_epi64x(static_cast<long long>(prime >> 32)), _mm256_set1_epi64x(0xffffffffll)};
}

QUILLON_AVX2 inline __m256i load(const Limb* source) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
}
QUILLON_AVX2 inline void store(Limb* destination, __m256i value) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), value);
}

// Four factors, their values and quotients each in a register of their own
// with the high halves shifted down (the 32 x 32-bit products take the low
// half of each lane).
struct Factors {
    __m256i value;
    __m256i valueHigh;
    __m256i quotient;
    __m256i quotientHigh;
};

QUILLON_AVX2 inline Factors factorsOf(__m256i value, __m256i quotient) noexcept {
    return {value, _mm256_srli_epi64(value, 32), quotient, _mm256_srli_epi64(quotient, 32)};
}

// roots[0 .. 4): the pairs (value, quotient) of two registers, unpacked
// (into the order 0, 2, 1, 3) and put back in order.
QUILLON_AVX2 inline Factors loadFactors(const ShoupFactor* roots) noexcept {
    const __m256i first = load(&roots[0].value);
    const __m256i second = load(&roots[2].value);
    return factorsOf(_mm256_permute4x64_epi64(_mm256_unpacklo_epi64(first, second), 0xd8),
                     _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(first, second), 0xd8));
}

QUILLON_AVX2 inline Factors broadcastFactor(const ShoupFactor& root) noexcept {
    return factorsOf(_mm256_set1_epi64x(static_cast<long long>(root.value)),
                     _mm256_set1_epi64x(static_cast<long long>(root.quotient)));
}

// 1 as a factor: floor(b / p) = floor((b - p) / p) + 1.
ShoupFactor oneFactor(Limb prime) noexcept { return {1, static_cast<Limb>(0 - prime) / prime + 1}; }

// a < 2 bound brought below the bound (below b / 2): a - bound wraps (its
// top bit set) exactly when a < bound, and the blend on that bit keeps a
// then. belowTwice takes residues below 4p below 2p, canonical those below
// 2p below p.
QUILLON_AVX2 inline __m256i belowBound(__m256i a, __m256i bound) noexcept {
    const __m256i reduced = _mm256_sub_epi64(a, bound);
    return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(reduced), _mm256_castsi256_pd(a),
                                                 _mm256_castsi256_pd(reduced)));
}
QUILLON_AVX2 inline __m256i belowTwice(__m256i a, const Lanes& lanes) noexcept { return belowBound(a, lanes.twice); }
QUILLON_AVX2 inline __m256i canonical(__m256i a, const Lanes& lanes) noexcept { return belowBound(a, lanes.prime); }

// a w mod p plus p or not, below 2p, for any limbs a (Shoup's product): q =
// the high limb of a floor(w b / p), then a w - q p modulo b. The high limb
// sums the four half products with their carries: t = ah ql + (al ql >>
// 32) and u = al qh + (t mod 2^32) fit a limb, and the high limb is ah qh
// + (t >> 32) + (u >> 32). Modulo b, a w - q p is al wl - q plus 2^32 times
// al wh + ah wl - ql (p >> 32).
QUILLON_AVX2 inline __m256i lazyProduct(__m256i a, const Factors& w, const Lanes& lanes) noexcept {
    const __m256i aHigh = _mm256_srli_epi64(a, 32);
    const __m256i lowLow = _mm256_mul_epu32(a, w.quotient);
    const __m256i lowHigh = _mm256_mul_epu32(a, w.quotientHigh);
    const __m256i highLow = _mm256_mul_epu32(aHigh, w.quotient);
    const __m256i highHigh = _mm256_mul_epu32(aHigh, w.quotientHigh);
    const __m256i t = _mm256_add_epi64(highLow, _mm256_srli_epi64(lowLow, 32));
    const __m256i u = _mm256_add_epi64(lowHigh, _mm256_and_si256(t, lanes.lowHalves));
    const __m256i q =
        _mm256_add_epi64(_mm256_add_epi64(highHigh, _mm256_srli_epi64(t, 32)), _mm256_srli_epi64(u, 32));
    const __m256i cross = _mm256_sub_epi64(
        _mm256_add_epi64(_mm256_mul_epu32(a, w.valueHigh), _mm256_mul_epu32(aHigh, w.value)),
        _mm256_mul_epu32(q, lanes.primeHigh));
    return _mm256_add_epi64(_mm256_sub_epi64(_mm256_mul_epu32(a, w.value), q), _mm256_slli_epi64(cross, 32));
}

QUILLON_AVX2 inline __m256i sum(__m256i u, __m256i v, const Lanes& lanes) noexcept {
    return belowTwice(_mm256_add_epi64(u, v), lanes);
}
// u - v + 2p, below 4p.
QUILLON_AVX2 inline __m256i difference(__m256i u, __m256i v, const Lanes& lanes) noexcept {
    return _mm256_add_epi64(_mm256_sub_epi64(u, v), lanes.twice);
}

// The forward butterfly on four pairs: (u + v, (u - v) w).
QUILLON_AVX2 inline void forward(__m256i& low, __m256i& high, const Factors& w, const Lanes& lanes) noexcept {
    const __m256i u = low;
    low = sum(u, high, lanes);
    high = lazyProduct(difference(u, high, lanes), w, lanes);
}

// The inverse butterfly (Harvey's): u below 2p and v w below 2p, so u + v w
// and u - v w + 2p lie below 4p.
QUILLON_AVX2 inline void inverse(__m256i& low, __m256i& high, const Factors& w, const Lanes& lanes) noexcept {
    const __m256i u = belowTwice(low, lanes);
    const __m256i t = lazyProduct(high, w, lanes);
    low = _mm256_add_epi64(u, t);
    high = difference(u, t, lanes);
}

}  // namespace

QUILLON_AVX2 void forwardRow(Limb* low, Limb* high, const ShoupFactor* roots, Word count, Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    for (Word j = 0; j < count; j += 4) {
        __m256i u = load(low + j), v = load(high + j);
        forward(u, v, loadFactors(roots + j), lanes);
        store(low + j, u);
        store(high + j, v);
    }
}

QUILLON_AVX2 void inverseRow(Limb* low, Limb* high, const ShoupFactor* roots, Word count, Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    for (Word j = 0; j < count; j += 4) {
        __m256i u = load(low + j), v = load(high + j);
        inverse(u, v, loadFactors(roots + j), lanes);
        store(low + j, u);
        store(high + j, v);
    }
}

QUILLON_AVX2 void inverseNegatedRow(Limb* low, Limb* high, const ShoupFactor* roots, Word count,
                                    Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    for (Word j = 0; j < count; j += 4) {
        __m256i u = load(low + j), v = load(high + j);
        inverse(u, v, loadFactors(roots + j), lanes);
        store(low + j, v);
        store(high + j, u);
    }
}

QUILLON_AVX2 void forwardPairRow(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const ShoupFactor* outerLow,
                                 const ShoupFactor* outerHigh, const ShoupFactor* inner, Word count,
                                 Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    for (Word j = 0; j < count; j += 4) {
        __m256i y0 = load(x0 + j), y1 = load(x1 + j), y2 = load(x2 + j), y3 = load(x3 + j);
        forward(y0, y2, loadFactors(outerLow + j), lanes);
        forward(y1, y3, loadFactors(outerHigh + j), lanes);
        const Factors w = loadFactors(inner + j);
        forward(y0, y1, w, lanes);
        forward(y2, y3, w, lanes);
        store(x0 + j, y0);
        store(x1 + j, y1);
        store(x2 + j, y2);
        store(x3 + j, y3);
    }
}

QUILLON_AVX2 void inversePairRow(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const ShoupFactor* inner,
                                 const ShoupFactor* outerLow, const ShoupFactor* outerHigh, Word count,
                                 Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    for (Word j = 0; j < count; j += 4) {
        __m256i y0 = load(x0 + j), y1 = load(x1 + j), y2 = load(x2 + j), y3 = load(x3 + j);
        const Factors w = loadFactors(inner + j);
        inverse(y0, y1, w, lanes);
        inverse(y2, y3, w, lanes);
        inverse(y0, y2, loadFactors(outerLow + j), lanes);
        inverse(y1, y3, loadFactors(outerHigh + j), lanes);
        store(x0 + j, y0);
        store(x1 + j, y1);
        store(x2 + j, y2);
        store(x3 + j, y3);
    }
}

// Two blocks a, b of four points at a time. Forward: the level of half 2
// pairs lanes (0, 2) and (1, 3) of each block, so the 128-bit halves are
// regrouped into l = (a0 a1 b0 b1) and h = (a2 a3 b2 b3), and one product
// by the roots (1, w_4, 1, w_4) serves both kinds of pair (by 1 it is a
// reduction below 2p); the level of half 1 pairs lanes (0, 1) and (2, 3),
// unpacked into (y0 y2 ...) and (y1 y3 ...), and the results are packed
// back the same way. The inverse does the same steps in the other order.
QUILLON_AVX2 void forwardLastPairs(Limb* data, Word span, const ShoupFactor& fourthRoot, Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    const ShoupFactor one = oneFactor(prime);
    const Factors roots = factorsOf(
        _mm256_set_epi64x(static_cast<long long>(fourthRoot.value), 1, static_cast<long long>(fourthRoot.value), 1),
        _mm256_set_epi64x(static_cast<long long>(fourthRoot.quotient), static_cast<long long>(one.quotient),
                          static_cast<long long>(fourthRoot.quotient), static_cast<long long>(one.quotient)));
    for (Word start = 0; start < span; start += 8) {
        const __m256i a = load(data + start), b = load(data + start + 4);
        __m256i low = _mm256_permute2x128_si256(a, b, 0x20);
        __m256i high = _mm256_permute2x128_si256(a, b, 0x31);
        forward(low, high, roots, lanes);  // (y0 y1 | y0' y1'), (y2 y3 | y2' y3')
        __m256i even = _mm256_unpacklo_epi64(low, high);  // (y0 y2 | y0' y2')
        __m256i odd = _mm256_unpackhi_epi64(low, high);   // (y1 y3 | y1' y3')
        const __m256i sums = sum(even, odd, lanes);
        odd = belowTwice(difference(even, odd, lanes), lanes);
        even = _mm256_unpacklo_epi64(sums, odd);         // (z0 z1 | z0' z1')
        const __m256i top = _mm256_unpackhi_epi64(sums, odd);  // (z2 z3 | z2' z3')
        store(data + start, _mm256_permute2x128_si256(even, top, 0x20));
        store(data + start + 4, _mm256_permute2x128_si256(even, top, 0x31));
    }
}

QUILLON_AVX2 void inverseFirstPairs(Limb* data, Word span, const ShoupFactor& inverseFourthRoot,
                                    Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    const ShoupFactor one = oneFactor(prime);
    const Factors roots = factorsOf(
        _mm256_set_epi64x(static_cast<long long>(inverseFourthRoot.value),
                          static_cast<long long>(inverseFourthRoot.value), 1, 1),
        _mm256_set_epi64x(static_cast<long long>(inverseFourthRoot.quotient),
                          static_cast<long long>(inverseFourthRoot.quotient), static_cast<long long>(one.quotient),
                          static_cast<long long>(one.quotient)));
    for (Word start = 0; start < span; start += 8) {
        const __m256i a = load(data + start), b = load(data + start + 4);
        const __m256i even = belowTwice(_mm256_unpacklo_epi64(a, b), lanes);  // (x0 x0' | x2 x2')
        const __m256i odd = belowTwice(_mm256_unpackhi_epi64(a, b), lanes);   // (x1 x1' | x3 x3')
        const __m256i sums = _mm256_add_epi64(even, odd);                     // (y0 y0' | y2 y2')
        const __m256i differences = difference(even, odd, lanes);             // (y1 y1' | y3 y3')
        __m256i low = _mm256_permute2x128_si256(sums, differences, 0x20);     // (y0 y0' | y1 y1')
        __m256i high = _mm256_permute2x128_si256(sums, differences, 0x31);    // (y2 y2' | y3 y3')
        inverse(low, high, roots, lanes);                                     // (z0 z0' | z1 z1'), (z2 ...)
        const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);     // (z0 z0' | z2 z2')
        const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);    // (z1 z1' | z3 z3')
        store(data + start, _mm256_unpacklo_epi64(first, second));
        store(data + start + 4, _mm256_unpackhi_epi64(first, second));
    }
}

namespace {

// The high limb of a b for limbs a, b below b / 2 with its low limb in
// `low`: the four half products with their carries, as in lazyProduct.
QUILLON_AVX2 inline __m256i fullProduct(__m256i a, __m256i b, __m256i& low, const Lanes& lanes) noexcept {
    const __m256i aHigh = _mm256_srli_epi64(a, 32);
    const __m256i bHigh = _mm256_srli_epi64(b, 32);
    const __m256i lowLow = _mm256_mul_epu32(a, b);
    const __m256i lowHigh = _mm256_mul_epu32(a, bHigh);
    const __m256i highLow = _mm256_mul_epu32(aHigh, b);
    const __m256i t = _mm256_add_epi64(highLow, _mm256_srli_epi64(lowLow, 32));
    const __m256i u = _mm256_add_epi64(lowHigh, _mm256_and_si256(t, lanes.lowHalves));
    low = _mm256_or_si256(_mm256_and_si256(lowLow, lanes.lowHalves), _mm256_slli_epi64(u, 32));
    return _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epu32(aHigh, bHigh), _mm256_srli_epi64(t, 32)),
                            _mm256_srli_epi64(u, 32));
}

// Montgomery's reduction of (high, low) < p b: with m = low (-1 / p) mod b,
// (high, low) + m p is a multiple of b and the result (high, low) / b mod p
// its top limb, below 2p. As p = (p >> 32) 2^32 + 1, m p = m + s 2^32 + u b
// for s = (m mod 2^32)(p >> 32) and u = (m >> 32)(p >> 32); its high limb is
// u + (s >> 32) plus the carry out of m + (s mod 2^32) 2^32, and the low
// limbs' sum carries exactly when low is not zero (it is 0 modulo b). The
// unsigned comparison flips the top bits for the signed one.
QUILLON_AVX2 inline __m256i montgomeryReduce(__m256i high, __m256i low, __m256i negativeInverse,
                                             __m256i negativeInverseHigh, const Lanes& lanes) noexcept {
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(low, negativeInverseHigh),
                                           _mm256_mul_epu32(_mm256_srli_epi64(low, 32), negativeInverse));
    const __m256i m = _mm256_add_epi64(_mm256_mul_epu32(low, negativeInverse), _mm256_slli_epi64(cross, 32));
    const __m256i s = _mm256_mul_epu32(m, lanes.primeHigh);
    const __m256i u = _mm256_mul_epu32(_mm256_srli_epi64(m, 32), lanes.primeHigh);
    const __m256i sum = _mm256_add_epi64(m, _mm256_slli_epi64(s, 32));
    const __m256i topBit = _mm256_set1_epi64x(static_cast<long long>(Limb{1} << 63));
    const __m256i sumCarries =  // all ones where sum < m
        _mm256_cmpgt_epi64(_mm256_xor_si256(m, topBit), _mm256_xor_si256(sum, topBit));
    const __m256i lowZero = _mm256_cmpeq_epi64(low, _mm256_setzero_si256());  // all ones where no carry
    const __m256i carries = _mm256_sub_epi64(_mm256_add_epi64(lowZero, _mm256_set1_epi64x(1)), sumCarries);
    return _mm256_add_epi64(_mm256_add_epi64(high, u), _mm256_add_epi64(_mm256_srli_epi64(s, 32), carries));
}

}  // namespace

// Residues below 2p: their product is below 4p^2 < p b, as the reduction needs.
QUILLON_AVX2 void pointwiseRow(Limb* data, const Limb* other, Word count, Limb prime, Limb negativeInverse,
                               const ShoupFactor& scale) noexcept {
    const Lanes lanes = lanesFor(prime);
    const __m256i inverse = _mm256_set1_epi64x(static_cast<long long>(negativeInverse));
    const __m256i inverseHigh = _mm256_srli_epi64(inverse, 32);
    const Factors factor = broadcastFactor(scale);
    for (Word i = 0; i < count; i += 4) {
        __m256i low;
        const __m256i high = fullProduct(load(data + i), load(other + i), low, lanes);
        store(data + i, lazyProduct(montgomeryReduce(high, low, inverse, inverseHigh, lanes), factor, lanes));
    }
}

QUILLON_AVX2 void canonicalRow(Limb* data, Word count, Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    for (Word i = 0; i < count; i += 4) store(data + i, canonical(belowTwice(load(data + i), lanes), lanes));
}

// target + 2p - source w lies below 4p, as the lazy product is below 2p.
QUILLON_AVX2 void subtractProductRow(Limb* target, const Limb* source, Word count, const ShoupFactor& w,
                                     Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    const Factors factor = broadcastFactor(w);
    for (Word r = 0; r < count; r += 4)
        store(target + r, belowTwice(difference(load(target + r), lazyProduct(load(source + r), factor, lanes), lanes),
                                     lanes));
}

QUILLON_AVX2 void addProductRow(Limb* target, const Limb* source, Word count, const ShoupFactor& w,
                                Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    const Factors factor = broadcastFactor(w);
    for (Word r = 0; r < count; r += 4) {
        const __m256i product = canonical(lazyProduct(load(source + r), factor, lanes), lanes);
        store(target + r, canonical(_mm256_add_epi64(load(target + r), product), lanes));
    }
}

QUILLON_AVX2 void accumulateProductRow(Limb* target, const Limb* source, Word count, const ShoupFactor& w,
                                       Limb prime) noexcept {
    const Lanes lanes = lanesFor(prime);
    const Factors factor = broadcastFactor(w);
    for (Word r = 0; r < count; r += 4)
        store(target + r, sum(load(target + r), lazyProduct(load(source + r), factor, lanes), lanes));
}

// A value below 4p times a power below p is below 4p^2 < p b, as the
// reduction needs.
QUILLON_AVX2 void powersRow(Limb* data, Word count, const Limb* firstPowers, const ShoupFactor& w, Limb prime,
                            Limb negativeInverse) noexcept {
    const Lanes lanes = lanesFor(prime);
    const __m256i inverse = _mm256_set1_epi64x(static_cast<long long>(negativeInverse));
    const __m256i inverseHigh = _mm256_srli_epi64(inverse, 32);
    const Factors step = broadcastFactor(w);
    __m256i powers[4];
    for (int i = 0; i < 4; ++i) powers[i] = load(firstPowers + 4 * i);
    for (Word r = 0; r < count; r += PowerChains)
        for (int i = 0; i < 4; ++i) {
            __m256i low;
            const __m256i high = fullProduct(load(data + r + 4 * i), powers[i], low, lanes);
            store(data + r + 4 * i, montgomeryReduce(high, low, inverse, inverseHigh, lanes));
            powers[i] = canonical(lazyProduct(powers[i], step, lanes), lanes);
        }
}

namespace {

// The low limb of a b.
QUILLON_AVX2 inline __m256i lowProduct(__m256i a, __m256i b) noexcept {
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(a, _mm256_srli_epi64(b, 32)),
                                           _mm256_mul_epu32(_mm256_srli_epi64(a, 32), b));
    return _mm256_add_epi64(_mm256_mul_epu32(a, b), _mm256_slli_epi64(cross, 32));
}

}  // namespace

// The rest w r - estimate p lies below 2p < b / 2, so a signed comparison
// tells whether it reaches p; the factors are stored in their pairs.
QUILLON_AVX2 void factorPowersRow(ShoupFactor* roots, Word count, const Limb* firstPowers, const ShoupFactor& step,
                                  const FactorConstants& constants) noexcept {
    const Lanes lanes = lanesFor(constants.prime);
    const Factors ratio = broadcastFactor(step);
    const __m256i radix = _mm256_set1_epi64x(static_cast<long long>(constants.radix));
    const __m256i radixQuotient = _mm256_set1_epi64x(static_cast<long long>(constants.radixQuotient));
    const __m256i radixShoupQuotient = _mm256_set1_epi64x(static_cast<long long>(constants.radixShoupQuotient));
    const __m256i primeLess = _mm256_set1_epi64x(static_cast<long long>(constants.prime - 1));
    __m256i powers[4];
    for (int i = 0; i < 4; ++i) powers[i] = load(firstPowers + 4 * i);
    for (Word j = 0; j < count; j += 4) {
        __m256i& w = powers[(j / 4) % 4];
        __m256i ignored;
        const __m256i estimate = fullProduct(w, radixShoupQuotient, ignored, lanes);
        const __m256i estimateTimesPrime =
            _mm256_add_epi64(estimate, _mm256_slli_epi64(_mm256_mul_epu32(estimate, lanes.primeHigh), 32));
        const __m256i rest = _mm256_sub_epi64(lowProduct(w, radix), estimateTimesPrime);
        const __m256i restReaches = _mm256_cmpgt_epi64(rest, primeLess);  // all ones where rest >= p
        const __m256i quotient =
            _mm256_sub_epi64(_mm256_add_epi64(lowProduct(w, radixQuotient), estimate), restReaches);
        const __m256i even = _mm256_unpacklo_epi64(w, quotient);  // (w0 q0 | w2 q2)
        const __m256i odd = _mm256_unpackhi_epi64(w, quotient);   // (w1 q1 | w3 q3)
        store(&roots[j].value, _mm256_permute2x128_si256(even, odd, 0x20));
        store(&roots[j + 2].value, _mm256_permute2x128_si256(even, odd, 0x31));
        w = canonical(lazyProduct(w, ratio, lanes), lanes);
    }
}

// With r0 < p0 < p1 < p2, r1 - r0 + p1 lies below 2 p1 and r2 - r0 + p2
// below 2 p2, so the differences need no reduction before their products;
// v2's difference of two lazy products, plus 2 p2, lies below 4 p2.
QUILLON_AVX2 void garnerDigits(Limb* v1, Limb* v2, const Limb* r0, const Limb* r1, const Limb* r2, Word count,
                               const GarnerConstants& constants) noexcept {
    const Lanes second = lanesFor(constants.second);
    const Lanes third = lanesFor(constants.third);
    const Factors firstModSecond = broadcastFactor(constants.inverseFirstModSecond);
    const Factors firstTwoModThird = broadcastFactor(constants.inverseFirstTwoModThird);
    const Factors secondModThird = broadcastFactor(constants.inverseSecondModThird);
    for (Word k = 0; k < count; k += 4) {
        const __m256i first = load(r0 + k);
        const __m256i secondDifference = _mm256_add_epi64(_mm256_sub_epi64(load(r1 + k), first), second.prime);
        const __m256i digit = canonical(lazyProduct(secondDifference, firstModSecond, second), second);
        const __m256i thirdDifference = _mm256_add_epi64(_mm256_sub_epi64(load(r2 + k), first), third.prime);
        const __m256i quotient = lazyProduct(thirdDifference, firstTwoModThird, third);
        const __m256i correction = lazyProduct(digit, secondModThird, third);
        store(v1 + k, digit);
        store(v2 + k, canonical(belowTwice(difference(quotient, correction, third), third), third));
    }
}

#undef QUILLON_AVX2

}  // namespace vectors
#else
bool transformVectorsEnabled() noexcept { return false; }

void useTransformVectors(bool) noexcept {}

namespace vectors {

void forwardRow(Limb*, Limb*, const ShoupFactor*, Word, Limb) noexcept {}
void inverseRow(Limb*, Limb*, const ShoupFactor*, Word, Limb) noexcept {}
void inverseNegatedRow(Limb*, Limb*, const ShoupFactor*, Word, Limb) noexcept {}
void forwardPairRow(Limb*, Limb*, Limb*, Limb*, const ShoupFactor*, const ShoupFactor*, const ShoupFactor*, Word,
                    Limb) noexcept {}
void inversePairRow(Limb*, Limb*, Limb*, Limb*, const ShoupFactor*, const ShoupFactor*, const ShoupFactor*, Word,
                    Limb) noexcept {}
void forwardLastPairs(Limb*, Word, const ShoupFactor&, Limb) noexcept {}
void inverseFirstPairs(Limb*, Word, const ShoupFactor&, Limb) noexcept {}
void garnerDigits(Limb*, Limb*, const Limb*, const Limb*, const Limb*, Word, const GarnerConstants&) noexcept {}
void pointwiseRow(Limb*, const Limb*, Word, Limb, Limb, const ShoupFactor&) noexcept {}
void canonicalRow(Limb*, Word, Limb) noexcept {}
void subtractProductRow(Limb*, const Limb*, Word, const ShoupFactor&, Limb) noexcept {}
void addProductRow(Limb*, const Limb*, Word, const ShoupFactor&, Limb) noexcept {}
void accumulateProductRow(Limb*, const Limb*, Word, const ShoupFactor&, Limb) noexcept {}
void powersRow(Limb*, Word, const Limb*, const ShoupFactor&, Limb, Limb) noexcept {}
void factorPowersRow(ShoupFactor*, Word, const Limb*, const ShoupFactor&, const FactorConstants&) noexcept {}

}  // namespace vectors
#endif

}  // namespace quillon
