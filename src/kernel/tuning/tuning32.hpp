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
    // Decimal conversion.
    static constexpr Word ReciprocalThreshold = 40;        // limbs of a power of ten
    static constexpr Word SplitConversionThreshold = 64;   // limbs, formatting
    static constexpr Word SplitParseThreshold = 1200;      // digits, parsing
    // Limbs of the largest table of powers kept across calls (2 MB).
    static constexpr Word DecimalPowerCacheLimbs = Word{1} << 19;
    // Factorials (kernel/factorial_primes.cpp): the odd part from the primes
    // up to n from this n on, below it from the runs of odd numbers.
    static constexpr Word FactorialPrimeThreshold = 1200;
    // Limbs of the power from which each step by the bits of the exponents
    // multiplies twice instead of squaring.
    static constexpr Word FactorialSquareThreshold = 2500;
    // Modular powers (kernel/power_modulo.cpp): odd moduli of up to this
    // many limbs take Montgomery reduction; other moduli of at least the
    // threshold's limbs reduce through their reciprocal, shorter ones by a
    // long division.
    static constexpr Word PowerModuloMontgomeryLimit = 320;
    static constexpr Word PowerModuloReciprocalThreshold = 1024;
};

}  // namespace quillon
