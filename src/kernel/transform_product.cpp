#include "kernel/transform_product.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"
#include "kernel/transform_vectors.hpp"

namespace quillon {

// The transform product (a three-prime NTT).
//
// Read each operand as a polynomial whose coefficients are fields of f bits
// of it (f at least LimbBits, see Packing); the product is then the value
// of the polynomial product c(x) = a(x) b(x), c_k = sum of a_i b_j over
// i + j = k, at x = 2^f, the carries of each c_k passed up. Every c_k is
// below m 2^(2f) for m the shorter operand's field count, so it is known once
// it is known modulo three primes p0 < p1 < p2 whose product P exceeds that
// bound; f is the widest field for which it does.
//
// Lengths. c has C coefficients. Modulo each prime it is found from a few
// pieces, cyclic convolutions whose lengths L_0 >= L_1 >= ... are powers of
// two summing to at least C: no padding to the next power of two, only to
// the next sum of at most MostPieces such lengths (see piecesFor). Piece k
// finds c modulo m_k = x^(L_k) - z_k. Its twist theta_k and z_k =
// theta_k^(L_k) come from the bit-reversed order of one transform of length
// G, the power of two at least the sum: piece k stands for the aligned block
// of that transform's outputs from D_k = L_0 + ... + L_(k-1), whose roots
// are theta_k times the L_k-th roots of unity, theta_k = w_G^e with e the
// bit reversal of D_k; the blocks are disjoint, so the moduli share no root
// (the first piece has theta_0 = 1, the plain cyclic convolution modulo
// x^(L_0) - 1). With a'_r = sum of a_i theta_k^i over i = r mod L_k (b'
// alike) the cyclic convolution of a' and b' is c'_r = theta_k^r R_r, R =
// c mod m_k. A short rest of top coefficients past the pieces may instead
// be found directly from the operands' top fields (see choosePieces).
//
// The pieces are put together one at a time (Garner's method on
// polynomials): with C_k = c mod m_0 ... m_(k-1), of degree below D_k, and
// M_k = m_0 ... m_(k-1),
//     C_(k+1) = C_k + M_k q_k,  q_k = (R_k - C_k mod m_k) / g_k,
// where g_k = M_k mod m_k is the constant product of theta_k^(L_j) - z_j
// over j < k (each L_k divides the L_j before it, so x^(L_j) = z_k^(L_j /
// L_k) modulo m_k), and C_k mod m_k folds C_k onto L_k coefficients with
// the powers of z_k. M_k has at most 2^k terms; its top one, x^(D_k), puts
// q_k at D_k, where piece k's results lie, and the others add multiples of
// q_k below. Since deg c < D_K for the K pieces, C_K = c. With two pieces
// of lengths N and M this is c = A + (x^N - 1) Q with Q = (A mod (x^M -
// zeta) - B) / 2.
//
// The primes. Each is c 2^k + 1 with small c and large k, so that roots of
// unity of order up to 2^k exist (2N must divide p - 1), and below b / 4
// with b = 2^LimbBits, so that the butterflies may keep residues in
// [0, 2p) (the inverse ones in [0, 4p)) and reduce them only lazily. Their product is about 2^183.7 in
// 64-bit limbs (enough for fields of 64 bits up to 2^55 fields per operand)
// and 2^86 in 32-bit limbs (2^22 fields).
//
// Arithmetic modulo p. The butterflies multiply by fixed roots of unity w,
// each stored with floor(w b / p), so that a w mod p costs one high and two
// low limb products (Shoup's method); for any limb a the result is below
// 2p. Everything else uses Montgomery's reduction, reduce(t) = t / b mod p
// for t < p b, from one limb product to find the multiple of p that clears
// t's low limb and one more to add it: it reduces a whole field of an
// operand (which then stands divided by b), the twists (kept times b) and
// the pointwise products (which lose one more factor b). The constant
// b^3 / N (b^3 / M), applied in the pointwise step, makes good both and
// takes out the factor that the inverse transform leaves.
//
// The transforms. The forward one is decimation in frequency (butterflies
// (u, v) -> (u + v, (u - v) w^j), halves of N, N/2, ..., 1), which leaves its
// output in bit-reversed order; the inverse one is decimation in time on
// bit-reversed input (butterflies (u, v) -> (u + v w^-j, u - v w^-j), halves
// of 1, 2, ..., N/2), which restores natural order, so no permutation is
// ever done. Above a block that fits the first-level cache both recurse
// depth first (one level, then each half), so each block is finished while
// it is in cache. The roots: level h (half of a butterfly block) needs
// w_(2h)^j for j < h; the levels up to denseHalf read them from a dense
// table (dense[h + j], every level, built from the top down by taking every
// other root), the longer levels from one table of w_N^j, j < N/2, with
// stride N / (2h). The inverse roots are w_(2h)^-j = -w_(2h)^(h - j).
//
// Vector lanes. Where the processor has AVX2 (the fast kernel's 64-bit
// build, checked once at run time), the butterflies, the pointwise
// products, the twists, the rows of the joins, the root tables and Garner's
// digits below run four at a time in 256-bit lanes
// (kernel/transform_vectors.hpp), on residues in the same ranges as the
// scalar loops, so that either may take any step; the products are the same.
//
// Recombination (Garner). From residues r0, r1, r2:
//     v0 = r0,
//     v1 = (r1 - v0) / p0 mod p1,
//     v2 = (r2 - v0 - v1 p0) / (p0 p1) mod p2,
// and c_k = v0 + p0 (v1 + p1 v2), below P and so the true coefficient, in
// three limbs (computed as v0 + p0 v1 + p0 p1 v2, and v2 as (r2 - v0) /
// (p0 p1) - v1 / p1, so that v1 and the first of those products do not wait
// for each other). The coefficients are added at bit k f into a window of
// four limbs that slides up the product: the limbs below coefficient k's
// first limb are final once coefficient k - 1 is in, and are stored then.
//
// Memory. One scratch block holds the residues modulo p1 and p2 and the
// roots of the longest piece; the residues modulo p0 are formed in the
// product itself (when D_K fits it) and moved to its top before the
// recombination. The second operand's pieces are loaded one at a time into
// the product while the residues go to the scratch block, and behind the
// piece being formed (in the room of the pieces still to come, or past D_K)
// while they go to the product; only when that room is short does the
// scratch block hold one more array of L_0. The recombination then reads residue k at limb
// productCount - C + k and has stored only limbs below floor(k f / LimbBits)
// when it reads it; floor(k f / LimbBits) - k grows with k and at k = C - 1
// is at most productCount - C, because (C - 1) f is at most the product's
// bit count, so no residue is overwritten before it is read.
namespace {

constexpr Limb limbFor(std::uint64_t wide, std::uint32_t narrow) noexcept {
    return LimbBits == 64 ? static_cast<Limb>(wide) : static_cast<Limb>(narrow);
}

struct TransformPrime {
    Limb value;
    Limb generator;  // of the multiplicative group
    int twoPower;    // value - 1 = odd * 2^twoPower
};

constexpr TransformPrime Primes[3] = {
    {limbFor(27ull * (1ull << 56) + 1, 5u * (1u << 25) + 1), limbFor(5, 3), LimbBits == 64 ? 56 : 25},
    {limbFor(69ull * (1ull << 55) + 1, 7u * (1u << 26) + 1), limbFor(5, 3), LimbBits == 64 ? 55 : 26},
    {limbFor(29ull * (1ull << 57) + 1, 119u * (1u << 23) + 1), limbFor(3, 3), LimbBits == 64 ? 57 : 23},
};
static_assert(Primes[0].value < Primes[1].value && Primes[1].value < Primes[2].value, "Garner's order");
static_assert(Primes[2].value < AllOnes / 4, "room for lazy residues below 4p");
// The vector butterflies' q p (kernel/transform_vectors.hpp).
static_assert(LimbBits == 32 || ((Primes[0].value & 0xffffffffu) == 1 && (Primes[1].value & 0xffffffffu) == 1 &&
                                  (Primes[2].value & 0xffffffffu) == 1),
              "64-bit primes 1 modulo 2^32");

// The longest transform G, as a power of two: G divides p - 1 for every
// prime.
constexpr int longestSpanBits() noexcept {
    int bits = Primes[0].twoPower;
    for (const TransformPrime& prime : Primes)
        if (prime.twoPower < bits) bits = prime.twoPower;
    return bits;
}

// Blocks of at most CacheBlock points run breadth first, longer blocks up
// to 2 denseHalf points recurse depth first; the dense root table covers
// every level up to denseHalf (DenseHalf for most lengths). The levels
// above run breadth first over
// blocks of up to WideBlock points, one root at a time for every block (see
// forwardLevelTop), and longer blocks recurse depth first again.
constexpr Word CacheBlock = Word{1} << 11;
constexpr Word DenseHalf = Word{1} << 13;
// From LongTransform points on the dense table reaches length / 8, so that
// only the three widest levels read the table of w_N^j, in order or nearly
// (at strides 1, 2 and 4); the tables then hold twice as many roots.
constexpr Word LongTransform = Word{1} << 21;

Word denseHalfFor(Word length) noexcept { return length >= LongTransform ? length / 8 : DenseHalf; }

// a < 4p brought below 2p (given as twicePrime), without a branch (the
// comparison is a coin toss on residues): a - 2p has its top bit set
// exactly when it wraps, as 2p < b / 2.
inline Limb reducedBelow(Limb a, Limb twicePrime) noexcept {
    const Limb reduced = a - twicePrime;
    return reduced + (twicePrime & (Limb{0} - (reduced >> (LimbBits - 1))));
}

class Modulus {
public:
    explicit Modulus(Limb prime) noexcept
        : prime_(prime), twicePrime_(2 * prime) {
        Limb inverse = prime;  // right to 3 bits for odd primes; each step doubles that
        for (int i = 0; i < 6; ++i) inverse *= 2 - prime * inverse;
        negativeInverse_ = 0 - inverse;
        radix_ = static_cast<Limb>(0 - prime) % prime;
        radixQuotient_ = static_cast<Limb>(0 - prime) / prime + 1;
        const int shift = leadingZeros(prime);
        Limb ignored;
        radixShoupQuotient_ = divideByReciprocal(radix_ << shift, 0, reciprocalOf(prime << shift), ignored);
        radixSquared_ = static_cast<Limb>(static_cast<DoubleLimb>(radix_) * radix_ % prime);
    }

    Limb prime() const noexcept { return prime_; }
    Limb negativeInverse() const noexcept { return negativeInverse_; }  // -1 / p mod b
    vectors::FactorConstants factorConstants() const noexcept {
        return {prime_, radix_, radixQuotient_, radixShoupQuotient_};
    }

