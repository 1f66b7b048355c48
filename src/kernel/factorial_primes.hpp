// The odd part of a factorial from the primes up to it.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

// Where the odd part of a factorial is written: room for it, asked for once,
// just before the last product is formed there.
class OddFactorialDestination {
public:
    // Zero-filled room for limbCount limbs, separate from the library's
    // scratch; may throw AllocationFailure.
    virtual Limb* reserve(Word limbCount) = 0;

protected:
    ~OddFactorialDestination() = default;
};

// The odd part of n! for n >= 0: n! / 2^(n - popcount(n)). Written into the
// room the destination reserves (at least one limb; the top limbs may be
// zero); returns its number of significant limbs. Scratch comes from the
// working heap; throws AllocationFailure when it cannot be had.
Word oddFactorial(Word n, OddFactorialDestination& destination);

// The two ways oddFactorial chooses between, for n >= 3: the product of
// the runs of odd numbers 3, 5, ..., n / 2^i (every i), and the powers of
// the primes up to n, by the bits of their exponents.
Word oddFactorialFromOddRuns(Word n, OddFactorialDestination& destination);
Word oddFactorialFromPrimes(Word n, OddFactorialDestination& destination);

// The exponent of 2 in n! (Legendre's formula, which for 2 is n minus the
// number of set bits of n).
Word factorialTwoExponent(Word n) noexcept;

// The product of factors[0 .. count) (count >= 1, each factor non-zero) in
// product[0 .. count), by a balanced product tree; returns its significant
// limbs. product is separate from the factors.
Word productOfLimbs(Limb* product, const Limb* factors, Word count);

}  // namespace quillon
