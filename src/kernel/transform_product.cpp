#include "kernel/transform_product.hpp"

#include <cstdint>
#include <cstring>

#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

// The transform product.
//
// Read each operand as a polynomial whose coefficients are its limbs (or
// wider fields of its bits, see Packing); the product is then the value of
// the polynomial product, c_k = sum of a_i b_j over i + j = k, at b =
// 2^LimbBits, the carries of each c_k passed up. Every c_k is below
// min(firstCount, secondCount) * b^2, so it is known once it is known
// modulo three primes p0 < p1 < p2 whose product exceeds that bound. Modulo
// each prime the coefficient sequence is a cyclic convolution of length N,
// a power of two no smaller than the number of coefficients so that nothing
// wraps around, and a cyclic convolution is a pointwise product between two
// transforms:
//     c = T^-1 (T a . T b),  (T a)_k = sum a_i w^(i k),  w of order N mod p,
// which exists because N divides p - 1.
//
// Packing. The coefficients need not be single limbs: cutting the operands
// into fields of f >= LimbBits bits gives fewer coefficients, each below
// 2^f, and so c_k < m 2^(2f) with m the shorter operand's field count. The
// product of the primes exceeds 2^ResidueBits, so any f with
// 2f + log2(m) <= ResidueBits is safe, and the widest such field makes the
// transform length N (a power of two, see below) as short as it can be.
// Between two lengths this spares the doubling of N that one limb too many
// would otherwise cost. Coefficient k is added into the product at bit k f.
//
// The primes. Each is c 2^k + 1 with small c and large k (so that N up to
// 2^k has a root of unity), below b / 2 (so sums of two residues and the
// Montgomery reduction below never overflow a limb or a double limb), and
// their product is about 2^183.7 in 64-bit limbs (enough for 2^55 limbs per
// operand) and 2^89.2 in 32-bit limbs (enough for 2^25). The shortest 2-power
// among them, with a cap on memory, bounds N.
//
// Arithmetic modulo p. The butterflies multiply by fixed roots of unity w,
// each stored with floor(w b / p), so that a w mod p costs one high and two
// low limb products (Shoup's method). Everything else uses Montgomery's
// reduction, reduce(t) = t / b mod p for t < p b, from one limb product to
// find the multiple of p that clears t's low limb and one more to add it:
// it reduces a whole limb of an operand (which then stands divided by b)
// and the pointwise products (which lose one more factor b). The constant
// b^3 / N, applied in the pointwise step, makes good both and takes out
// the factor N that the inverse transform leaves.
//
// The transforms. The forward one is decimation in frequency (butterflies
// (u, v) -> (u + v, (u - v) w^j), halves of N, N/2, ..., 2), which leaves
// its output in bit-reversed order; the inverse one is decimation in time on
// bit-reversed input (butterflies (u, v) -> (u + v w^-j, u - v w^-j), halves
// of 1, 2, ..., N/2), which restores natural order, so no permutation is
// ever done. Both read one table: roots[h + j] = w_(2h)^j for 0 <= j < h and
// every power of two h below N, built from the top level down by taking
// every other root. The inverse roots are w_(2h)^-j = -w_(2h)^(h - j).
//
// Recombination (Garner). From residues r0, r1, r2:
//     v0 = r0,
//     v1 = (r1 - v0) / p0 mod p1,
//     v2 = (r2 - v0 - v1 p0) / (p0 p1) mod p2,
// and c_k = v0 + p0 (v1 + p1 v2), below p0 p1 p2 and so equal to the true
// coefficient. It needs at most three limbs, which are shifted to bit k f
// and added into the product (zero-filled first).
namespace {

constexpr Limb limbFor(std::uint64_t wide, std::uint32_t narrow) noexcept {
    return LimbBits == 64 ? static_cast<Limb>(wide) : static_cast<Limb>(narrow);
}

struct TransformPrime {
    Limb value;
    Limb generator;   // of the multiplicative group
    int twoPower;     // value - 1 = odd * 2^twoPower
};

constexpr TransformPrime Primes[3] = {
    {limbFor(27ull * (1ull << 56) + 1, 7u * (1u << 26) + 1), limbFor(5, 3), LimbBits == 64 ? 56 : 26},
    {limbFor(69ull * (1ull << 55) + 1, 45u * (1u << 24) + 1), limbFor(5, 11), LimbBits == 64 ? 55 : 24},
    {limbFor(29ull * (1ull << 57) + 1, 15u * (1u << 27) + 1), limbFor(3, 31), LimbBits == 64 ? 57 : 27},
};
static_assert(Primes[0].value < Primes[1].value && Primes[1].value < Primes[2].value, "Garner's order");
static_assert(Primes[2].value < (AllOnes >> 1), "room for sums and reductions");

// The product of the three primes exceeds 2^ResidueBits.
constexpr int ResidueBits = LimbBits == 64 ? 183 : 89;

// Longest transform: the shortest 2-power of the primes, and 2^24 points at
// most, which keeps the scratch of one product within a few hundred
// megabytes.
constexpr int LongestTransformBits = 24;
static_assert((ResidueBits - LongestTransformBits) / 2 >= LimbBits,
              "fields never narrower than limbs, so no operand has more fields than limbs");

class Modulus {
public:
    explicit Modulus(Limb prime) noexcept
        : prime_(prime), shift_(leadingZeros(prime)), normalised_(reciprocalOf(prime << shift_)) {
        Limb inverse = prime;  // right to 3 bits for odd primes; each step doubles that
        for (int i = 0; i < 6; ++i) inverse *= 2 - prime * inverse;
        negativeInverse_ = 0 - inverse;
        const Limb radix = static_cast<Limb>(0 - prime) % prime;  // b mod p
        radixSquared_ = static_cast<Limb>(static_cast<DoubleLimb>(radix) * radix % prime);
    }