    // t / b mod p for t < p b (Montgomery's reduction).
    Limb reduce(DoubleLimb t) const noexcept {
        const Limb clearing = static_cast<Limb>(t) * negativeInverse_;
        const Limb result = static_cast<Limb>((t + static_cast<DoubleLimb>(clearing) * prime_) >> LimbBits);
        return result >= prime_ ? result - prime_ : result;
    }
    // a b / b mod p, for a b < p b (one below p, the other below 4p, is enough).
    Limb multiply(Limb a, Limb b) const noexcept { return reduce(static_cast<DoubleLimb>(a) * b); }
    Limb add(Limb a, Limb b) const noexcept { return subtract(a + b, prime_); }
    // Without a branch: the comparison is a coin toss on residues.
    Limb subtract(Limb a, Limb b) const noexcept { return a - b + (prime_ & (Limb{0} - static_cast<Limb>(a < b))); }
    // A lazy residue (below 2p) brought below p.
    Limb normal(Limb a) const noexcept { return a >= prime_ ? a - prime_ : a; }
    // A value below 4p brought below 2p, or below p.
    Limb belowTwice(Limb a) const noexcept { return reducedBelow(a, twicePrime_); }
    Limb canonical(Limb a) const noexcept { return normal(belowTwice(a)); }
    Limb twicePrime() const noexcept { return twicePrime_; }

    // A factor w < p that many residues are multiplied by, with
    // floor(w b / p), its quotient: a w mod p then takes one high and two
    // low limb products (Shoup's multiplication). With b = p floor(b / p) +
    // r the quotient is w floor(b / p) + floor(w r / p), the second term a
    // Shoup product's quotient by r: its estimate is floor(w r / p) or one
    // below, which the rest w r - estimate p, below 2p, tells.
    using Factor = ShoupFactor;
    Factor factor(Limb w) const noexcept {
        Limb estimate;
        multiplyFull(w, radixShoupQuotient_, estimate);
        const Limb rest = w * radix_ - estimate * prime_;
        return {w, w * radixQuotient_ + estimate + static_cast<Limb>(rest >= prime_)};
    }
    // The factor of p - w for 0 < w < p, without a division: w b / p is no
    // integer, so floor((p - w) b / p) = b - 1 - floor(w b / p).
    Factor negated(const Factor& w) const noexcept { return negated(w, prime_); }
    static Factor negated(const Factor& w, Limb prime) noexcept { return {prime - w.value, ~w.quotient}; }
    // a w mod p, plus p or not, for any limb a: q = floor(a quotient / b) is
    // floor(a w / p) or one below it, so a w - q p lies below 2p and is
    // formed modulo b.
    Limb multiplyLazy(Limb a, const Factor& w) const noexcept { return lazyProduct(a, w, prime_); }
    static Limb lazyProduct(Limb a, const Factor& w, Limb prime) noexcept {
        Limb estimate;
        multiplyFull(a, w.quotient, estimate);
        return a * w.value - estimate * prime;
    }
    Limb multiply(Limb a, const Factor& w) const noexcept { return normal(multiplyLazy(a, w)); }

    // x b mod p, for x < p.
    Limb scaled(Limb x) const noexcept { return multiply(x, radixSquared_); }
    // base^exponent with base and result multiplied by b.
    Limb power(Limb scaledBase, std::uint64_t exponent) const noexcept {
        Limb result = scaled(1);
        for (; exponent != 0; exponent >>= 1) {
            if (exponent & 1) result = multiply(result, scaledBase);
            scaledBase = multiply(scaledBase, scaledBase);
        }
        return result;
    }
    // x^-1 b for x b given (p prime).
    Limb inverse(Limb scaledValue) const noexcept { return power(scaledValue, static_cast<std::uint64_t>(prime_) - 2); }
    // x for x b given.
    Limb unscaled(Limb scaledValue) const noexcept { return reduce(scaledValue); }

private:
    Limb prime_;
    Limb twicePrime_;
    Limb radix_;               // b mod p
    Limb radixQuotient_;       // floor(b / p)
    Limb radixShoupQuotient_;  // floor((b mod p) b / p)
    Limb negativeInverse_;
    Limb radixSquared_;
};

using Factor = Modulus::Factor;
static_assert(sizeof(Factor) == 2 * sizeof(Limb), "a factor is two limbs");

// Calls visit(r, start x^r) for r < count, in order, for start and x given
// times b (and passed times b): four chains of products by x^4, so that no
// product waits for the one before it.
template <typename Visit>
void forPowers(const Modulus& modulus, Limb scaledStart, Limb scaledBase, Word count, Visit visit) noexcept {
    constexpr int Chains = 4;
    Limb powers[Chains];
    powers[0] = scaledStart;
    for (int i = 1; i < Chains; ++i) powers[i] = modulus.multiply(powers[i - 1], scaledBase);
    const Limb step = modulus.power(scaledBase, Chains);
    Word r = 0;
    for (; r + Chains <= count; r += Chains)
        for (int i = 0; i < Chains; ++i) {
            visit(r + i, powers[i]);
            powers[i] = modulus.multiply(powers[i], step);
        }
    for (int i = 0; r < count; ++r, ++i) visit(r, powers[i]);
}

// The roots of unity of one prime for cyclic transforms of length up to
// `length`, in the tables described above; the dense levels also have their
// inverse roots.
struct Roots {
    Factor* dense;         // w_(2h)^j at [h + j], for h <= denseHalf
    Factor* denseInverse;  // w_(2h)^-j at [h + j]
    Factor* top;           // w_length^j at [j], j < length / 2, when length / 2 > denseHalf
    Word length;
    Word denseHalf;        // denseHalfFor(length)
};

Word denseFactors(Word length) noexcept {
    return length < 2 * denseHalfFor(length) ? length : 2 * denseHalfFor(length);
}
Word topFactors(Word length) noexcept { return length / 2 > denseHalfFor(length) ? length / 2 : 0; }
Word rootFactors(Word length) noexcept { return 2 * denseFactors(length) + topFactors(length); }

// w_(order) scaled by b, for order dividing p - 1.
Limb scaledRootOfOrder(const Modulus& modulus, const TransformPrime& prime, Word order) noexcept {
    return modulus.power(modulus.scaled(prime.generator),
                         (static_cast<std::uint64_t>(prime.value) - 1) / static_cast<std::uint64_t>(order));
}

void fillRoots(Roots& roots, const Modulus& modulus, const TransformPrime& prime) noexcept {
    const Word length = roots.length;
    if (length < 2) return;
    const Limb principal = scaledRootOfOrder(modulus, prime, length);
    Word half = length / 2;
    Factor* level = roots.top != nullptr ? roots.top : roots.dense + half;
    constexpr Word Chains = vectors::PowerChains;
    if (transformVectorsEnabled() && half >= Chains) {  // half is a multiple of the chains
        Limb first[Chains];
        Limb power = modulus.scaled(1);
        for (Limb& root : first) {
            root = modulus.unscaled(power);
            power = modulus.multiply(power, principal);
        }
        const Factor step = modulus.factor(modulus.unscaled(modulus.power(principal, Chains)));
        vectors::factorPowersRow(level, half, first, step, modulus.factorConstants());
    } else {
        forPowers(modulus, modulus.scaled(1), principal, half,
                  [&](Word j, Limb root) { level[j] = modulus.factor(modulus.unscaled(root)); });
    }
    // The dense levels from the widest one it holds down, every other root.
    if (roots.top != nullptr) {
        const Word stride = half / roots.denseHalf;
        half = roots.denseHalf;
        for (Word j = 0; j < half; ++j) roots.dense[half + j] = level[j * stride];
    }
    for (Word h = half / 2; h >= 1; h /= 2)
        for (Word j = 0; j < h; ++j) roots.dense[h + j] = roots.dense[2 * h + 2 * j];
    // w_(2h)^-j = -w_(2h)^(h - j) for 0 < j < h.
    for (Word h = 1; h <= half; h *= 2) {
        roots.denseInverse[h] = roots.dense[h];
        for (Word j = 1; j < h; ++j)
            roots.denseInverse[h + j] = modulus.negated(roots.dense[2 * h - j]);
    }
}

// The forward butterflies keep residues below 2p: a sum or difference
// (plus 2p) is below 4p and is brought back below 2p by one comparison, or
// by the lazy product with a root. They hold the prime by value and are passed so,
// so that the loops keep it in registers (stores into the residues cannot
// change it).
//
// The rows of butterflies (a level's butterflies of one block, or a chunk
// of them) take the vector butterflies (kernel/transform_vectors.hpp) when
// the processor has them and the row is a multiple of four long, the
// scalar loops below otherwise; both leave residues in the same ranges.
struct Butterflies {
    Limb prime;
    Limb twice;
    bool vectors;

    explicit Butterflies(const Modulus& m) noexcept
        : prime(m.prime()), twice(m.twicePrime()), vectors(transformVectorsEnabled()) {}
    Limb belowTwice(Limb a) const noexcept { return reducedBelow(a, twice); }
    Limb product(Limb a, const Factor& w) const noexcept { return Modulus::lazyProduct(a, w, prime); }
    Limb sum(Limb u, Limb v) const noexcept { return belowTwice(u + v); }
    Limb difference(Limb u, Limb v) const noexcept { return belowTwice(u - v + twice); }
    Limb scaledDifference(Limb u, Limb v, const Factor& w) const noexcept { return product(u - v + twice, w); }
    // -1 as a factor: floor((p - 1) b / p) = b - 1 - floor(b / p).
    Factor minusOne() const noexcept { return {prime - 1, ~(static_cast<Limb>(0 - prime) / prime + 1)}; }
    bool vectorRow(Word count) const noexcept { return vectors && count % 4 == 0; }

