/* Printing results on standard output. */
#ifndef ZCALC_OUTPUT_H
#define ZCALC_OUTPUT_H

#include "records.h"

/* Prints value on a line of its own. An integer with more than twice
 * shownDigits digits shows only its first and last shownDigits digits and its
 * digit count (shownDigits 0 shows every digit). Special values print as the
 * library names them; scratch is a record the function may overwrite. */
void printValue(Value value, long long shownDigits, Z *scratch);

#endif
