// Thresholds for 64-bit limbs. Included by kernel/tuning.hpp only.
//
// Written by the tuning program (bench/tune.sh): each threshold is the
// crossover it measured, stamped above it with the date, the processor and
// the compiler of the measurement. Re-run the program to change a value; it
// keeps every other line of this file as it is.
#pragma once

namespace quillon {

template <>
struct Tuning<64> {
    // Product (limbs of the shorter operand, both operands for the splits).
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 28 limbs.
    static constexpr Word KaratsubaThreshold = 28;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 62 limbs, whole operations best from 55.
    static constexpr Word KaratsubaSquareThreshold = 55;  // one operand passed twice
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 117 limbs.
    static constexpr Word Toom3Threshold = 117;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 311 limbs.
    static constexpr Word Toom4Threshold = 311;  // Toom-4, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 466 limbs.
    static constexpr Word Toom6Threshold = 466;  // Toom-6, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 621 limbs.
    static constexpr Word Toom8Threshold = 621;  // Toom-8, roughly balanced operands
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 154 limbs of the shorter operand.
    static constexpr Word Toom62Threshold = 154;  // shorter operand: pieces of three times it, Toom-6/2
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: fitted with the point cost over 400 to 46689 limbs.
    static constexpr Word TransformThreshold = 400;
    // Cost of one transform point in units of n^1.465 of the five-product split.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: fitted from 400 limbs.
    static constexpr double TransformPointCost = 1.379;
    // Division: below this many divisor limbs the schoolbook long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 70 divisor limbs, whole operations best from 47.
    static constexpr Word DivisionRecursionThreshold = 47;
    // Newton reciprocal: below this many divisor limbs one long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 50 divisor limbs, whole operations best from 56.
    static constexpr Word NewtonReciprocalThreshold = 56;
    // The windows the quotient (or the divisor, when shorter) is cut into by
    // the division through Newton reciprocals of the divisor's top limbs.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: the fastest of 1 to 5 windows (n = 8192, 16384, 65536).
    static constexpr Word NewtonDivisionWindows = 3;
    // That division from this many divisor and quotient limbs
    // (kernel/division.cpp), the block division below.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 4072 divisor and quotient limbs.
    static constexpr Word NewtonDivisionThreshold = 4072;
    // Divisions through a reciprocal (kernel/reciprocal.cpp): from this many
    // limbs of the shorter operand their products are taken whole, the fixed
    // operands of several windows transformed once; below, Mulders' short
    // products. Chosen on whole divisions (2n/n through Newton reciprocals,
    // n = 8192, 16384, 65536; 2m/m by a reciprocal computed beforehand, m =
    // 2048, 8192, 32768), as TransformThreshold is on products.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: the fastest for whole divisions through reciprocals.
    static constexpr Word DivisionTransformThreshold = 705;
    // gcd: the half-gcd from this many limbs of the pair, Lehmer's method
    // below; the half-gcd recurses on problems of at least
    // HalfGcdRecursionThreshold limbs and takes Lehmer steps below.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 331 limbs.
    static constexpr Word HalfGcdThreshold = 331;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 121 limbs.
    static constexpr Word HalfGcdRecursionThreshold = 121;
    // Decimal conversion.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 69 power limbs.
    static constexpr Word ReciprocalThreshold = 69;  // limbs of a power of ten
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 8 limbs, whole operations best from 18.
    static constexpr Word SplitConversionThreshold = 18;  // limbs, formatting
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 873 digits.
    static constexpr Word SplitParseThreshold = 872;  // digits, parsing
    // Parsing: the odd parts of the powers from this many limbs kept
    // transformed in the cached tables (text/decimal_powers.cpp); swept as
    // the kept operand's product against the tuned product, by a value 1.43
    // times the odd part's limbs.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 629 odd-part limbs.
    static constexpr Word TransformedPowerThreshold = 629;  // limbs of an odd part of a power of ten
    // Limbs of the largest table of powers kept across calls (2 MB): a bound
    // on memory, chosen, not a crossover, so the tuning program leaves it.
    static constexpr Word DecimalPowerCacheLimbs = Word{1} << 18;
    // Factorials (kernel/factorial_primes.cpp): the odd part from the primes
    // up to n from this n on, below it from the runs of odd numbers.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 1584 (n of n!).
    static constexpr Word FactorialPrimeThreshold = 1584;
    // Limbs of the power from which a step takes two bits of the exponents
    // and multiplies twice instead of squaring last and multiplying.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: the fastest for whole odd parts of n! (n = 100000, 400000).
    static constexpr Word FactorialSquareThreshold = 2500;
    // The product tree of the prime powers multiplies leaves of up to this
    // many one-limb factors in one at a time, by single limbs.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 39 factors, whole operations best from 48.
    static constexpr Word FactorialLeafLimit = 47;
    // Modular powers (kernel/power_modulo.cpp): odd moduli of up to this
    // many limbs take Montgomery reduction; an even modulus splits into its
    // odd part and its power of two when the shorter of them is at most this
    // long; other moduli of at least the threshold's limbs reduce through
    // their reciprocal, shorter ones by a long division.
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 176 modulus limbs.
    static constexpr Word PowerModuloMontgomeryLimit = 175;
    // Measured 2026-12-22 on AMD EPYC, GCC 12.2.0 -m64: crossover at 89 modulus limbs.
    static constexpr Word PowerModuloReciprocalThreshold = 89;
    // Copies of records (kernel/linear.hpp copyLongArray): from the first to
    // below the second of these many limbs the AVX2 copy, memcpy outside.
    // Not swept by the tuning program: measured 2026-12-22 on AMD EPYC, GCC
    // 12.2.0 -m64 with a timing of both copies at 128 to 8192 64-bit limbs'
    // bytes, destinations 0 and 16 bytes off a 32-byte line.
    static constexpr Word VectorCopyMinimumLimbs = 320;
    static constexpr Word VectorCopyLimitLimbs = 3072;
};

}  // namespace quillon