    // (u, v) -> (u + v, (u - v) w).
    void forward(Limb& low, Limb& high, const Factor& w) const noexcept {
        const Limb u = low;
        const Limb v = high;
        low = sum(u, v);
        high = scaledDifference(u, v, w);
    }
    // Two forward levels on x0..x3 (halves 2q and q): outerLow and
    // outerHigh are w_(4q)^j and w_(4q)^(j + q), inner is w_(2q)^j.
    void forwardPair(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const Factor& outerLow, const Factor& outerHigh,
                     const Factor& inner) const noexcept {
        const Limb y0 = sum(*x0, *x2);
        const Limb y2 = scaledDifference(*x0, *x2, outerLow);
        const Limb y1 = sum(*x1, *x3);
        const Limb y3 = scaledDifference(*x1, *x3, outerHigh);
        *x0 = sum(y0, y1);
        *x1 = scaledDifference(y0, y1, inner);
        *x2 = sum(y2, y3);
        *x3 = scaledDifference(y2, y3, inner);
    }
    // (u, v) -> (u + v w, u - v w), and with -w for the negated form. These
    // take and leave residues below 4p (Harvey's lazy butterfly): u is
    // brought below 2p and v w is below 2p, so u + v w and u - v w + 2p are
    // below 4p without a reduction.
    void inverse(Limb& low, Limb& high, const Factor& w) const noexcept {
        const Limb u = belowTwice(low);
        const Limb t = product(high, w);
        low = u + t;
        high = u - t + twice;
    }
    // The inverse butterfly with w = 1.
    void inverseByOne(Limb& low, Limb& high) const noexcept {
        const Limb u = belowTwice(low);
        const Limb t = belowTwice(high);
        low = u + t;
        high = u - t + twice;
    }
    // Two inverse levels on x0..x3 (halves q and 2q), with the inverse
    // roots: inner w_(2q)^-j, outerLow and outerHigh w_(4q)^-j and
    // w_(4q)^-(j + q).
    void inversePair(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const Factor& inner, const Factor& outerLow,
                     const Factor& outerHigh) const noexcept {
        Limb y0 = *x0, y1 = *x1, y2 = *x2, y3 = *x3;
        inverse(y0, y1, inner);
        inverse(y2, y3, inner);
        inverse(y0, y2, outerLow);
        inverse(y1, y3, outerHigh);
        *x0 = y0;
        *x1 = y1;
        *x2 = y2;
        *x3 = y3;
    }
    void inverseNegated(Limb& low, Limb& high, const Factor& negatedW) const noexcept {
        const Limb u = belowTwice(low);
        const Limb t = product(high, negatedW);
        low = u - t + twice;
        high = u + t;
    }

    // The rows: the butterflies above at j < count of rows low, high (or
    // x0..x3), root j of each at roots[j] (outerLow[j], ...).
    void forwardRow(Limb* low, Limb* high, const Factor* roots, Word count) const noexcept {
        if (vectorRow(count)) return vectors::forwardRow(low, high, roots, count, prime);
        for (Word j = 0; j < count; ++j) forward(low[j], high[j], roots[j]);
    }
    void inverseRow(Limb* low, Limb* high, const Factor* roots, Word count) const noexcept {
        if (vectorRow(count)) return vectors::inverseRow(low, high, roots, count, prime);
        for (Word j = 0; j < count; ++j) inverse(low[j], high[j], roots[j]);
    }
    void inverseNegatedRow(Limb* low, Limb* high, const Factor* negatedRoots, Word count) const noexcept {
        if (vectorRow(count)) return vectors::inverseNegatedRow(low, high, negatedRoots, count, prime);
        for (Word j = 0; j < count; ++j) inverseNegated(low[j], high[j], negatedRoots[j]);
    }
    void forwardPairRow(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const Factor* outerLow, const Factor* outerHigh,
                        const Factor* inner, Word count) const noexcept {
        if (vectorRow(count)) return vectors::forwardPairRow(x0, x1, x2, x3, outerLow, outerHigh, inner, count, prime);
        for (Word j = 0; j < count; ++j)
            forwardPair(x0 + j, x1 + j, x2 + j, x3 + j, outerLow[j], outerHigh[j], inner[j]);
    }
    void inversePairRow(Limb* x0, Limb* x1, Limb* x2, Limb* x3, const Factor* inner, const Factor* outerLow,
                        const Factor* outerHigh, Word count) const noexcept {
        if (vectorRow(count)) return vectors::inversePairRow(x0, x1, x2, x3, inner, outerLow, outerHigh, count, prime);
        for (Word j = 0; j < count; ++j)
            inversePair(x0 + j, x1 + j, x2 + j, x3 + j, inner[j], outerLow[j], outerHigh[j]);
    }
};

// Calls row(low, high) on the rows (first, first + half) of every block of
// 2 half points in data[0 .. span), from offset `first` of each block.
template <typename Row>
inline void overBlocks(Limb* data, Word span, Word half, Word first, Row row) noexcept {
    for (Word start = first; start < span; start += 2 * half) row(data + start, data + start + half);
}

// Calls pair(x0, x1, x2, x3) on the rows at offsets `first`, first +
// quarter, ... of every block of 4 quarter points in data[0 .. span).
template <typename Pair>
inline void overQuarters(Limb* data, Word span, Word quarter, Word first, Pair pair) noexcept {
    for (Word start = first; start < span; start += 4 * quarter) {
        Limb* x = data + start;
        pair(x, x + quarter, x + 2 * quarter, x + 3 * quarter);
    }
}

// One level of the forward transform: butterflies of half `half` over
// data[0 .. span), with w_(2h)^j at level[j].
void forwardLevel(Limb* data, Word span, Word half, const Factor* level, Butterflies b) noexcept {
    overBlocks(data, span, half, 0, [&](Limb* low, Limb* high) { b.forwardRow(low, high, level, half); });
}

// Two levels at once (halves 2q and q) over blocks of 4q points.
void forwardLevelPair(Limb* data, Word span, Word quarter, const Roots& roots, Butterflies b) noexcept {
    const Factor* outer = roots.dense + 2 * quarter;  // w_(4q)^j
    const Factor* inner = roots.dense + quarter;      // w_(2q)^j
    overQuarters(data, span, quarter, 0, [&](Limb* x0, Limb* x1, Limb* x2, Limb* x3) {
        b.forwardPairRow(x0, x1, x2, x3, outer, outer + quarter, inner, quarter);
    });
}

// One level of the inverse transform, w_(2h)^-j at inverseLevel[j].
void inverseLevelDense(Limb* data, Word span, Word half, const Factor* inverseLevel, Butterflies b) noexcept {
    overBlocks(data, span, half, 0, [&](Limb* low, Limb* high) { b.inverseRow(low, high, inverseLevel, half); });
}

// The levels above the dense ones take their roots from the table of
// w_N^j (w_(2h)^j at stride N / (2h)). The roots are copied a chunk at a
// time and each chunk serves the butterflies of every block before the
// next, so the table is read once per level in order, and every block in
// runs of a chunk.
constexpr Word RootChunk = 16;

void forwardLevelTop(Limb* data, Word span, Word half, const Roots& roots, Butterflies b) noexcept {
    const Word stride = roots.length / 2 / half;
    Factor chunk[RootChunk];
    for (Word first = 0; first < half; first += RootChunk) {
        for (Word j = 0; j < RootChunk; ++j) chunk[j] = roots.top[(first + j) * stride];
        overBlocks(data, span, half, first,
                   [&](Limb* low, Limb* high) { b.forwardRow(low, high, chunk, RootChunk); });
    }
}

// w_(2h)^-j is -w_(2h)^(h - j): the chunk holds the roots w_(2h)^(h - j)
// (and -1 for j = 0), and the butterfly takes them negated.
void inverseLevelTop(Limb* data, Word span, Word half, const Roots& roots, Butterflies b) noexcept {
    const Word stride = roots.length / 2 / half;
    const Factor minusOne = b.minusOne();
    Factor chunk[RootChunk];
    for (Word first = 0; first < half; first += RootChunk) {
        for (Word j = 0; j < RootChunk; ++j)
            chunk[j] = first + j == 0 ? minusOne : roots.top[(half - first - j) * stride];
        overBlocks(data, span, half, first,
                   [&](Limb* low, Limb* high) { b.inverseNegatedRow(low, high, chunk, RootChunk); });
    }
}

// Two levels above the dense ones at once (halves 2q and q, the inverse: q
// and 2q) over blocks of 4q points, so that the data makes one pass through
// memory for both; the roots in chunks as above (q is at least RootChunk).
// w_(4q)^j is top[j s] for s = N / (4q), w_(2q)^j is top[2 j s]; the
// inverse roots are their negations at h - j, and 1 for j = 0. fetch(j,
// outerLow, outerHigh, inner) gives the roots of the butterflies at j,
// pairs(x0, x1, x2, x3, outerLow, outerHigh, inner) does the rows of a chunk.
template <typename Fetch, typename Pairs>
void levelTopPair(Limb* data, Word span, Word quarter, Fetch fetch, Pairs pairs) noexcept {
    Factor outerLow[RootChunk], outerHigh[RootChunk], inner[RootChunk];
    for (Word first = 0; first < quarter; first += RootChunk) {
        for (Word j = 0; j < RootChunk; ++j) fetch(first + j, outerLow[j], outerHigh[j], inner[j]);
        overQuarters(data, span, quarter, first, [&](Limb* x0, Limb* x1, Limb* x2, Limb* x3) {
            pairs(x0, x1, x2, x3, outerLow, outerHigh, inner);
        });
    }
}

void forwardLevelTopPair(Limb* data, Word span, Word quarter, const Roots& roots, Butterflies b) noexcept {
    const Word stride = roots.length / 4 / quarter;
    const Factor* top = roots.top;
    levelTopPair(
        data, span, quarter,
        [top, stride, quarter](Word j, Factor& outerLow, Factor& outerHigh, Factor& inner) {
            outerLow = top[j * stride];
            outerHigh = top[(j + quarter) * stride];
            inner = top[j * 2 * stride];
        },
        [b](Limb* x0, Limb* x1, Limb* x2, Limb* x3, const Factor* outerLow, const Factor* outerHigh,
            const Factor* inner) { b.forwardPairRow(x0, x1, x2, x3, outerLow, outerHigh, inner, RootChunk); });
}

void inverseLevelTopPair(Limb* data, Word span, Word quarter, const Roots& roots, Butterflies b) noexcept {
    const Word stride = roots.length / 4 / quarter;
    const Factor* top = roots.top;
    const Factor one = Modulus::negated(b.minusOne(), b.prime);
    const Limb prime = b.prime;
    auto inverseRoot = [top, one, prime](Word exponent, Word half, Word step) {  // w_(2 half)^-exponent
        return exponent == 0 ? one : Modulus::negated(top[(half - exponent) * step], prime);
    };
    levelTopPair(
        data, span, quarter,
        [inverseRoot, stride, quarter](Word j, Factor& outerLow, Factor& outerHigh, Factor& inner) {
            inner = inverseRoot(j, quarter, 2 * stride);
            outerLow = inverseRoot(j, 2 * quarter, stride);
            outerHigh = inverseRoot(j + quarter, 2 * quarter, stride);
        },
        [b](Limb* x0, Limb* x1, Limb* x2, Limb* x3, const Factor* outerLow, const Factor* outerHigh,
            const Factor* inner) { b.inversePairRow(x0, x1, x2, x3, inner, outerLow, outerHigh, RootChunk); });
}

// Two inverse levels at once (halves q and 2q) over blocks of 4q points.
void inverseLevelPair(Limb* data, Word span, Word quarter, const Roots& roots, Butterflies b) noexcept {
    const Factor* inner = roots.denseInverse + quarter;      // w_(2q)^-j
    const Factor* outer = roots.denseInverse + 2 * quarter;  // w_(4q)^-j
    overQuarters(data, span, quarter, 0, [&](Limb* x0, Limb* x1, Limb* x2, Limb* x3) {
        b.inversePairRow(x0, x1, x2, x3, inner, outer, outer + quarter, quarter);
    });
}

// The levels of halves 2 and 1 (the inverse: 1 and 2) over blocks of four
// points, whose roots are 1 but for w_4^(+-1): one butterfly in four
// multiplies.
void forwardLastPair(Limb* data, Word span, const Factor& fourthRoot, Butterflies b) noexcept {
    if (b.vectors && span % 8 == 0) return vectors::forwardLastPairs(data, span, fourthRoot, b.prime);
    for (Word start = 0; start < span; start += 4) {
        Limb* x = data + start;
        const Limb y0 = b.sum(x[0], x[2]), y2 = b.difference(x[0], x[2]);
        const Limb y1 = b.sum(x[1], x[3]), y3 = b.scaledDifference(x[1], x[3], fourthRoot);
        x[0] = b.sum(y0, y1);
        x[1] = b.difference(y0, y1);
        x[2] = b.sum(y2, y3);
        x[3] = b.difference(y2, y3);
    }
}

void inverseFirstPair(Limb* data, Word span, const Factor& inverseFourthRoot, Butterflies b) noexcept {
    if (b.vectors && span % 8 == 0) return vectors::inverseFirstPairs(data, span, inverseFourthRoot, b.prime);
    for (Word start = 0; start < span; start += 4) {
        Limb* x = data + start;
        Limb x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
        b.inverseByOne(x0, x1);
        b.inverseByOne(x2, x3);
        b.inverseByOne(x0, x2);
        b.inverse(x1, x3, inverseFourthRoot);
        x[0] = x0;
        x[1] = x1;
        x[2] = x2;
        x[3] = x3;
    }
}

int log2Of(Word powerOfTwo) noexcept {
    int bits = 0;
    while ((Word{1} << bits) < powerOfTwo) ++bits;
    return bits;
}

// A block of at most CacheBlock points, breadth first: the odd level (if
// any) on its own, then pairs of levels.
void forwardBlock(Limb* data, Word length, const Roots& roots, Butterflies b) noexcept {
    Word half = length / 2;
    if (log2Of(length) % 2 == 1) {
        forwardLevel(data, length, half, roots.dense + half, b);
        half /= 2;
    }
    for (; half >= 8; half /= 4) forwardLevelPair(data, length, half / 2, roots, b);
    if (half == 2) forwardLastPair(data, length, roots.dense[3], b);
}

void inverseBlock(Limb* data, Word length, const Roots& roots, Butterflies b) noexcept {
    Word quarter = 1;
    if (length >= 4) {
        inverseFirstPair(data, length, roots.denseInverse[3], b);
        quarter = 4;
    }
    for (; 4 * quarter <= length; quarter *= 4) inverseLevelPair(data, length, quarter, roots, b);
    if (2 * quarter == length) inverseLevelDense(data, length, quarter, roots.denseInverse + quarter, b);
}

// Up to 2 denseHalf points, above CacheBlock depth first: two levels, then
// each quarter (from 4 CacheBlock points; one level and each half below;
// the inverse: the parts, then the levels).
void forwardDense(Limb* data, Word length, const Roots& roots, Butterflies b) noexcept {
    if (length <= CacheBlock) return forwardBlock(data, length, roots, b);
    const Word parts = length >= 4 * CacheBlock ? 4 : 2;
    if (parts == 4) forwardLevelPair(data, length, length / 4, roots, b);
    else forwardLevel(data, length, length / 2, roots.dense + length / 2, b);
    for (Word start = 0; start < length; start += length / parts) forwardDense(data + start, length / parts, roots, b);
}

void inverseDense(Limb* data, Word length, const Roots& roots, Butterflies b) noexcept {
    if (length <= CacheBlock) return inverseBlock(data, length, roots, b);
    const Word parts = length >= 4 * CacheBlock ? 4 : 2;
    for (Word start = 0; start < length; start += length / parts) inverseDense(data + start, length / parts, roots, b);
    if (parts == 4) inverseLevelPair(data, length, length / 4, roots, b);
    else inverseLevelDense(data, length, length / 2, roots.denseInverse + length / 2, b);
}

// Above WideBlock points depth first: two levels over the whole block, then
// each quarter (one level and each half when only one lies above the dense
// levels; the inverse: the parts, then the levels), so that every pass
// reads its points and roots in order and the blocks below stay in cache.
// Up to WideBlock: the levels above the dense ones over the whole block,
// two at a time, then each block of 2 denseHalf points (the inverse: the
// blocks, then the levels above).
constexpr Word WideBlock = Word{1} << 16;

void forwardTransform(Limb* data, Word length, const Roots& roots, Butterflies b) noexcept {
    const Word denseHalf = roots.denseHalf;
    if (length <= 2 * denseHalf) return forwardDense(data, length, roots, b);
    if (length > WideBlock) {
        const Word parts = length / 4 > denseHalf ? 4 : 2;
        if (parts == 4) forwardLevelTopPair(data, length, length / 4, roots, b);
        else forwardLevelTop(data, length, length / 2, roots, b);
        for (Word start = 0; start < length; start += length / parts) forwardTransform(data + start, length / parts, roots, b);
        return;
    }
    Word half = length / 2;
    for (; half / 2 > denseHalf; half /= 4) forwardLevelTopPair(data, length, half / 2, roots, b);
    if (half > denseHalf) forwardLevelTop(data, length, half, roots, b);
    for (Word start = 0; start < length; start += 2 * denseHalf) forwardDense(data + start, 2 * denseHalf, roots, b);
}

void inverseTransform(Limb* data, Word length, const Roots& roots, Butterflies b) noexcept {
    const Word denseHalf = roots.denseHalf;
    if (length <= 2 * denseHalf) return inverseDense(data, length, roots, b);
    if (length > WideBlock) {
        const Word parts = length / 4 > denseHalf ? 4 : 2;
        for (Word start = 0; start < length; start += length / parts) inverseTransform(data + start, length / parts, roots, b);
        if (parts == 4) inverseLevelTopPair(data, length, length / 4, roots, b);
        else inverseLevelTop(data, length, length / 2, roots, b);
        return;
    }
    for (Word start = 0; start < length; start += 2 * denseHalf) inverseDense(data + start, 2 * denseHalf, roots, b);
    Word half = 2 * denseHalf;
    for (; 4 * half <= length; half *= 4) inverseLevelTopPair(data, length, half, roots, b);
    if (half < length) inverseLevelTop(data, length, half, roots, b);
}

// How the operands are cut into fields of fieldBits bits, and the lengths
// of the pieces (powers of two, none longer than the one before).
constexpr int MostPieces = 5;

struct Packing {
    int fieldBits;
    Word firstFields;
    Word secondFields;
    int pieceCount;
    Word pieceLengths[MostPieces];
    Word directCount;  // the top coefficients past the pieces, found directly (see choosePieces)

