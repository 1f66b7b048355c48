// Thresholds for 32-bit limbs. Included by kernel/tuning.hpp only.
//
// Measured on: the 64-bit development machine, GCC 12, 2026-12 (by hand,
// before the tuning program existed; the next run of bench/tune rewrites this).
#pragma once

namespace quillon {

template <>
struct Tuning<32> {
    // Product (limbs of the shorter operand, both operands for the splits).
    static constexpr Word KaratsubaThreshold = 52;
    static constexpr Word Toom3Threshold = 150;
    static constexpr Word Toom4Threshold = 400;  // Toom-4, roughly balanced operands
    static constexpr Word TransformThreshold = 1000;
    // Cost of one transform point in units of n^1.465 of the five-product split.
    static constexpr double TransformPointCost = 1.8;
    // Division: below this many divisor limbs the schoolbook long division.
    static constexpr Word DivisionRecursionThreshold = 80;
    // Newton reciprocal: below this many divisor limbs one long division.
    static constexpr Word NewtonReciprocalThreshold = 60;
    // Division through the divisor's Newton reciprocal from this many
    // divisor and quotient limbs.
    static constexpr Word NewtonDivisionThreshold = 65536;
    // gcd: the half-gcd from this many limbs of the pair, Lehmer's method
    // below; the half-gcd recurses on problems of at least
    // HalfGcdRecursionThreshold limbs and takes Lehmer steps below (by hand,
    // 2026-12-22: the crossovers of one half-gcd step against Lehmer's
    // method, and the fastest recursion start for 4000-limb gcds).
    static constexpr Word HalfGcdThreshold = 1250;
    static constexpr Word HalfGcdRecursionThreshold = 300;
    // Decimal conversion.
    static constexpr Word ReciprocalThreshold = 40;        // limbs of a power of ten
    static constexpr Word SplitConversionThreshold = 64;   // limbs, formatting
    static constexpr Word SplitParseThreshold = 1200;      // digits, parsing
    // Limbs of the largest table of powers kept across calls (2 MB).
    static constexpr Word DecimalPowerCacheLimbs = Word{1} << 19;
    // Factorials (kernel/factorial_primes.cpp): the odd part from the primes
    // up to n from this n on, below it from the runs of odd numbers.
    static constexpr Word FactorialPrimeThreshold = 1200;
};

}  // namespace quillon
