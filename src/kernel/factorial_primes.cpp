// The odd part of n! from the primes up to n.
//
// By Legendre's formula the odd part is the product of p^e(p) over the odd
// primes p <= n, e(p) = floor(n / p) + floor(n / p^2) + ... Grouped by the
// bits of the exponents, it is the product of P_k^(2^k), where P_k is the
// product of the primes whose exponent has bit k set. Horner's rule forms it
// from the top down, each step taking the next d bits of the exponents (a
// digit): with D the product of P_k^(2^(k - low)) over the digit's bits k
// down to low (itself formed by Horner's rule on the short P_k), the step
// takes the power R to R^(2^d) D, so that only the small P_k are products
// of many factors. The last step ends at bit 0 with the odd part.
//
// Short powers step by single bits (d = 1), R^2 P_k: a square and its
// product with the short P_k. From a measured length a step takes two bits
// (d = 2) and forms R^4 D as R^2 (R^2 D) instead: D is many times shorter
// than R^4, and its product with R^2 alone is half as long, while the
// product that remains is balanced; one square and two products per two
// bits then cost less than two steps by single bits, which take either two
// squares and their unbalanced products or four products.
//
// Every prime above sqrt(n) has the exponent floor(n / p) (its square is
// beyond n), which is q on the whole run of primes in (n / (q + 1), n / q]:
// those runs are read off the sieve without a division per prime, and only
// the few primes up to sqrt(n) have their exponents summed.
//
// Each P_k is formed from its primes packed into limbs (as many primes per
// limb as their product fits), the limbs multiplied in a balanced product
// tree, whose large products meet operands of similar length.
//
// Below a measured n (kernel/tuning) the sieve and the steps by bits cost
// more than they save: there the odd part is the product of the odd numbers up to n / 2^i
// for every i (n! is the product of those runs and their powers of two),
// packed into limbs and multiplied in one product tree.
#include "kernel/factorial_primes.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/platform/heap.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/scratch.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

namespace {

// Limbs packed with the runs of odd numbers of small factorials, kept on
// the stack.
constexpr std::size_t ShortPackedLimbs = 512;

Word floorSquareRoot(Word n) noexcept {
    Word root = static_cast<Word>(std::sqrt(static_cast<double>(n)));
    while (root > 0 && root > n / root) --root;
    while ((root + 1) <= n / (root + 1)) ++root;
    return root;
}

// The odd primes up to a limit, one bit per odd number (bit i for 2 i + 1,
// set for a composite), by the sieve of Eratosthenes.
class OddPrimeSieve {
public:
    explicit OddPrimeSieve(Word limit)
        : limit_(limit), composite_(static_cast<std::size_t>(limit / 2 / LimbBits + 1)) {
        Limb* bits = composite_.data();
        for (Word p = 3; p <= limit / p; p += 2) {
            if (isComposite(p)) continue;
            for (Word multiple = p * p; multiple <= limit; multiple += 2 * p) {
                const Word index = multiple / 2;
                bits[index / LimbBits] |= Limb{1} << (index % LimbBits);
            }
        }
    }

    bool isComposite(Word odd) const noexcept {
        const Word index = odd / 2;
        return (composite_.data()[index / LimbBits] >> (index % LimbBits) & 1) != 0;
    }

    // visit(p) for every odd prime p with low < p <= high (high <= limit).
    template <typename Visit>
    void forEachPrime(Word low, Word high, Visit&& visit) const {
        Word first = low + 1 > 3 ? low + 1 : 3;
        if (first > high) return;
        const Word firstIndex = first / 2;
        const Word lastIndex = (high - 1) / 2;
        if (firstIndex > lastIndex) return;
        const Limb* bits = composite_.data();
        for (Word word = firstIndex / LimbBits; word <= lastIndex / LimbBits; ++word) {
            Limb primes = ~bits[word];
            if (word == firstIndex / LimbBits) primes &= AllOnes << (firstIndex % LimbBits);
            if (word == lastIndex / LimbBits && lastIndex % LimbBits != LimbBits - 1)
                primes &= (Limb{1} << (lastIndex % LimbBits + 1)) - 1;
            while (primes != 0) {
                const int bit = trailingZeros(primes);
                primes &= primes - 1;
                visit(2 * (word * LimbBits + bit) + 1);
            }
        }
    }