    Word coefficients() const noexcept { return firstFields + secondFields - 1; }
    // D_k, where piece k's points start.
    Word pieceStart(int piece) const noexcept {
        Word start = 0;
        for (int k = 0; k < piece; ++k) start += pieceLengths[k];
        return start;
    }
    Word points() const noexcept { return pieceStart(pieceCount); }
    // The residues of each prime: the pieces' points and the direct coefficients.
    Word residueCount() const noexcept { return points() + directCount; }
    Word longestPiece() const noexcept { return pieceLengths[0]; }
};

Word powerOfTwoAtLeast(Word count) noexcept {
    Word power = 1;
    while (power < count) power *= 2;
    return power;
}

Word powerOfTwoAtMost(Word count) noexcept {
    Word power = 1;
    while (2 * power <= count) power *= 2;
    return power;
}

// The pieces for C coefficients: the longest power of two N up to C, then
// the longest up to what is left, and so on, until what is left is at most
// N / 8 or one piece remains, which takes the power of two at or above it
// (padding below N / 8 for most lengths, against up to a third for two
// pieces). From FirstSplitLength on the first piece is cut into two of half
// its length, siblings in the transform's order: that halves the longest
// transform, the roots and the second operand's scratch (see Memory), at
// the cost of one more piece.
//
// A last rest r of at most the last piece's length whose r^2 is at most 4C
// (measured: such a rest costs well below a piece) is no piece: those top
// coefficients of c are found directly (directCoefficients), about r^2 / 2
// products of fields once for all primes, against a piece's load of every
// field of both operands and its join over D_K points for each. The pieces
// then end at D = C - r, and c = C_K + M_K Q with Q of degree below r: the
// terms of M_K below x^D lie at most at D - L_(K-1) (the last piece's
// length), so no product of them with Q reaches D, and Q's coefficients are
// c's from D on (see addDirectPart).
constexpr Word FirstSplitLength = Word{1} << 20;

bool directPays(Word rest, Word coefficients) noexcept {
    return static_cast<std::uint64_t>(rest) * static_cast<std::uint64_t>(rest) <=
           4 * static_cast<std::uint64_t>(coefficients);
}

void choosePieces(Packing& packing) noexcept {
    Word remaining = packing.coefficients();
    const Word longest = powerOfTwoAtMost(remaining);
    auto add = [&](Word length) { packing.pieceLengths[packing.pieceCount++] = length; };
    if (longest >= FirstSplitLength && longest < remaining) {
        add(longest / 2);
        add(longest / 2);
    } else {
        add(longest);
    }
    remaining -= longest;
    while (remaining > 0) {
        if (remaining <= longest / 8 || packing.pieceCount == MostPieces - 1) {
            if (remaining <= packing.pieceLengths[packing.pieceCount - 1] &&
                remaining <= packing.firstFields && remaining <= packing.secondFields &&
                directPays(remaining, packing.coefficients()))
                packing.directCount = remaining;
            else
                add(powerOfTwoAtLeast(remaining));
            break;
        }
        const Word length = powerOfTwoAtMost(remaining);
        add(length);
        remaining -= length;
    }
    // Two last pieces of one length are siblings: one piece of twice the
    // length has the same points, and one load and one join fewer. Not
    // when the first piece is cut for memory: the longer last piece could
    // lack the room behind it for the second operand's piece (see Memory).
    if (packing.pieceLengths[0] < longest) return;
    auto joinable = [&](int count) {
        const Word last = packing.pieceLengths[count - 1];
        return count >= 3 && last == packing.pieceLengths[count - 2] && packing.pieceLengths[count - 3] >= 2 * last;
    };
    while (joinable(packing.pieceCount)) {
        --packing.pieceCount;
        packing.pieceLengths[packing.pieceCount - 1] *= 2;
    }
}

double log2OfPrimeProduct() noexcept {
    double bits = 0;
    for (const TransformPrime& prime : Primes) bits += std::log2(static_cast<double>(prime.value));
    return bits;
}

Word fieldsOf(Word count, int fieldBits) noexcept {
    return static_cast<Word>((static_cast<std::uint64_t>(count) * LimbBits + static_cast<std::uint64_t>(fieldBits) - 1) /
                             static_cast<std::uint64_t>(fieldBits));
}

// The widest fields with m 2^(2f) <= P (with a margin far above the
// rounding of the logarithms), m the shorter operand's field count; then
// the shortest N + M that holds the coefficients (with the direct top
// coefficients after them, see choosePieces). A field count of 0 marks
// operands too long for the primes.
Packing packingFor(Word firstCount, Word secondCount) noexcept {
    static const double primeBits = log2OfPrimeProduct() - 1e-6;
    const Word shorter = firstCount < secondCount ? firstCount : secondCount;
    Packing packing{LimbBits, 0, 0, 0, {}, 0};
    for (int bits = LimbBits; bits <= 2 * LimbBits - 8; ++bits) {  // two limbs, high part below p
        const Word fields = fieldsOf(shorter, bits);
        if (std::log2(static_cast<double>(fields)) + 2.0 * bits > primeBits) break;
        packing.fieldBits = bits;
        packing.firstFields = fieldsOf(firstCount, bits);
        packing.secondFields = fieldsOf(secondCount, bits);
    }
    if (packing.firstFields == 0) return packing;
    choosePieces(packing);
    if (powerOfTwoAtLeast(packing.points()) > (Word{1} << longestSpanBits()))
        packing.firstFields = packing.secondFields = 0;
    return packing;
}

// The limb of the operand at `index`, zero beyond its end.
Limb limbAt(const Limb* operand, Word count, Word index) noexcept { return index < count ? operand[index] : 0; }

// The fields of an operand in order from field `first`, each divided by b
// mod p (or as they are, in two limbs). A field of more than one limb keeps
// its high part below 2^(fieldBits - LimbBits), below p, as reduce() needs.
// Three limbs hold every field at every offset; only the last fields read
// past the operand's end, as zeros.
class FieldReader {
public:
    FieldReader(const Limb* operand, Word count, int fieldBits, Word first = 0) noexcept
        : operand_(operand), count_(count), fieldBits_(fieldBits),
          highMask_(fieldBits > LimbBits ? (Limb{1} << (fieldBits - LimbBits)) - 1 : 0),
          bit_(first * fieldBits) {}