    Limb prime() const noexcept { return prime_; }

    // t / b mod p for t < p b (Montgomery's reduction).
    Limb reduce(DoubleLimb t) const noexcept {
        const Limb clearing = static_cast<Limb>(t) * negativeInverse_;
        const Limb result = static_cast<Limb>((t + static_cast<DoubleLimb>(clearing) * prime_) >> LimbBits);
        return result >= prime_ ? result - prime_ : result;
    }
    // a b / b mod p.
    Limb multiply(Limb a, Limb b) const noexcept { return reduce(static_cast<DoubleLimb>(a) * b); }
    Limb add(Limb a, Limb b) const noexcept { return subtract(a + b, prime_); }
    // Without a branch: the comparison is a coin toss on residues.
    Limb subtract(Limb a, Limb b) const noexcept { return a - b + (prime_ & (Limb{0} - static_cast<Limb>(a < b))); }

    // A factor w < p that many residues are multiplied by, with
    // floor(w b / p), its quotient: a w mod p then takes one high and two
    // low limb products (Shoup's multiplication). The quotient comes from
    // the reciprocal of the normalised prime, w shifted with it.
    struct Factor {
        Limb value;
        Limb quotient;
    };
    Factor factor(Limb w) const noexcept {
        Limb ignored;
        return {w, divideByReciprocal(w << shift_, 0, normalised_, ignored)};
    }
    // a w mod p for any limb a: q = floor(a quotient / b) is floor(a w / p)
    // or one below it, so a w - q p lies below 2 p and is formed modulo b.
    Limb multiply(Limb a, const Factor& w) const noexcept {
        Limb estimate;
        multiplyFull(a, w.quotient, estimate);
        const Limb result = a * w.value - estimate * prime_;
        return result >= prime_ ? result - prime_ : result;
    }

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
    int shift_;
    LimbReciprocal normalised_;
    Limb negativeInverse_;
    Limb radixSquared_;
};

using Factor = Modulus::Factor;

// roots[h + j] = w_(2h)^j for every power of two h < length.
void fillRoots(Factor* roots, Word length, const Modulus& modulus, const TransformPrime& prime) {
    const Limb generator = modulus.scaled(prime.generator);
    const Factor principal = modulus.factor(modulus.unscaled(modulus.power(
        generator, (static_cast<std::uint64_t>(prime.value) - 1) / static_cast<std::uint64_t>(length))));
    const Word half = length / 2;
    Limb root = 1;
    for (Word j = 0; j < half; ++j) {
        roots[half + j] = modulus.factor(root);
        root = modulus.multiply(root, principal);
    }
    for (Word h = half / 2; h >= 1; h /= 2)
        for (Word j = 0; j < h; ++j) roots[h + j] = roots[2 * h + 2 * j];
}

// The modulus is taken by value so that its constants stay in registers
// while the data is written.
void forwardTransform(Limb* data, Word length, const Factor* roots, const Modulus modulus) noexcept {
    for (Word half = length / 2; half >= 1; half /= 2) {
        const Factor* levelRoots = roots + half;
        for (Word start = 0; start < length; start += 2 * half) {
            Limb* low = data + start;
            Limb* high = low + half;
            const Limb u0 = low[0];
            const Limb v0 = high[0];
            low[0] = modulus.add(u0, v0);
            high[0] = modulus.subtract(u0, v0);  // w^0 = 1
            for (Word j = 1; j < half; ++j) {
                const Limb u = low[j];
                const Limb v = high[j];
                low[j] = modulus.add(u, v);
                high[j] = modulus.multiply(modulus.subtract(u, v), levelRoots[j]);
            }
        }
    }
}

void inverseTransform(Limb* data, Word length, const Factor* roots, const Modulus modulus) noexcept {
    for (Word half = 1; half < length; half *= 2) {
        const Factor* levelRoots = roots + half;
        for (Word start = 0; start < length; start += 2 * half) {
            Limb* low = data + start;
            Limb* high = low + half;
            const Limb u0 = low[0];
            const Limb v0 = high[0];
            low[0] = modulus.add(u0, v0);
            high[0] = modulus.subtract(u0, v0);
            for (Word j = 1; j < half; ++j) {
                // v w^-j = -(v w^(h - j))
                const Limb u = low[j];
                const Limb t = modulus.multiply(high[j], levelRoots[half - j]);
                low[j] = modulus.subtract(u, t);
                high[j] = modulus.add(u, t);
            }
        }
    }
}

// How the operands are cut into fields of fieldBits bits, and the length
// of the transforms.
struct Packing {
    int fieldBits;
    Word firstFields;
    Word secondFields;
    Word length;
};

Packing packingFor(Word firstCount, Word secondCount) noexcept {
    const Word shorter = firstCount < secondCount ? firstCount : secondCount;
    int shorterBits = 0;  // ceil(log2(shorter)); fields are no narrower than limbs, so m <= shorter
    while ((Word{1} << shorterBits) < shorter) ++shorterBits;
    Packing packing;
    packing.fieldBits = (ResidueBits - shorterBits) / 2;
    packing.firstFields = (firstCount * LimbBits + packing.fieldBits - 1) / packing.fieldBits;
    packing.secondFields = (secondCount * LimbBits + packing.fieldBits - 1) / packing.fieldBits;
    packing.length = 2;
    while (packing.length < packing.firstFields + packing.secondFields - 1) packing.length *= 2;
    return packing;
}

// The limb of the operand at `index`, zero beyond its end.
Limb limbAt(const Limb* operand, Word count, Word index) noexcept { return index < count ? operand[index] : 0; }

// data[0 .. length) := the operand's fields divided by b mod p, zero above.
// A field of more than one limb keeps its high part below 2^(fieldBits -
// LimbBits), far below p, as reduce() needs.
void load(Limb* data, Word length, const Limb* operand, Word count, Word fields, int fieldBits,
          const Modulus& modulus) noexcept {
    const Limb highMask = fieldBits > LimbBits ? (Limb{1} << (fieldBits - LimbBits)) - 1 : 0;
    for (Word i = 0; i < fields; ++i) {
        const Word bit = i * fieldBits;
        const Word index = bit / LimbBits;
        const int offset = static_cast<int>(bit % LimbBits);
        Limb low = limbAt(operand, count, index);
        Limb high = limbAt(operand, count, index + 1);
        if (offset > 0) {
            low = (low >> offset) | (high << (LimbBits - offset));
            high = (high >> offset) | (limbAt(operand, count, index + 2) << (LimbBits - offset));
        }
        high &= highMask;
        data[i] = modulus.reduce((static_cast<DoubleLimb>(high) << LimbBits) | low);
    }
    for (Word i = fields; i < length; ++i) data[i] = 0;
}

// The convolution modulo one prime into `result` (length limbs), with
// `work` (length limbs) and `roots` (length factors) as scratch.
void convolutionModulo(Limb* result, Limb* work, Factor* roots, const Packing& packing, const TransformPrime& prime,
                       const Limb* first, Word firstCount, const Limb* second, Word secondCount, bool square) {
    const Word length = packing.length;
    const Modulus modulus(prime.value);
    fillRoots(roots, length, modulus, prime);
    load(result, length, first, firstCount, packing.firstFields, packing.fieldBits, modulus);
    forwardTransform(result, length, roots, modulus);
    const Limb* other = result;
    if (!square) {
        load(work, length, second, secondCount, packing.secondFields, packing.fieldBits, modulus);
        forwardTransform(work, length, roots, modulus);
        other = work;
    }
    // Both residues lost a factor b when loaded and the pointwise product
    // loses one more, and the inverse transform multiplies by N: the
    // constant is b^3 / N.
    const Limb radixCubed = modulus.power(modulus.scaled(modulus.scaled(1)), 3);  // b^3, scaled
    const Factor scale = modulus.factor(
        modulus.unscaled(modulus.multiply(radixCubed, modulus.inverse(modulus.scaled(static_cast<Limb>(length))))));
    for (Word i = 0; i < length; ++i) result[i] = modulus.multiply(modulus.multiply(result[i], other[i]), scale);
    inverseTransform(result, length, roots, modulus);
}

// Garner's constants: 1 / p0 mod p1, p0 mod p2 and 1 / (p0 p1) mod p2, each
// times b for multiplication modulo its prime.
struct Recombination {
    Modulus second{Primes[1].value};
    Modulus third{Primes[2].value};
    Limb inverseFirstModSecond;
    Limb firstModThird;
    Limb inverseFirstTwoModThird;

