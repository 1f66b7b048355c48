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
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 35 limbs, whole operations best from 39.
    static constexpr Word KaratsubaThreshold = 39;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 62 limbs, whole operations best from 77.
    static constexpr Word KaratsubaSquareThreshold = 77;  // one operand passed twice
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 258 limbs, whole operations best from 117.
    static constexpr Word Toom3Threshold = 117;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 965 limbs, whole operations best from 1930.
    static constexpr Word Toom4Threshold = 1930;  // Toom-4, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 1447 limbs.
    static constexpr Word Toom6Threshold = 1447;  // Toom-6, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 5992 limbs.
    static constexpr Word Toom8Threshold = 5992;  // Toom-8, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 382 limbs of the shorter operand.
    static constexpr Word Toom62Threshold = 382;  // shorter operand: pieces of three times it, Toom-6/2
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: fitted with the point cost over 400 to 46689 limbs.
    static constexpr Word TransformThreshold = 448;
    // Cost of one transform point in units of n^1.465 of the five-product split.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: fitted from 448 limbs.
    static constexpr double TransformPointCost = 1.902;
    // Division: below this many divisor limbs the schoolbook long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 88 divisor limbs, whole operations best from 78.
    static constexpr Word DivisionRecursionThreshold = 78;
    // Newton reciprocal: below this many divisor limbs one long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 78 divisor limbs.
    static constexpr Word NewtonReciprocalThreshold = 78;
    // The windows the quotient (or the divisor, when shorter) is cut into by
    // the division through Newton reciprocals of the divisor's top limbs.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: the fastest of 1 to 5 windows (n = 8192, 16384, 65536).
    static constexpr Word NewtonDivisionWindows = 3;
    // That division from this many divisor and quotient limbs
    // (kernel/division.cpp), the block division below.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 8095 divisor and quotient limbs.
    static constexpr Word NewtonDivisionThreshold = 8095;
    // Divisions through a reciprocal (kernel/reciprocal.cpp): from this many
    // limbs of the shorter operand their products are taken whole, the fixed
    // operands of several windows transformed once; below, Mulders' short
    // products. Chosen on whole divisions (2n/n through Newton reciprocals,
    // n = 8192, 16384, 65536; 2m/m by a reciprocal computed beforehand, m =
    // 2048, 8192, 32768), as TransformThreshold is on products.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: the fastest for whole divisions through reciprocals.
    static constexpr Word DivisionTransformThreshold = 2189;
    // gcd: the half-gcd from this many limbs of the pair, Lehmer's method
    // below; the half-gcd recurses on problems of at least
    // HalfGcdRecursionThreshold limbs and takes Lehmer steps below.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 191 limbs.
    static constexpr Word HalfGcdThreshold = 191;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 69 limbs.
    static constexpr Word HalfGcdRecursionThreshold = 69;
    // Decimal conversion.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 69 power limbs.
    static constexpr Word ReciprocalThreshold = 69;  // limbs of a power of ten
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 14 limbs, whole operations best from 20.
    static constexpr Word SplitConversionThreshold = 20;  // limbs, formatting
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 555 digits.
    static constexpr Word SplitParseThreshold = 554;  // digits, parsing
    // Parsing: the odd parts of the powers from this many limbs kept
    // transformed in the cached tables (text/decimal_powers.cpp); swept as
    // the kept operand's product against the tuned product, by a value 1.43
    // times the odd part's limbs.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 1955 odd-part limbs.
    static constexpr Word TransformedPowerThreshold = 1955;  // limbs of an odd part of a power of ten
    // Limbs of the largest table of powers kept across calls (2 MB): a bound
    // on memory, chosen, not a crossover, so the tuning program leaves it.
    static constexpr Word DecimalPowerCacheLimbs = Word{1} << 19;
    // Factorials (kernel/factorial_primes.cpp): the odd part from the primes
    // up to n from this n on, below it from the runs of odd numbers.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 802 (n of n!).
    static constexpr Word FactorialPrimeThreshold = 802;
    // Limbs of the power from which a step takes two bits of the exponents
    // and multiplies twice instead of squaring last and multiplying.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: the fastest for whole odd parts of n! (n = 100000, 400000).
    static constexpr Word FactorialSquareThreshold = 8000;
    // The product tree of the prime powers multiplies leaves of up to this
    // many one-limb factors in one at a time, by single limbs.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 48 factors.
    static constexpr Word FactorialLeafLimit = 47;
    // Modular powers (kernel/power_modulo.cpp): odd moduli of up to this
    // many limbs take Montgomery reduction; an even modulus splits into its
    // odd part and its power of two when the shorter of them is at most this
    // long; other moduli of at least the threshold's limbs reduce through
    // their reciprocal, shorter ones by a long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 248 modulus limbs.
    static constexpr Word PowerModuloMontgomeryLimit = 247;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m32: crossover at 89 modulus limbs.
    static constexpr Word PowerModuloReciprocalThreshold = 89;
    // Copies of records (kernel/linear.hpp copyLongArray): from the first to
    // below the second of these many limbs the AVX2 copy, memcpy outside.
    // Not swept by the tuning program, nor timed -m32: the byte range
    // measured for 64-bit limbs (tuning64.hpp) in 32-bit limbs.
    static constexpr Word VectorCopyMinimumLimbs = 640;
    static constexpr Word VectorCopyLimitLimbs = 6144;
};

}  // namespace quillon