    Limb next(const Modulus& modulus) noexcept {
        Limb high;
        const Limb low = next(high);
        return modulus.reduce((static_cast<DoubleLimb>(high) << LimbBits) | low);
    }
    // The field's low limb, its high part in `high`.
    Limb next(Limb& fieldHigh) noexcept {
        const Word index = bit_ / LimbBits;
        const int offset = static_cast<int>(bit_ % LimbBits);
        bit_ += fieldBits_;
        Limb low, high, top;
        if (index + 2 < count_) {
            low = operand_[index];
            high = operand_[index + 1];
            top = operand_[index + 2];
        } else {
            low = limbAt(operand_, count_, index);
            high = limbAt(operand_, count_, index + 1);
            top = limbAt(operand_, count_, index + 2);
        }
        // (x << 1) << back is x << (LimbBits - offset), and 0 for offset 0.
        const int back = LimbBits - 1 - offset;
        fieldHigh = ((high >> offset) | ((top << 1) << back)) & highMask_;
        return (low >> offset) | ((high << 1) << back);
    }

private:
    const Limb* operand_;
    Word count_;
    int fieldBits_;
    Limb highMask_;
    Word bit_;
};

// The constants of one piece for one prime, each times b: theta_k, its
// inverse and z_k = theta_k^(L_k).
struct PieceTwist {
    Limb twist;
    Limb inverseTwist;
    Limb wrap;
};

// Piece k's twist: w_G^e with e the bit reversal of D_k over log2(G) bits.
PieceTwist pieceTwist(const Modulus& modulus, const TransformPrime& prime, const Packing& packing, int piece) noexcept {
    const Word span = powerOfTwoAtLeast(packing.points());
    const Word start = packing.pieceStart(piece);
    std::uint64_t exponent = 0;
    for (Word bit = 1, reversed = span / 2; bit < span; bit *= 2, reversed /= 2)
        if ((start & bit) != 0) exponent += reversed;
    const Limb twist = modulus.power(scaledRootOfOrder(modulus, prime, span), exponent);
    return {twist, modulus.inverse(twist), modulus.power(twist, packing.pieceLengths[piece])};
}

// Calls vector(done) for the first done = count - count % 4 elements of a
// row when `vectors` (the vector routines take multiples of four), then
// scalar(i) for each element from there on.
template <typename Vector, typename Scalar>
inline void overRow(bool vectors, Word count, Vector vector, Scalar scalar) noexcept {
    Word i = 0;
    if (vectors) {
        i = count - count % 4;
        vector(i);
    }
    for (; i < count; ++i) scalar(i);
}

// data[r] := data[r] start ratio^r for r < count (start and ratio given
// times b), from values below 4p, each below 2p: chains of powers in the
// vector lanes where the transforms take them (vectors::powersRow), then
// the scalar chains from where they stopped.
void multiplyByPowers(Limb* data, Word count, Limb start, Limb ratio, const Modulus& modulus, bool vectors) noexcept {
    Word done = 0;
    constexpr Word Chains = vectors::PowerChains;
    if (vectors && count >= Chains) {
        done = count - count % Chains;
        Limb first[Chains] = {start};
        for (Word i = 1; i < Chains; ++i) first[i] = modulus.multiply(first[i - 1], ratio);
        const Factor step = modulus.factor(modulus.unscaled(modulus.power(ratio, Chains)));
        vectors::powersRow(data, done, first, step, modulus.prime(), modulus.negativeInverse());
        if (done == count) return;
        start = modulus.multiply(start, modulus.power(ratio, static_cast<std::uint64_t>(done)));
    }
    forPowers(modulus, start, ratio, count - done,
              [&](Word r, Limb power) { data[done + r] = modulus.multiply(data[done + r], power); });
}

// data[0 .. L) := the fields (each divided by b mod p and below p, in
// order from next()) folded modulo x^L - z and twisted, data[r] = sum of
// a_i theta^i over i = r mod L, each below 2p (below p if unfolded): the
// fields of each run of L times z^t (lazily), then the twist. The first
// piece (theta = 1) only folds.
//
// addRun(data, run, factor) adds the next `run` values times the factor
// (below 2p each, as the lazy products leave them): one loop over next()
// for fields read from an operand, a vector row for values in an array.
template <typename Next, typename AddRun>
void foldPiece(Limb* data, Word length, Word fields, Next next, AddRun addRun, const Modulus& modulus,
               const PieceTwist& twist, bool plain) noexcept {
    const Word direct = fields < length ? fields : length;
    for (Word i = 0; i < direct; ++i) data[i] = next();
    std::memset(data + direct, 0, static_cast<std::size_t>(length - direct) * sizeof(Limb));
    Limb wrap = modulus.scaled(1);  // z^t b
    for (Word start = length; start < fields; start += length) {
        const Word run = fields - start < length ? fields - start : length;
        if (plain) {
            for (Word r = 0; r < run; ++r) data[r] = modulus.belowTwice(data[r] + next());
            continue;
        }
        wrap = modulus.multiply(wrap, twist.wrap);
        addRun(data, run, modulus.factor(modulus.unscaled(wrap)));
    }
    if (plain) return;
    multiplyByPowers(data, direct, modulus.scaled(1), twist.twist, modulus, transformVectorsEnabled());  // theta^r b
}

// One operand's piece k of one prime at data, its fields read from the
// operand, or (from the second piece on, when `fields` holds the first
// piece's values unfolded) from those.
struct OperandPieces {
    const Limb* operand;
    Word count;
    Word fields;
    const Limb* firstPiece;  // nullptr: read every piece from the operand

    void load(Limb* data, const Packing& packing, int piece, const Modulus& modulus,
              const PieceTwist& twist) const noexcept {
        const Word length = packing.pieceLengths[piece];
        if (piece > 0 && firstPiece != nullptr) {
            const Limb* value = firstPiece;
            const bool vectors = transformVectorsEnabled();
            foldPiece(
                data, length, fields, [&] { return *value++; },
                [&](Limb* target, Word run, const Factor& factor) {
                    overRow(
                        vectors, run,
                        [&](Word done) { vectors::accumulateProductRow(target, value, done, factor, modulus.prime()); },
                        [&](Word r) { target[r] = modulus.belowTwice(target[r] + modulus.multiplyLazy(value[r], factor)); });
                    value += run;
                },
                modulus, twist, false);
            return;
        }
        FieldReader reader(operand, count, packing.fieldBits);
        foldPiece(
            data, length, fields, [&] { return reader.next(modulus); },
            [&](Limb* target, Word run, const Factor& factor) {
                for (Word r = 0; r < run; ++r)
                    target[r] = modulus.belowTwice(target[r] + modulus.multiplyLazy(reader.next(modulus), factor));
            },
            modulus, twist, piece == 0);
    }
};

// b^3 / length as a Shoup factor: the pointwise step's constant.
Factor pointwiseScale(const Modulus& modulus, Word length) noexcept {
    const Limb radixCubed = modulus.power(modulus.scaled(modulus.scaled(1)), 3);  // b^3, scaled
    return modulus.factor(
        modulus.unscaled(modulus.multiply(radixCubed, modulus.inverse(modulus.scaled(static_cast<Limb>(length))))));
}

// The convolution of data and other (both transformed) of `length` points,
// left in data in natural order and below 4p.
void convolve(Limb* data, const Limb* other, Word length, const Roots& roots, const Modulus& modulus) noexcept {
    const Factor scale = pointwiseScale(modulus, length);
    const Butterflies butterflies(modulus);
    overRow(
        butterflies.vectors, length,
        [&](Word count) { vectors::pointwiseRow(data, other, count, modulus.prime(), modulus.negativeInverse(), scale); },
        [&](Word i) { data[i] = modulus.multiplyLazy(modulus.multiply(data[i], other[i]), scale); });
    inverseTransform(data, length, roots, butterflies);
}

// data[i] < 4p := data[i] mod p for i < count.
void canonicalRow(Limb* data, Word count, const Modulus& modulus, bool vectors) noexcept {
    overRow(
        vectors, count, [&](Word done) { vectors::canonicalRow(data, done, modulus.prime()); },
        [&](Word i) { data[i] = modulus.canonical(data[i]); });
}

// The terms of M_k, the product of x^(L_j) - z_j over j < k: exponents and
// coefficients (times b).
struct ModulusProduct {
    struct Term {
        Word exponent;
        Limb coefficient;
    };
    Term terms[1 << (MostPieces - 1)];
    int termCount = 1;