    Recombination() noexcept {
        inverseFirstModSecond = second.inverse(second.scaled(Primes[0].value % Primes[1].value));
        firstModThird = third.scaled(Primes[0].value % Primes[2].value);
        const Limb secondModThird = third.scaled(Primes[1].value % Primes[2].value);
        inverseFirstTwoModThird = third.inverse(third.multiply(firstModThird, secondModThird));
    }
};

// Coefficient k from its three residues, in three limbs.
void coefficient(Limb* value, const Recombination& constants, Limb r0, Limb r1, Limb r2) noexcept {
    const Limb v0 = r0;
    const Limb v1 = constants.second.multiply(constants.second.subtract(r1, v0), constants.inverseFirstModSecond);
    const Limb known = constants.third.add(v0, constants.third.multiply(v1, constants.firstModThird));
    const Limb v2 = constants.third.multiply(constants.third.subtract(r2, known), constants.inverseFirstTwoModThird);
    // t = v1 + p1 v2 in two limbs, then v0 + p0 t in three.
    Limb t1;
    Limb t0 = multiplyFull(Primes[1].value, v2, t1);
    Limb carry = 0;
    t0 = addWithCarry(t0, v1, carry);
    t1 += carry;
    Limb high0, high1;
    value[0] = multiplyFull(Primes[0].value, t0, high0);
    value[1] = multiplyFull(Primes[0].value, t1, high1);
    carry = 0;
    value[0] = addWithCarry(value[0], v0, carry);
    value[1] = addWithCarry(value[1], high0, carry);
    value[2] = high1 + carry;
}

// product := the sum of coefficient k times 2^(k fieldBits), the
// coefficients recovered from their residues.
void recombine(Limb* product, Word productCount, const Packing& packing, const Limb* residues0,
               const Limb* residues1, const Limb* residues2) noexcept {
    const Recombination constants;
    clearLimbs(product, productCount);
    const Word coefficients = packing.firstFields + packing.secondFields - 1;
    for (Word k = 0; k < coefficients; ++k) {
        Limb value[3];
        coefficient(value, constants, residues0[k], residues1[k], residues2[k]);
        const Word bit = k * packing.fieldBits;
        const Word index = bit / LimbBits;
        const int offset = static_cast<int>(bit % LimbBits);
        Limb shifted[4] = {value[0], value[1], value[2], 0};
        if (offset > 0) {
            shifted[3] = value[2] >> (LimbBits - offset);
            shifted[2] = (value[2] << offset) | (value[1] >> (LimbBits - offset));
            shifted[1] = (value[1] << offset) | (value[0] >> (LimbBits - offset));
            shifted[0] = value[0] << offset;
        }
        // Limbs past the product's end are zero: the sum fits the product.
        addLimbs(product + index, productCount - index, shifted, 4);
    }
}

}  // namespace

Word transformProductLimit() noexcept {
    int bits = LongestTransformBits;
    for (const TransformPrime& prime : Primes)
        if (prime.twoPower < bits) bits = prime.twoPower;
    return Word{1} << bits;
}

Word transformLength(Word firstCount, Word secondCount) noexcept {
    return packingFor(firstCount, secondCount).length;
}

void transformProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    const Packing packing = packingFor(firstCount, secondCount);
    const Word length = packing.length;
    const bool square = first == second && firstCount == secondCount;

    static_assert(sizeof(Factor) == 2 * sizeof(Limb), "a factor is two limbs");
    ScratchLimbs scratch(static_cast<std::size_t>((square ? 5 : 6) * length));
    Limb* residues[3] = {scratch.data(), scratch.data() + length, scratch.data() + 2 * length};
    Factor* roots = reinterpret_cast<Factor*>(scratch.data() + 3 * length);
    Limb* work = scratch.data() + 5 * length;
    for (int i = 0; i < 3; ++i)
        convolutionModulo(residues[i], work, roots, packing, Primes[i], first, firstCount, second, secondCount,
                          square);
    recombine(product, firstCount + secondCount, packing, residues[0], residues[1], residues[2]);
}

}  // namespace quillon
