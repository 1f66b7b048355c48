/* A C host of Quillon: a few exact results with records whose storage the
 * library owns. Builds with any of the four libraries; define QUILLON_TEXT16
 * (the Quillon::Quillon64u and Quillon::Quillon32u targets and the u
 * pkg-config files do) for the 16-bit text builds. */
#include <stdio.h>

#include <quillon.h>

/* LocalStorage non-zero: the library owns the limbs, so no Z_Init and no
 * storage callbacks are needed. Such limbs live until the library unloads. */
#define LIBRARY_RECORD {0, ZKind_Zero, 1, 0, NULL}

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
    Z a = LIBRARY_RECORD, b = LIBRARY_RECORD, remainder = LIBRARY_RECORD;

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
    return a.Kind == ZKind_Error ? 0 : 1;
}