    explicit ModulusProduct(const Modulus& modulus) noexcept : terms{{0, modulus.scaled(1)}} {}
    // Times x^length - z.
    void extend(const Modulus& modulus, Word length, Limb wrap) noexcept {
        const Limb minusWrap = modulus.subtract(0, wrap);
        for (int t = 0; t < termCount; ++t) {
            terms[termCount + t] = {terms[t].exponent, modulus.multiply(terms[t].coefficient, minusWrap)};
            terms[t].exponent += length;
        }
        termCount *= 2;
    }
};

// data[e + r] += m_e q_r for r < length, q at data[known], for every term
// m_e x^e of M_k but its top one, x^known.
void addLowerTerms(Limb* data, const ModulusProduct& moduli, Word known, Word length,
                   const Modulus& modulus) noexcept {
    const Limb* quotient = data + known;
    const bool vectors = transformVectorsEnabled();
    for (int t = 0; t < moduli.termCount; ++t) {
        if (moduli.terms[t].exponent == known) continue;
        const Factor factor = modulus.factor(modulus.unscaled(moduli.terms[t].coefficient));
        Limb* target = data + moduli.terms[t].exponent;
        overRow(
            vectors, length,
            [&](Word count) { vectors::addProductRow(target, quotient, count, factor, modulus.prime()); },
            [&](Word r) { target[r] = modulus.add(target[r], modulus.multiply(quotient[r], factor)); });
    }
}

// From piece k's c'_r in data[D_k .. D_k + L_k) and C_k below it: q_k in
// its place, M_k q_k's lower terms added below, so that data[0 .. D_(k+1))
// holds C_(k+1), each value below p.
void addPiece(Limb* data, const Packing& packing, int piece, const ModulusProduct& moduli, const PieceTwist* twists,
              const Modulus& modulus) noexcept {
    const Word known = packing.pieceStart(piece);
    const Word length = packing.pieceLengths[piece];
    const PieceTwist& twist = twists[piece];
    Limb* quotient = data + known;
    Limb constant = modulus.scaled(1);  // g_k b
    for (int j = 0; j < piece; ++j)
        constant = modulus.multiply(
            constant, modulus.subtract(modulus.power(twist.twist, packing.pieceLengths[j]), twists[j].wrap));
    const Limb inverse = modulus.inverse(constant);  // 1 / g_k, times b
    const bool vectors = transformVectorsEnabled();
    multiplyByPowers(quotient, length, inverse, twist.inverseTwist, modulus, vectors);  // theta^-r / g_k, times b
    // The subtractions keep q below 2p (a lazy product is below 2p too).
    const Limb twice = modulus.twicePrime();
    Limb wrap = inverse;  // z^t / g_k, times b
    for (Word start = 0; start < known; start += length) {
        const Factor factor = modulus.factor(modulus.unscaled(wrap));
        const Limb* source = data + start;
        overRow(
            vectors, length,
            [&](Word count) { vectors::subtractProductRow(quotient, source, count, factor, modulus.prime()); },
            [&](Word r) {
                quotient[r] = modulus.belowTwice(quotient[r] + twice - modulus.multiplyLazy(source[r], factor));
            });
        wrap = modulus.multiply(wrap, twist.wrap);
    }
    canonicalRow(quotient, length, modulus, vectors);
    addLowerTerms(data, moduli, known, length, modulus);
}

// The top `count` fields of an operand of `fields` fields, two limbs each
// at top[2u] (low) and top[2u + 1], in order.
void readTopFields(Limb* top, const Limb* operand, Word operandCount, int fieldBits, Word fields,
                   Word count) noexcept {
    FieldReader reader(operand, operandCount, fieldBits, fields - count);
    for (Word u = 0; u < count; ++u) top[2 * u] = reader.next(top[2 * u + 1]);
}

// The r top coefficients of c past the pieces (r = count, from D on), each
// in three limbs at values, from the top r fields of each operand (as
// readTopFields leaves them): c_(D + t) is the sum of a_i b_j over i + j =
// D + t, whose i run from F_a - r + t to F_a - 1 and j down from F_b - 1.
// Each sum is below P, within three limbs, and so is every partial sum and
// every product of two fields (whose top limb products, past three limbs,
// are zero).
void directCoefficients(Limb* values, Word count, const Limb* firstTop, const Limb* secondTop) noexcept {
    for (Word t = 0; t < count; ++t) {
        Limb sum[3] = {0, 0, 0};
        for (Word u = t; u < count; ++u) {  // a_(F_a - r + u) b_(F_b - 1 - (u - t))
            const Limb* a = firstTop + 2 * u;
            const Limb* b = secondTop + 2 * (count - 1 - (u - t));
            Limb lowHigh, crossHigh, otherHigh;
            const Limb low = multiplyFull(a[0], b[0], lowHigh);
            const Limb cross = multiplyFull(a[0], b[1], crossHigh);
            const Limb other = multiplyFull(a[1], b[0], otherHigh);
            Limb carry = 0;
            sum[0] = addWithCarry(sum[0], low, carry);
            sum[1] = addWithCarry(sum[1], lowHigh, carry);
            sum[2] += carry + crossHigh + otherHigh + a[1] * b[1];
            carry = 0;
            sum[1] = addWithCarry(sum[1], cross, carry);
            sum[2] += carry;
            carry = 0;
            sum[1] = addWithCarry(sum[1], other, carry);
            sum[2] += carry;
        }
        for (int i = 0; i < 3; ++i) values[3 * t + i] = sum[i];
    }
}

// With C_K in data[0 .. D) (D = D_K) and M_K: c = C_K + M_K Q, Q the
// direct coefficients modulo the prime, put at D, its products with M_K's
// lower terms added below (see choosePieces).
void addDirectPart(Limb* data, const Packing& packing, const ModulusProduct& moduli, const Limb* values,
                   const Modulus& modulus) noexcept {
    const Word known = packing.points();
    Limb* quotient = data + known;
    for (Word t = 0; t < packing.directCount; ++t) {  // v0 + v1 b + v2 b^2 modulo p
        const Limb* v = values + 3 * t;
        const Limb low = modulus.reduce(modulus.scaled(v[0]));
        quotient[t] = modulus.add(modulus.add(low, modulus.scaled(v[1])), modulus.scaled(modulus.scaled(v[2])));
    }
    addLowerTerms(data, moduli, known, packing.directCount, modulus);
}

// The coefficients of c modulo the prime from the pieces' convolutions in
// data[0 .. D_K) and the direct coefficients (when the packing has them),
// each below p.
void combinePieces(Limb* data, const Packing& packing, const PieceTwist* twists, const Limb* direct,
                   const Modulus& modulus) noexcept {
    canonicalRow(data, packing.pieceLengths[0], modulus, transformVectorsEnabled());
    ModulusProduct moduli(modulus);
    for (int k = 1; k < packing.pieceCount; ++k) {
        moduli.extend(modulus, packing.pieceLengths[k - 1], twists[k - 1].wrap);
        addPiece(data, packing, k, moduli, twists, modulus);
    }
    if (packing.directCount == 0) return;
    const int last = packing.pieceCount - 1;
    moduli.extend(modulus, packing.pieceLengths[last], twists[last].wrap);
    addDirectPart(data, packing, moduli, direct, modulus);
}

// The coefficients of the product modulo one prime into `result`
// (packing.residueCount() limbs), the roots filled here, the direct
// coefficients (directCoefficients) at `direct`. The second operand's piece k is loaded at
// works[k] (L_k limbs, unused for a square); `worksApart` tells that they
// lie at its D_k, apart from each other and from the residues. Pieces that
// lie apart are all loaded first, the later ones from the first one's
// fields when it holds them unfolded; otherwise each piece is loaded when
// its turn comes, into room that the pieces before have left.
void convolutionModulo(Limb* result, Limb* const* works, bool worksApart, Roots& roots, const Packing& packing,
                       const TransformPrime& prime, const Limb* first, Word firstCount, const Limb* second,
                       Word secondCount, bool square, const Limb* direct) {
    const Modulus modulus(prime.value);
    fillRoots(roots, modulus, prime);
    const Butterflies butterflies(modulus);
    const Word firstLength = packing.pieceLengths[0];
    PieceTwist twists[MostPieces];
    for (int k = 0; k < packing.pieceCount; ++k) twists[k] = pieceTwist(modulus, prime, packing, k);
    const bool apart = square || worksApart;
    const OperandPieces a{first, firstCount, packing.firstFields,
                          apart && packing.firstFields <= firstLength ? result : nullptr};
    const OperandPieces b{second, secondCount, packing.secondFields,
                          apart && packing.secondFields <= firstLength ? works[0] : nullptr};
    for (int k = 0; apart && k < packing.pieceCount; ++k) {
        a.load(result + packing.pieceStart(k), packing, k, modulus, twists[k]);
        if (!square) b.load(works[k], packing, k, modulus, twists[k]);
    }
    for (int k = 0; k < packing.pieceCount; ++k) {
        const Word length = packing.pieceLengths[k];
        Limb* data = result + packing.pieceStart(k);
        if (!apart) a.load(data, packing, k, modulus, twists[k]);
        forwardTransform(data, length, roots, butterflies);
        const Limb* other = data;
        if (!square) {
            if (!apart) b.load(works[k], packing, k, modulus, twists[k]);
            forwardTransform(works[k], length, roots, butterflies);
            other = works[k];
        }
        convolve(data, other, length, roots, modulus);
    }
    combinePieces(result, packing, twists, direct, modulus);
}

// Garner's constants as factors: 1 / p0 mod p1, and modulo p2 1 / (p0 p1)
// and 1 / p1 = p0 / (p0 p1), with which v2 = (r2 - v0) / (p0 p1) - v1 / p1
// needs v1 only for its last product; and p0 p1 in two limbs.
struct Recombination {
    Modulus second{Primes[1].value};
    Modulus third{Primes[2].value};
    vectors::GarnerConstants digits;
    Limb firstTwo[2];
    bool vectors = transformVectorsEnabled();