    Word limit() const noexcept { return limit_; }

private:
    Word limit_;
    ScratchLimbs composite_;
};

// e(p) for a prime p <= n.
Word legendreExponent(Word n, Word p) noexcept {
    Word exponent = 0;
    for (Word quotient = n / p; quotient > 0; quotient /= p) exponent += quotient;
    return exponent;
}

bool hasBit(Word value, int bit) noexcept { return (value >> bit & 1) != 0; }

// visit(p) for every odd prime p <= n whose exponent in n! has bit k set.
template <typename Visit>
void forEachPrimeWithExponentBit(const OddPrimeSieve& sieve, Word n, int bit, Visit&& visit) {
    const Word root = floorSquareRoot(n);
    sieve.forEachPrime(0, root, [&](Word p) {
        if (hasBit(legendreExponent(n, p), bit)) visit(p);
    });
    // Exponent q = floor(n / p) on the run (n / (q + 1), n / q]; q >= 2^bit.
    for (Word q = Word{1} << bit;; ++q) {
        const Word high = n / q;
        if (high <= root) break;
        if (!hasBit(q, bit)) continue;
        const Word low = n / (q + 1);
        sieve.forEachPrime(low > root ? low : root, high, visit);
    }
}

// Primes packed into limbs: each limb the product of consecutive primes
// while it fits. emit(limb) for each packed limb; returns how many.
template <typename Emit>
Word packPrimesWithExponentBit(const OddPrimeSieve& sieve, Word n, int bit, Emit&& emit) {
    Word packed = 0;
    Limb product = 1;
    forEachPrimeWithExponentBit(sieve, n, bit, [&](Word p) {
        Limb high;
        const Limb low = multiplyFull(product, static_cast<Limb>(p), high);
        if (high == 0) {
            product = low;
            return;
        }
        emit(product);
        ++packed;
        product = static_cast<Limb>(p);
    });
    if (product != 1) {
        emit(product);
        ++packed;
    }
    return packed;
}

// P_bit: the product of the primes whose exponent has the bit set (1 when
// there are none).
MagnitudeBlock primesWithExponentBit(const OddPrimeSieve& sieve, Word n, int bit) {
    const Word count = packPrimesWithExponentBit(sieve, n, bit, [](Limb) {});
    if (count == 0) {
        MagnitudeBlock one(1);
        one.data()[0] = 1;
        one.setCount(1);
        return one;
    }
    MagnitudeBlock product(count);
    {
        ScratchLimbs factors(static_cast<std::size_t>(count));
        Limb* next = factors.data();
        packPrimesWithExponentBit(sieve, n, bit, [&](Limb limb) { *next++ = limb; });
        product.setCount(productOfLimbs(product.data(), factors.data(), count));
    }
    return product;
}

bool isOne(const MagnitudeBlock& value) noexcept { return value.count() == 1 && value.data()[0] == 1; }

MagnitudeBlock productOf(const MagnitudeBlock& first, const MagnitudeBlock& second) {
    const Word count = first.count() + second.count();
    MagnitudeBlock product(count);
    multiplyLimbsLongerFirst(product.data(), first.data(), first.count(), second.data(), second.count());
    product.setCount(significantLimbs(product.data(), count));
    return product;
}

MagnitudeBlock squareOf(const MagnitudeBlock& value) {
    const Word count = 2 * value.count();
    MagnitudeBlock square(count);
    multiplyLimbsTuned(square.data(), value.data(), value.count(), value.data(), value.count());
    square.setCount(significantLimbs(square.data(), count));
    return square;
}

// R^2 D: the last squaring of a step and its product with the digit's factor
// (for long powers as R (R D), see above).
MagnitudeBlock squareTimes(const MagnitudeBlock& power, const MagnitudeBlock& factor) {
    if (isOne(factor)) return squareOf(power);
    if (power.count() < Tuned::FactorialSquareThreshold) return productOf(squareOf(power), factor);
    return productOf(power, productOf(power, factor));
}

// first * second, formed in the destination's room.
Word productInto(OddFactorialDestination& destination, const MagnitudeBlock& first, const MagnitudeBlock& second) {
    const Word count = first.count() + second.count();
    Limb* room = destination.reserve(count);
    multiplyLimbsLongerFirst(room, first.data(), first.count(), second.data(), second.count());
    return significantLimbs(room, count);
}

// The last step, R^2 D, formed in the destination.
Word squareTimesInto(OddFactorialDestination& destination, const MagnitudeBlock& power, const MagnitudeBlock& factor) {
    if (power.count() < Tuned::FactorialSquareThreshold) return productInto(destination, squareOf(power), factor);
    return productInto(destination, power, productOf(power, factor));
}

// D: the product of P_k^(2^(k - low)) for the bits high down to low of one
// digit, by Horner's rule on the short P_k.
MagnitudeBlock digitFactor(const OddPrimeSieve& sieve, Word n, int high, int low) {
    MagnitudeBlock factor = primesWithExponentBit(sieve, n, high);
    for (int bit = high - 1; bit >= low; --bit) factor = squareTimes(factor, primesWithExponentBit(sieve, n, bit));
    return factor;
}

// The bits of the exponents the next step takes from a power of this length.
int digitBitsFor(const MagnitudeBlock& power) noexcept {
    return power.count() < Tuned::FactorialSquareThreshold ? 1 : 2;
}

// R^(2^(bits - 1)): the power before the last squaring of a step.
MagnitudeBlock raisedForDigit(MagnitudeBlock power, int bits) {
    for (int step = 1; step < bits; ++step) power = squareOf(power);
    return power;
}

int highestBitOfWord(Word value) noexcept {
    int bit = -1;
    for (; value != 0; value >>= 1) ++bit;
    return bit;
}

}  // namespace

