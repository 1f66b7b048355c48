#include "size_limit.h"

#include <math.h>

/* A finite value other than zero. */
static int isFiniteNonZero(Z *z) { return z->Kind == ZKind_Number || z->Kind == ZKind_One; }

/* |z| as a floating-point number (infinite beyond the double range). */
static double magnitudeOf(Z *z) {
    if (Z_IsQuad(z)) return fabs((double)Z_Get(z));
    return pow(10.0, Z_Log(z));
}

/* log10 of the product first (first + 1) ... (first + count - 1), first >= 1.
 * The log-gamma difference loses its precision when the run is short beside
 * its first factor; there every factor is close to the middle one. */
static double runLog10(double first, double count) {
    if (count < 1) return 0.0;
    if (first > 1e6 * count) return count * log10(first + (count - 1) / 2);
    return (lgamma(first + count) - lgamma(first)) / log(10.0);
}

/* The digit count of a magnitude whose decimal logarithm is log10 (at or
 * above 0): exact except when the logarithm is within rounding of an integer. */
static double digitsOf(double log10) { return floor(log10) + 1; }

double powerDigits(Z *base, Z *exponent) {
    if (base->Kind != ZKind_Number || !isFiniteNonZero(exponent) || exponent->Sign != 1) return 0.0;
    return digitsOf(magnitudeOf(exponent) * Z_Log(base));
}

/* The library takes the count of a factorial from Z_Get, as here; a count
 * beyond the machine word is estimated from its own size, not the largest
 * word that Z_Get gives for it. */
double factorialDigits(Z *x) {
    if (!Z_IsQuad(x)) return x->Kind == ZKind_Number && x->Sign > 0 ? digitsOf(runLog10(1.0, magnitudeOf(x))) : 0.0;
    int64_t count = Z_Get(x);
    return count < 2 ? 0.0 : digitsOf(runLog10(1.0, (double)count));
}

/* A run that crosses zero ends as 0, but the library still multiplies its
 * negative and its positive part, each as long as a factorial. */
double risingDigits(Z *x, intptr_t count) {
    if (count < 2 || !isFiniteNonZero(x)) return 0.0;
    double first = x->Sign * magnitudeOf(x);
    double last = first + ((double)count - 1);
    if (first >= 1) return digitsOf(runLog10(first, (double)count));
    if (last <= -1) return digitsOf(runLog10(-last, (double)count));
    return digitsOf(fmax(runLog10(1.0, last), runLog10(1.0, -first)));
}

/* A left shift dimensions the record first, whatever value it holds. */
double shiftDigits(Z *x, intptr_t bitCount) {
    if (bitCount <= 0) return 0.0;
    return digitsOf((double)bitCount * log10(2.0) + fmax(Z_Log(x), 0.0));
}