    Recombination() noexcept {
        digits.second = second.prime();
        digits.third = third.prime();
        digits.inverseFirstModSecond =
            second.factor(second.unscaled(second.inverse(second.scaled(Primes[0].value % Primes[1].value))));
        const Limb firstModThird = third.scaled(Primes[0].value % Primes[2].value);
        const Limb secondModThird = third.scaled(Primes[1].value % Primes[2].value);
        digits.inverseFirstTwoModThird =
            third.factor(third.unscaled(third.inverse(third.multiply(firstModThird, secondModThird))));
        digits.inverseSecondModThird = third.factor(third.unscaled(third.inverse(secondModThird)));
        firstTwo[0] = multiplyFull(Primes[0].value, Primes[1].value, firstTwo[1]);
    }
};

// Garner's digits v1[k], v2[k] of `count` coefficients from their residues,
// four at a time in vector lanes where the transforms take them
// (kernel/transform_vectors.hpp).
void garnerDigits(Limb* v1, Limb* v2, const Recombination& constants, const Limb* r0, const Limb* r1, const Limb* r2,
                  Word count) noexcept {
    const Modulus& second = constants.second;
    const Modulus& third = constants.third;
    overRow(
        constants.vectors, count, [&](Word done) { vectors::garnerDigits(v1, v2, r0, r1, r2, done, constants.digits); },
        [&](Word k) {
            v1[k] = second.multiply(second.subtract(r1[k], r0[k]), constants.digits.inverseFirstModSecond);
            v2[k] = third.subtract(
                third.multiply(third.subtract(r2[k], r0[k]), constants.digits.inverseFirstTwoModThird),
                third.multiply(v1[k], constants.digits.inverseSecondModThird));
        });
}

// Coefficient k from its residue r0 and Garner's digits, v0 + p0 v1 + p0 p1
// v2 in three limbs.
inline void coefficient(Limb* value, const Recombination& constants, Limb r0, Limb v1, Limb v2) noexcept {
    Limb high, middle, top;
    const Limb low = multiplyFull(Primes[0].value, v1, high);
    const Limb lowest = multiplyFull(constants.firstTwo[0], v2, middle);
    const Limb upper = multiplyFull(constants.firstTwo[1], v2, top);
    Limb carry = 0;
    value[0] = addWithCarry(lowest, low, carry);
    value[1] = addWithCarry(upper, high, carry);
    value[2] = top + carry;
    carry = 0;
    value[0] = addWithCarry(value[0], r0, carry);
    value[1] = addWithCarry(value[1], middle, carry);
    value[2] += carry;
}

// product := the sum of coefficient k times 2^(k fieldBits), the
// coefficients recovered from their residues, through the sliding window.
// residues0 may lie in the product, as the essay above allows.
void recombine(Limb* product, Word productCount, const Packing& packing, const Limb* residues0,
               const Limb* residues1, const Limb* residues2) noexcept {
    const Recombination constants;
    const Word coefficients = packing.coefficients();
    Limb window[4] = {0, 0, 0, 0};
    Word base = 0;  // product limb of window[0], coefficient k's first limb
    // Garner's digits a block ahead: the block's residues lie above the
    // limbs stored so far, as residue k does.
    constexpr Word DigitBlock = 64;
    Limb v1[DigitBlock], v2[DigitBlock];
    for (Word k = 0;; ++k) {
        const Word slot = k % DigitBlock;
        if (slot == 0) {
            const Word count = coefficients - k < DigitBlock ? coefficients - k : DigitBlock;
            garnerDigits(v1, v2, constants, residues0 + k, residues1 + k, residues2 + k, count);
        }
        Limb value[3];
        coefficient(value, constants, residues0[k], v1[slot], v2[slot]);
        const Word bit = k * packing.fieldBits;
        // value << offset in four limbs; (x >> 1) >> (LimbBits - 1 - offset)
        // is x >> (LimbBits - offset), and 0 for offset 0.
        const int offset = static_cast<int>(bit % LimbBits);
        const int back = LimbBits - 1 - offset;
        const Limb shifted[4] = {value[0] << offset, (value[1] << offset) | ((value[0] >> 1) >> back),
                                 (value[2] << offset) | ((value[1] >> 1) >> back), (value[2] >> 1) >> back};
        // The window's value stays below 2^(4 LimbBits): see the essay.
        Limb carry = 0;
        for (int i = 0; i < 4; ++i) window[i] = addWithCarry(window[i], shifted[i], carry);
        if (k + 1 == coefficients) break;
        // On to coefficient k + 1's first limb, one or two limbs up (fields
        // are at least one limb and shorter than two), without a branch: the
        // limbs passed are final and stored.
        const Word step = (bit + packing.fieldBits) / LimbBits - bit / LimbBits;
        const Limb two = Limb{0} - static_cast<Limb>(step - 1);  // all ones for a step of two
        product[base] = window[0];
        product[base + step - 1] = (window[1] & two) | (window[0] & ~two);
        window[0] = (window[1] & ~two) | (window[2] & two);
        window[1] = (window[2] & ~two) | (window[3] & two);
        window[2] = window[3] & ~two;
        window[3] = 0;
        base += step;
    }
    for (int i = 0; base < productCount; ++base, ++i) product[base] = i < 4 ? window[i] : 0;
}

}  // namespace

bool transformTakes(Word firstCount, Word secondCount) noexcept {
    return firstCount > 0 && secondCount > 0 && packingFor(firstCount, secondCount).firstFields > 0;
}

Word transformLength(Word firstCount, Word secondCount) noexcept {
    return packingFor(firstCount, secondCount).points();
}

Word transformDirectCoefficients(Word firstCount, Word secondCount) noexcept {
    return packingFor(firstCount, secondCount).directCount;
}

// The work besides the transforms in the same units (one point of one
// level), from the times of the product's phases at 4096 to 65536 limbs:
// each piece's load of each field, the joins and root tables per point, the
// recombination per coefficient. The tuning program fits the scale of the
// whole (Tuned::TransformPointCost).
constexpr double LoadShare = 1.25;
constexpr double PointShare = 2.5;
constexpr double CoefficientShare = 1.8;
// A direct coefficient's products of fields, per square of their count.
constexpr double DirectShare = 0.1;

namespace {

double levelsCost(double length) noexcept { return length < 2 ? length : length * std::log2(length); }

// The cost of one transform product of the whole operands.
double wholeCost(Word firstCount, Word secondCount) noexcept {
    const Packing packing = packingFor(firstCount, secondCount);
    if (packing.firstFields == 0) return 0;
    double cost = 0;
    for (int k = 0; k < packing.pieceCount; ++k) cost += levelsCost(static_cast<double>(packing.pieceLengths[k]));
    const double fields = static_cast<double>(packing.firstFields + packing.secondFields);
    const double direct = static_cast<double>(packing.directCount);
    return cost + LoadShare * packing.pieceCount * fields + PointShare * static_cast<double>(packing.points()) +
           CoefficientShare * static_cast<double>(packing.coefficients()) + DirectShare * direct * direct;
}

// Unbalanced operands in chunks: the longer operand is cut into chunks of
// chunkLimbs, each multiplied by the shorter one, which is transformed once
// (TransformedOperand), and the chunk products are added in at their
// places. The chunks are as long as one transform of `length` points, a
// power of two, holds with the shorter operand's fields (its coefficients
// fill the length exactly: one piece, no twists, no joins); of those
// lengths the cheapest per limb of the longer operand is taken. chunkLimbs
// is 0 when one product of the whole operands costs less.
struct Chunking {
    Word chunkLimbs;
    double cost;
};

// Two of the three transforms of every chunk (the shorter operand's are
// done once), its load and points, and the shorter operand's transform and
// load once.
double chunkedCost(Word shorterFields, Word chunkFields, Word length, Word chunks) noexcept {
    const double points = static_cast<double>(length);
    const double perChunk = 2.0 / 3.0 * levelsCost(points) + LoadShare * static_cast<double>(chunkFields) +
                            (PointShare + CoefficientShare) * points;
    return static_cast<double>(chunks) * perChunk + levelsCost(points) / 3.0 +
           LoadShare * static_cast<double>(shorterFields);
}

Chunking chunkingFor(Word shorterCount, Word longerCount) noexcept {
    Chunking best{0, wholeCost(shorterCount, longerCount)};
    const Packing whole = packingFor(shorterCount, longerCount);
    if (whole.firstFields == 0 || longerCount < 2 * shorterCount) return best;
    const int fieldBits = whole.fieldBits;
    const Word shorterFields = fieldsOf(shorterCount, fieldBits);
    for (Word length = powerOfTwoAtLeast(2 * shorterFields); length < whole.points(); length *= 2) {
        // fieldsOf(chunkLimbs) is exactly length - shorterFields + 1, as fields are at least one limb.
        const Word chunkFields = length - shorterFields + 1;
        const Word chunkLimbs = static_cast<Word>(static_cast<std::uint64_t>(chunkFields) *
                                                  static_cast<std::uint64_t>(fieldBits) / LimbBits);
        if (chunkLimbs >= longerCount) break;
        const Word chunks = (longerCount + chunkLimbs - 1) / chunkLimbs;
        const double cost = chunkedCost(shorterFields, chunkFields, length, chunks);
        if (cost < best.cost) best = {chunkLimbs, cost};
    }
    return best;
}

Chunking chunkingOf(Word firstCount, Word secondCount) noexcept {
    return firstCount < secondCount ? chunkingFor(firstCount, secondCount) : chunkingFor(secondCount, firstCount);
}

}  // namespace

double transformCost(Word firstCount, Word secondCount) noexcept { return chunkingOf(firstCount, secondCount).cost; }

Word transformChunkLimbs(Word firstCount, Word secondCount) noexcept {
    return chunkingOf(firstCount, secondCount).chunkLimbs;
}

namespace {

// The root tables of transforms of up to `longest` points, in
// rootLimbs(longest) limbs at area.
Word rootLimbs(Word longest) noexcept { return 2 * rootFactors(longest); }

Roots rootTablesAt(Limb* area, Word longest) noexcept {
    Factor* factors = reinterpret_cast<Factor*>(area);
    const Word dense = denseFactors(longest);
    return {factors, factors + dense, topFactors(longest) > 0 ? factors + 2 * dense : nullptr, longest,
            denseHalfFor(longest)};
}

// Where the second operand's pieces are loaded, for residues formed at
// `residues` (the product's start or a scratch array of D_K): the product
// while the residues are elsewhere (each piece at its D_k when D_K fits
// it); behind the piece, in the room of the pieces still to come or past
// D_K, while they are in the product; otherwise `spare`, a scratch array of
// L_0 (nullptr when there is none). Returns whether every piece found room
// outside spare.
bool placeWorks(Limb** works, const Packing& packing, Limb* product, Word productCount, const Limb* residues,
                Limb* spare) noexcept {
    bool placed = true;
    for (int k = 0; k < packing.pieceCount; ++k) {
        const Word end = packing.pieceStart(k + 1);
        if (residues != product && packing.points() <= productCount) works[k] = product + packing.pieceStart(k);
        else if (residues != product && packing.longestPiece() <= productCount) works[k] = product;
        else if (residues == product && end + packing.pieceLengths[k] <= productCount) works[k] = product + end;
        else {
            works[k] = spare;
            placed = false;
        }
    }
    return placed;
}

void chunkedProduct(Limb* product, const Limb* longer, Word longerCount, const Limb* shorter, Word shorterCount,
                    Word chunkLimbs);

}  // namespace

void transformProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    const bool firstIsLonger = firstCount >= secondCount;
    const Word shorterCount = firstIsLonger ? secondCount : firstCount;
    const Word longerCount = firstIsLonger ? firstCount : secondCount;
    const Word chunkLimbs = transformChunkLimbs(firstCount, secondCount);
    if (chunkLimbs != 0)
        return chunkedProduct(product, firstIsLonger ? first : second, longerCount, firstIsLonger ? second : first,
                              shorterCount, chunkLimbs);
    const Packing packing = packingFor(firstCount, secondCount);
    const Word points = packing.residueCount();
    const Word longest = packing.longestPiece();
    const Word productCount = firstCount + secondCount;
    const bool square = first == second && firstCount == secondCount;
    const bool firstResiduesInProduct = points <= productCount;

