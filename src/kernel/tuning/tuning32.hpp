// Thresholds for 32-bit limbs. Included by kernel/tuning.hpp only.
//
// Written by the tuning program (bench/tune.sh): each threshold is the
// crossover it measured, stamped above it with the date, the processor and
// the compiler of the measurement. Re-run the program to change a value; it
// keeps every other line of this file as it is.
#pragma once

namespace quillon {

template <>
struct Tuning<32> {
    // Product (limbs of the shorter operand, both operands for the splits).
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32, after the product rows and the
    // subtractive Karatsuba (by hand with the product methods; bench/tune.sh re-measures).
    static constexpr Word KaratsubaThreshold = 30;
    static constexpr Word KaratsubaSquareThreshold = 64;  // one operand passed twice
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 131 limbs.
    static constexpr Word Toom3Threshold = 131;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 197 limbs.
    static constexpr Word Toom4Threshold = 197;  // Toom-4, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: fitted with the point cost over 400 to 46689 limbs.
    static constexpr Word TransformThreshold = 1745;
    // Cost of one transform point in units of n^1.465 of the five-product split.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: fitted from 1745 limbs.
    static constexpr double TransformPointCost = 1.805;
    // Division: below this many divisor limbs the schoolbook long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 44 divisor limbs.
    static constexpr Word DivisionRecursionThreshold = 44;
    // Newton reciprocal: below this many divisor limbs one long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 78 divisor limbs.
    static constexpr Word NewtonReciprocalThreshold = 78;
    // Division through Newton reciprocals of the divisor's top limbs from
    // this many divisor and quotient limbs (kernel/division.cpp).
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 11414 divisor and quotient limbs.
    static constexpr Word NewtonDivisionThreshold = 11414;
    // The windows the quotient (or the divisor, when shorter) is cut into
    // there, each through the reciprocal of the divisor's top limbs (by hand,
    // 2026-12-22: 2n/n divisions of 2048 to 65536 limbs through one to four
    // windows, each timed against GMP's in the same run; 3 and 4 tie).
    static constexpr Word NewtonDivisionWindows = 3;
    // gcd: the half-gcd from this many limbs of the pair, Lehmer's method
    // below; the half-gcd recurses on problems of at least
    // HalfGcdRecursionThreshold limbs and takes Lehmer steps below (by hand,
    // 2026-12-22: the crossovers of one half-gcd step against Lehmer's
    // method, and the fastest recursion start for 4000-limb gcds).
    static constexpr Word HalfGcdThreshold = 1250;
    static constexpr Word HalfGcdRecursionThreshold = 300;
    // Decimal conversion.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 86 power limbs.
    static constexpr Word ReciprocalThreshold = 86;  // limbs of a power of ten
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 15 limbs.
    static constexpr Word SplitConversionThreshold = 15;  // limbs, formatting
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 1373 digits.
    static constexpr Word SplitParseThreshold = 1373;  // digits, parsing
    // Limbs of the largest table of powers kept across calls (2 MB): a bound
    // on memory, chosen, not a crossover, so the tuning program leaves it.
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
