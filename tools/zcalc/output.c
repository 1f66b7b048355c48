/*
 * Writes one result per line, choosing the form by the kind of value: library text for integers
 * and infinities, abbreviated where asked, and 15 significant digits for estimates.
 */
#include "output.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* "1234...6789 (1000 digits)" for a long run of digits. */
static void printDigits(const char *text, long long shownDigits) {
    const char *digits = text[0] == '-' ? text + 1 : text;
    size_t digitCount = strlen(digits);
    /* With shownDigits 10, 20 digits are printed whole and 21 are cut. Doubling as unsigned keeps
       the largest long long from overflowing. */
    if (shownDigits <= 0 || digitCount <= 2 * (unsigned long long)shownDigits) {
        puts(text);
        return;
    }
    size_t shown = (size_t)shownDigits;
    fwrite(text, 1, (size_t)(digits - text) + shown, stdout);
    printf("...%s (%zu digits)\n", digits + digitCount - shown, digitCount);
}

void printValue(Value value, long long shownDigits, Z *scratch) {
    if (value.integer != NULL) {
        if (value.integer->Kind < 0) puts(Z_String_DLL(value.integer));
        else printDigits(Z_String_DLL(value.integer), shownDigits);
    } else if (isinf(value.real)) {
        puts(Z_String_DLL(Z_Infinity(scratch, value.real < 0 ? -1 : 1)));
    } else {
        printf("%.15g\n", value.real);
    }
    fflush(stdout);
}