    Limb* works[3][MostPieces];
    bool spareNeeded = false;
    for (int i = 0; i < 3; ++i) {
        const bool inProduct = i == 0 && firstResiduesInProduct;
        spareNeeded |= !placeWorks(works[i], packing, product, productCount, inProduct ? product : nullptr, nullptr);
    }
    spareNeeded &= !square;
    const Word arrays = 2 + (firstResiduesInProduct ? 0 : 1);
    const Word direct = packing.directCount;
    ScratchLimbs scratch(static_cast<std::size_t>(arrays * points + (spareNeeded ? longest : 0) + rootLimbs(longest) +
                                                  7 * direct));
    Limb* residues1 = scratch.data();
    Limb* residues2 = residues1 + points;
    Limb* residues0 = firstResiduesInProduct ? product : residues2 + points;
    Limb* spare = spareNeeded ? scratch.data() + arrays * points : nullptr;
    Limb* rootArea = scratch.data() + arrays * points + (spareNeeded ? longest : 0);
    Roots rootTables = rootTablesAt(rootArea, longest);
    Limb* directValues = rootArea + rootLimbs(longest);  // three limbs each, then each operand's top fields
    if (direct != 0) {
        Limb* firstTop = directValues + 3 * direct;
        Limb* secondTop = firstTop + 2 * direct;
        readTopFields(firstTop, first, firstCount, packing.fieldBits, packing.firstFields, direct);
        readTopFields(secondTop, second, secondCount, packing.fieldBits, packing.secondFields, direct);
        directCoefficients(directValues, direct, firstTop, secondTop);
    }

    Limb* residues[3] = {residues0, residues1, residues2};
    for (int i = 2; i >= 0; --i) {
        placeWorks(works[i], packing, product, productCount, residues[i], spare);
        const bool worksApart = residues[i] != product && packing.points() <= productCount;
        convolutionModulo(residues[i], works[i], worksApart, rootTables, packing, Primes[i], first, firstCount,
                          second, secondCount, square, directValues);
    }
    const Word coefficients = packing.coefficients();
    if (firstResiduesInProduct) {
        std::memmove(product + productCount - coefficients, product,
                     static_cast<std::size_t>(coefficients) * sizeof(Limb));
        residues0 = product + productCount - coefficients;
    }
    recombine(product, productCount, packing, residues0, residues1, residues2);
}

// The transformed operand. Its packing is that of a product with an
// operand of otherLimit limbs; a shorter other operand has fewer fields, so
// its coefficients are fewer, the pieces and fewer direct coefficients (or
// none) still cover them, and its field count, the shorter of the two,
// still bounds each coefficient as the packing requires. Each prime's
// transformed pieces are kept, the operand's top fields for the direct
// coefficients, and each prime's root tables unless those of a longer
// transform serve (a table of w_N^j serves every transform of length up to
// N, as the pieces of one product share theirs). Each product loads and
// transforms the other operand's pieces, multiplies them pointwise by the
// kept ones and goes on as transformProduct does, each prime's residues in
// an array of their own.
namespace {

// One prime's modulus and the twists of every piece.
struct PrimeContext {
    Modulus modulus;
    PieceTwist twists[MostPieces];

    PrimeContext(const TransformPrime& prime, const Packing& packing) noexcept : modulus(prime.value) {
        for (int k = 0; k < packing.pieceCount; ++k) twists[k] = pieceTwist(modulus, prime, packing, k);
    }
};

// data[0 .. D_K) := the operand's pieces modulo the prime, each transformed.
void transformPieces(Limb* data, const OperandPieces& operand, const Packing& packing, const Roots& roots,
                     const PrimeContext& prime) noexcept {
    const Butterflies butterflies(prime.modulus);
    for (int k = 0; k < packing.pieceCount; ++k) {
        Limb* piece = data + packing.pieceStart(k);
        operand.load(piece, packing, k, prime.modulus, prime.twists[k]);
        forwardTransform(piece, packing.pieceLengths[k], roots, butterflies);
    }
}

// The root tables of one prime for transforms of up to `length` points,
// in a transformed operand's (or its donor's) root area.
Roots keptRoots(const Limb* area, Word length, int prime) noexcept {
    return rootTablesAt(const_cast<Limb*>(area) + prime * rootLimbs(length), length);
}

// The transforms of the three primes, then the top fields.
Word keptLimbs(const Packing& packing) noexcept { return 3 * packing.points() + 2 * packing.directCount; }

Word longestTransform(Word count, Word otherLimit) noexcept { return packingFor(count, otherLimit).longestPiece(); }

// rootsFrom when its root tables serve transforms of `longest` points.
const TransformedOperand* rootsDonor(const TransformedOperand* rootsFrom, Word longest) noexcept {
    return rootsFrom != nullptr && rootsFrom->rootsLength() >= longest ? rootsFrom : nullptr;
}

}  // namespace

TransformedOperand::TransformedOperand(const Limb* operand, Word count, Word otherLimit,
                                       const TransformedOperand* rootsFrom)
    : TransformedOperand(operand, count, otherLimit, rootsDonor(rootsFrom, longestTransform(count, otherLimit)), 0) {}

TransformedOperand::TransformedOperand(const Limb* operand, Word count, Word otherLimit,
                                       const TransformedOperand* donor, int)
    : count_(count), otherLimit_(otherLimit),
      rootsLength_(donor != nullptr ? donor->rootsLength_ : longestTransform(count, otherLimit)),
      transforms_(static_cast<std::size_t>(keptLimbs(packingFor(count, otherLimit)) +
                                           (donor != nullptr ? 0 : 3 * rootLimbs(rootsLength_)))),
      roots_(donor != nullptr ? donor->roots_ : transforms_.data() + keptLimbs(packingFor(count, otherLimit))) {
    const Packing packing = packingFor(count, otherLimit);
    readTopFields(transforms_.data() + 3 * packing.points(), operand, count, packing.fieldBits, packing.firstFields,
                  packing.directCount);
    const OperandPieces pieces{operand, count, packing.firstFields, nullptr};
    for (int i = 0; i < 3; ++i) {
        Roots roots = keptRoots(roots_, rootsLength_, i);
        const PrimeContext prime(Primes[i], packing);
        if (donor == nullptr) fillRoots(roots, prime.modulus, Primes[i]);
        transformPieces(transforms_.data() + i * packing.points(), pieces, packing, roots, prime);
    }
}

void TransformedOperand::multiply(Limb* product, const Limb* other, Word otherCount) const {
    Packing packing = packingFor(count_, otherLimit_);
    const Word keptDirect = packing.directCount;
    packing.secondFields = fieldsOf(otherCount, packing.fieldBits);
    const Word points = packing.points();
    packing.directCount = packing.coefficients() > points ? packing.coefficients() - points : 0;
    const Word direct = packing.directCount;  // at most keptDirect
    const Word residueCount = packing.residueCount();
    ScratchLimbs residues(static_cast<std::size_t>(3 * residueCount + 5 * direct));
    Limb* directValues = residues.data() + 3 * residueCount;  // three limbs each, then the other's top fields
    if (direct != 0) {
        const Limb* keptTop = transforms_.data() + 3 * points + 2 * (keptDirect - direct);
        Limb* otherTop = directValues + 3 * direct;
        readTopFields(otherTop, other, otherCount, packing.fieldBits, packing.secondFields, direct);
        directCoefficients(directValues, direct, keptTop, otherTop);
    }
    const OperandPieces pieces{other, otherCount, packing.secondFields, nullptr};
    for (int i = 0; i < 3; ++i) {
        const Limb* kept = transforms_.data() + i * points;
        const Roots roots = keptRoots(roots_, rootsLength_, i);
        const PrimeContext prime(Primes[i], packing);
        Limb* data = residues.data() + i * residueCount;
        transformPieces(data, pieces, packing, roots, prime);
        for (int k = 0; k < packing.pieceCount; ++k) {
            const Word start = packing.pieceStart(k);
            convolve(data + start, kept + start, packing.pieceLengths[k], roots, prime.modulus);
        }
        combinePieces(data, packing, prime.twists, directValues, prime.modulus);
    }
    recombine(product, count_ + otherCount, packing, residues.data(), residues.data() + residueCount,
              residues.data() + 2 * residueCount);
}

namespace {

// The first chunk's product goes straight into place; each later one into
// scratch, its low shorterCount limbs added onto the top of the products
// before it, the rest copied above them.
void chunkedProduct(Limb* product, const Limb* longer, Word longerCount, const Limb* shorter, Word shorterCount,
                    Word chunkLimbs) {
    const TransformedOperand kept(shorter, shorterCount, chunkLimbs);
    kept.multiply(product, longer, chunkLimbs);
    ScratchLimbs chunkProduct(static_cast<std::size_t>(shorterCount + chunkLimbs));
    for (Word start = chunkLimbs; start < longerCount; start += chunkLimbs) {
        const Word count = longerCount - start < chunkLimbs ? longerCount - start : chunkLimbs;
        kept.multiply(chunkProduct.data(), longer + start, count);
        copyLimbs(product + start + shorterCount, chunkProduct.data() + shorterCount, count);
        addLimbs(product + start, shorterCount + count, chunkProduct.data(), shorterCount);
    }
}

}  // namespace

}  // namespace quillon
