/*
 * Size estimates taken before the operations whose results grow fastest, so
 * that zcalc can refuse a result that would exceed its digit limit before the
 * library starts on it. Each estimate is the number of decimal digits of the
 * largest product the operation builds (which is the result, except for a
 * rising factorial whose run crosses zero), or 0 when the operation builds no
 * large product at all (special values, exponents below one, right shifts).
 * They come from the operands' decimal logarithms (Z_Log) and give the exact
 * digit count but where the logarithm lies within rounding of an integer
 * (an exact power of ten, say), where they may be one digit short; they may
 * be infinite.
 */
#ifndef ZCALC_SIZE_LIMIT_H
#define ZCALC_SIZE_LIMIT_H

#include <stdint.h>

#include "quillon.h"

double powerDigits(Z *base, Z *exponent);
double factorialDigits(Z *x);
double risingDigits(Z *x, intptr_t count);
double shiftDigits(Z *x, intptr_t bitCount);

#endif
