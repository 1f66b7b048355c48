/* A C host of Quillon: a few exact results, first with records whose
 * storage the library owns, then with records on the program's own heap.
 * Builds with any of the four libraries; define QUILLON_TEXT16 (the
 * Quillon::Quillon64u and Quillon::Quillon32u targets and the u pkg-config
 * files do) for the 16-bit text builds. */
#include <stdio.h>

#include <quillon.h>
#include <quillon_storage.h>

/* Decimal text crosses the boundary in QuillonText units: char, or 16-bit
 * units with QUILLON_TEXT16. Digits and signs are ASCII in both. */
static void print_number(const char *label, Z *z) {
    const QuillonText *text = Z_String_DLL(z);
    printf("%s = ", label);
    for (; *text != 0; ++text) putchar((char)*text);
    putchar('\n');
}

static Z *set_decimal(Z *z, const char *digits) {
    QuillonText text[128];
    size_t length = 0;
    for (; digits[length] != 0 && length + 1 < sizeof text / sizeof text[0]; ++length)
        text[length] = (QuillonText)digits[length];
    text[length] = 0;
    return Z_Number(z, text);
}

int main(void) {
    /* Library storage (LocalStorage non-zero): no Z_Init, no callbacks. These
     * limbs stay with the records until the library unloads. */
    Z a = QUILLON_LIBRARY_RECORD, b = QUILLON_LIBRARY_RECORD, remainder = QUILLON_LIBRARY_RECORD;
    Z sum = QUILLON_HOST_RECORD;
    int k;

    /* Every operation writes its first record: a := a - b and so on. */
    Z_One(&a, 1);
    Z_Shift(&a, 127);
    Z_One(&b, 1);
    Z_Subtract(&a, &b);
    print_number("2^127 - 1", &a);

    Z_Set(&a, 30);
    Z_Factorial(&a);
    Z_Set(&b, 28);
    Z_Factorial(&b);
    Z_Divide(&a, &b, NULL);
    print_number("30! / 28!", &a);

    set_decimal(&a, "123456789012345678901234567890");
    Z_Multiply(&a, &a);
    print_number("123456789012345678901234567890^2", &a);

    /* The quotient rounds toward zero, the remainder takes the divisor's sign. */
    Z_Set(&a, -7);
    Z_Set(&b, 2);
    Z_Divide(&a, &b, &remainder);
    print_number("-7 / 2", &a);
    print_number("-7 % 2", &remainder);

    /* No call fails with a code: an undefined step leaves the error value. */
    Z_Set(&b, 0);
    Z_Divide(&a, &b, NULL);
    print_number("-3 / 0", &a);

    /* Host storage (LocalStorage 0): the heap callbacks of quillon_storage.h,
     * registered once; quillon_release gives a record's limbs back, so memory
     * follows the live values. */
    quillon_use_heap_storage();
    for (k = 0; k < 40; ++k) {
        Z term = QUILLON_HOST_RECORD;
        Z_Ten(&term, k);
        Z_Add(&sum, &term);
        quillon_release(&term);
    }
    print_number("10^0 + 10^1 + ... + 10^39", &sum);
    quillon_release(&sum);
    return a.Kind == ZKind_Error ? 0 : 1;
}