Word productOfLimbs(Limb* product, const Limb* factors, Word count) {
    if (count <= Tuned::FactorialLeafLimit) {  // a leaf, by single limbs (see kernel/tuning)
        product[0] = factors[0];
        Word length = 1;
        for (Word i = 1; i < count; ++i) {
            const Limb overflow = multiplyByLimb(product, length, factors[i]);
            if (overflow != 0) product[length++] = overflow;
        }
        return length;
    }
    const Word lowerCount = count / 2;
    ScratchLimbs halves(static_cast<std::size_t>(count));
    Limb* lower = halves.data();
    Limb* upper = lower + lowerCount;
    const Word lowerLength = productOfLimbs(lower, factors, lowerCount);
    const Word upperLength = productOfLimbs(upper, factors + lowerCount, count - lowerCount);
    clearLimbs(product, lowerLength + upperLength);
    multiplyLimbsLongerFirst(product, lower, lowerLength, upper, upperLength);
    return significantLimbs(product, lowerLength + upperLength);
}

Word oddFactorialFromOddRuns(Word n, OddFactorialDestination& destination) {
    // At most one packed limb per factor: fewer than n of them.
    ShortScratchLimbs<ShortPackedLimbs> packed(static_cast<std::size_t>(n));
    Word count = 0;
    Limb product = 1;
    for (Word run = n; run >= 3; run /= 2) {
        for (Word odd = 3; odd <= run; odd += 2) {
            Limb high;
            const Limb low = multiplyFull(product, static_cast<Limb>(odd), high);
            if (high == 0) {
                product = low;
                continue;
            }
            packed.data()[count++] = product;
            product = static_cast<Limb>(odd);
        }
    }
    packed.data()[count++] = product;
    Limb* room = destination.reserve(count);
    return productOfLimbs(room, packed.data(), count);
}

Word oddFactorialFromPrimes(Word n, OddFactorialDestination& destination) {
    const OddPrimeSieve sieve(n);
    const int topBit = highestBitOfWord(legendreExponent(n, 3));
    MagnitudeBlock power = primesWithExponentBit(sieve, n, topBit);
    if (topBit == 0) {
        Limb* room = destination.reserve(power.count());
        copyLimbs(room, power.data(), power.count());
        return power.count();
    }
    // high: the top bit of the next step's digit.
    for (int high = topBit - 1;;) {
        const int bits = std::min(digitBitsFor(power), high + 1);
        const int low = high - bits + 1;
        MagnitudeBlock raised = raisedForDigit(std::move(power), bits);
        if (low == 0) return squareTimesInto(destination, raised, digitFactor(sieve, n, high, 0));
        power = squareTimes(raised, digitFactor(sieve, n, high, low));
        high = low - 1;
    }
}

Word factorialTwoExponent(Word n) noexcept {
    return n - static_cast<Word>(__builtin_popcountll(static_cast<unsigned long long>(n)));
}

Word oddFactorial(Word n, OddFactorialDestination& destination) {
    if (n < 3) {
        Limb* room = destination.reserve(1);
        room[0] = 1;
        return 1;
    }
    if (n < Tuned::FactorialPrimeThreshold) return oddFactorialFromOddRuns(n, destination);
    return oddFactorialFromPrimes(n, destination);
}

}  // namespace quillon
