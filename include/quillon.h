/*
 * Quillon: exact arithmetic on signed integers of unbounded size.
 *
 * Public C interface shared by the four deliverables:
 *   libQuillon64u.so  64-bit processes, 16-bit text units
 *   libQuillon64.so   64-bit processes, 8-bit text units
 *   libQuillon32u.so  32-bit processes, 16-bit text units
 *   libQuillon32.so   32-bit processes, 8-bit text units
 *
 * Define QUILLON_TEXT16 before including this header when the host loads one
 * of the "u" deliverables; text then crosses the boundary as 16-bit units.
 *
 * Every integer at the boundary is a signed machine word (intptr_t) unless a
 * declaration says otherwise; limbs are unsigned machine words. In 32-bit
 * processes every export and both storage callbacks use stdcall.
 *
 * Each Z_ export writes its result into its first record argument and returns
 * it, except where a comment below names another destination; a record
 * declared const is only read. The reference manual is docs/reference.md (every
 * export, its special values and aliasing) beside the guide docs/guide.md
 * (records, the two storage modes, text lifetime and threads).
 * quillon_storage.h helps with host storage; quillon.hpp is a C++ value type.
 */
#ifndef QUILLON_H
#define QUILLON_H

#include <stddef.h>
#include <stdint.h>

/* The library's version. The build reads it from here, so this is the only
 * place it is written. */
#define QUILLON_VERSION_MAJOR 1
#define QUILLON_VERSION_MINOR 1
#define QUILLON_VERSION_PATCH 0
#define QUILLON_VERSION_STRING "1.1.0"

#if defined(__i386__) || defined(_M_IX86)
#define QUILLON_CALL __attribute__((stdcall))
#else
#define QUILLON_CALL
#endif

/* Calls from a host compiled by GCC go to the library through the host's
 * table of resolved addresses directly, not through a trampoline stub each
 * (what -fno-plt does for every function): the stub's extra jump is a
 * noticeable part of a call that works on a few limbs. The addresses are
 * then bound when the host loads the library rather than at the first
 * call. Define QUILLON_LAZY_BINDING before including this header to keep
 * the stubs. Other compilers ignore this (clang: build with -fno-plt). */
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(QUILLON_LAZY_BINDING)
#define QUILLON_IMPORT __attribute__((noplt))
#else
#define QUILLON_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef QUILLON_TEXT16
#ifdef __cplusplus
typedef char16_t QuillonText;
#else
typedef uint_least16_t QuillonText;
#endif
#else
typedef char QuillonText;
#endif

/* One limb: an unsigned machine word. Limb arrays are least significant first. */
typedef uintptr_t QuillonLimb;

/* The number record: five machine words, shared with the host. */
typedef struct Z {
    intptr_t Sign;         /* -1, 0 or +1 */
    intptr_t Kind;         /* one of the ZKind codes */
    intptr_t LocalStorage; /* 0: host callbacks own Limbs; any other value (-1 too): the library */
    intptr_t LastIndex;    /* number of limbs minus one */
    QuillonLimb *Limbs;    /* LastIndex + 1 limbs */
} Z;

/* Every export reads its operands by their value: zero limbs above the top
 * one are not significant, and a record without limbs (Limbs null) reads as
 * the one limb 0. Z_Copy alone copies its source as it is. */

enum ZKind {
    ZKind_Error = -2,
    ZKind_Infinity = -1,
    ZKind_Zero = 0,
    ZKind_One = 1,
    ZKind_Number = 2
};

/* Host storage callbacks, registered with Z_Init and called for records with
 * LocalStorage == 0: (record, upper index = limb count - 1).
 *   dim:   leave record->Limbs pointing at upper index + 1 limbs, all zero.
 *   reDim: the same size, keeping the first limbs (as many as the old and the
 *          new size share) and with every added limb zero; the array may move.
 * Take the size from the upper index only: Sign, Kind and LastIndex are set by
 * the library after the callback returns. A callback that leaves Limbs null
 * makes the record the error value. quillon_storage.h has a ready pair. */
typedef void(QUILLON_CALL *ZStorageCallback)(Z *record, intptr_t upperIndex);

/* Storage protocol */

/* Registers the host storage callbacks for every record with LocalStorage == 0;
 * returns 0. Call it before any thread uses such a record. */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_Init(ZStorageCallback dimCallback, ZStorageCallback reDimCallback);
/* Brings z into normal form (leading zero limbs dropped, Kind 0 or 1 where due); returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Simplify(Z *z);

/* Constructors, accessors, copy and comparison */

/* z := 0; returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Zero(Z *z);
/* z := sign (-1 or +1); returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_One(Z *z, intptr_t sign);
/* z := the infinity of sign (-1 or +1); returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Infinity(Z *z, intptr_t sign);
/* z := the error value; returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Error(Z *z);
/* z := value; returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Set(Z *z, int64_t value);
/* The value of z, saturated to the int64_t range (infinities too); 0 for the error value. */
QUILLON_IMPORT int64_t QUILLON_CALL Z_Get(const Z *z);
/* 1 when the magnitude stored in z's limbs is below 2^63, else 0 (special values give 1). */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_IsQuad(const Z *z);
/* 1 when z's magnitude is 0 (so also for the error value and the infinities), else 0. */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_IsZero(const Z *z);
/* z's Sign field: -1, 0 or +1 (0 for zero and the error value). */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_Sign(const Z *z);
/* z := |z| (an infinity becomes +infinity); returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Abs(Z *z);
/* z := -z (an infinity changes sign); returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Neg(Z *z);
/* destination := source (in its own storage mode); returns destination. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Copy(Z *destination, const Z *source);
/* -1, 0 or +1 as a < b, a == b, a > b, by Sign and then magnitude (special values count as magnitude 0). */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_Compare(const Z *a, const Z *b);

/* Linear limb primitives; every length is a count of bytes, and the first
 * array is the one changed in place. */

/* destination += operand; returns the carry out (0 or 1). */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_Add(QuillonLimb *destination, intptr_t destinationBytes,
                                           const QuillonLimb *operand, intptr_t operandBytes);
/* destination -= operand; returns the borrow out (0 or 1). */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_Subtract(QuillonLimb *destination, intptr_t destinationBytes,
                                                const QuillonLimb *operand, intptr_t operandBytes);
/* destination += value; returns the carry out (0 or 1). */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_AddInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                  QuillonLimb value);
/* destination -= value; returns the borrow out (0 or 1). */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_SubtractInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                       QuillonLimb value);
/* destination *= value; returns the limb carried out of the top. */
QUILLON_IMPORT QuillonLimb QUILLON_CALL MemoryArithmetic_MultiplyInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                          QuillonLimb value);
/* destination := destination / divisor (rounded down); returns the remainder. */
QUILLON_IMPORT QuillonLimb QUILLON_CALL MemoryArithmetic_DivideInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                        QuillonLimb divisor);
/* -1, 0 or +1 as first < second, first == second, first > second (unsigned, lengths may differ). */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_Compare(const QuillonLimb *first, intptr_t firstBytes,
                                               const QuillonLimb *second, intptr_t secondBytes);
/* Shifts destination in place by bitCount (|bitCount| < limb bits; > 0 toward the top); returns the bits shifted out. */
QUILLON_IMPORT QuillonLimb QUILLON_CALL MemoryArithmetic_Shift(QuillonLimb *destination, intptr_t destinationBytes,
                                                intptr_t bitCount);
/* Bit bitIndex of array: 0 or 1. */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_GetBit(const QuillonLimb *array, intptr_t bitIndex);
/* Sets bit bitIndex of array to bitValue (0 or 1) in place; returns 0. */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_SetBit(QuillonLimb *array, intptr_t bitIndex, intptr_t bitValue);
/* Index of the highest set bit of array, -1 when all its bits are 0. */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_SearchHighestBit(const QuillonLimb *array, intptr_t arrayBytes);

/* Limb product and division */

/* destination := first * second; destination holds firstBytes + secondBytes, zero on entry; returns 0. */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_Multiplication(QuillonLimb *destination, const QuillonLimb *first,
                                                      intptr_t firstBytes, const QuillonLimb *second,
                                                      intptr_t secondBytes);
/* quotient := dividend * 256^dividendOffsetBytes / divisor, remainder (unless null) := the remainder;
 * returns 1, or 0 (nothing written) when the divisor is 0. */
QUILLON_IMPORT intptr_t QUILLON_CALL MemoryArithmetic_Division(QuillonLimb *quotient, const QuillonLimb *dividend,
                                                intptr_t dividendBytes, const QuillonLimb *divisor,
                                                intptr_t divisorBytes, QuillonLimb *remainder,
                                                intptr_t dividendOffsetBytes);

/* Hexadecimal limb text */

/* A new limb array read from hexadecimal text, null for an empty text; it lives until unload (never freed by the caller). */
QUILLON_IMPORT QuillonLimb *QUILLON_CALL MemoryArithmetic_Number(const QuillonText *text, intptr_t unused);
/* The hexadecimal text of array (a text result, see below). */
QUILLON_IMPORT const QuillonText *QUILLON_CALL MemoryArithmetic_String(const QuillonLimb *array, intptr_t arrayBytes);

/* Signed arithmetic. Division rounds the quotient toward zero and gives a
 * non-zero remainder the divisor's sign: -7 / 2 is -3 and -7 mod 2 is 1. */

/* a := a + b; returns a. a and b may be one record. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Add(Z *a, const Z *b);
/* a := a - b; returns a. a and b may be one record. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Subtract(Z *a, const Z *b);
/* a := a * b; returns a. a and b may be one record. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Multiply(Z *a, const Z *b);
/* z := |z| * 2^bitCount, or |z| / 2^-bitCount rounded toward zero, keeping z's sign; returns z. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Shift(Z *z, intptr_t bitCount);
/* a := a / b (toward zero) and, unless null, remainder := the remainder (divisor's sign); returns a.
 * remainder must differ from a; b may be a or remainder. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Divide(Z *a, const Z *b, Z *remainder);
/* a := the remainder of a / b (divisor's sign); returns a. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Modulo(Z *a, const Z *b);

/* Number theory */

/* base := base^exponent, reduced by modulus after every product unless modulus is null; returns base.
 * exponent and modulus may be base. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Power(Z *base, const Z *exponent, const Z *modulus);
/* The same as Z_Power: base := base^exponent (mod modulus); returns base. */
QUILLON_IMPORT Z *QUILLON_CALL Z_PowerModulo(Z *base, const Z *exponent, const Z *modulus);
/* destination := 10^exponent (0 for a negative exponent); returns destination. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Ten(Z *destination, int64_t exponent);
/* destination := the greatest common divisor of a and b, negative when an operand is (an operand 0 gives
 * the other); returns destination, which may be a or b. */
QUILLON_IMPORT Z *QUILLON_CALL Z_GreatestCommonDivisor(Z *destination, const Z *a, const Z *b);
/* destination := the least common multiple of a and b, negative only when both are; returns destination,
 * which may be a or b. */
QUILLON_IMPORT Z *QUILLON_CALL Z_LeastCommonMultiple(Z *destination, const Z *a, const Z *b);
/* x := x * (x + 1) * ... * (x + count - 1), the rising factorial; returns x. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Pochhammer(Z *x, intptr_t count);
/* x := n! for the value n of x (1 for n <= 0); returns x. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Factorial(Z *x);
/* An estimate of log10 |z|; -infinity when the magnitude is 0 (special values included). */
QUILLON_IMPORT double QUILLON_CALL Z_Log(const Z *z);
/* destination := a uniform random integer between 0 and bound inclusive (bound's sign); returns destination.
 * destination may be bound. Not for cryptography. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Random(Z *destination, const Z *bound);

/* Decimal text, binary records, diagnostics.
 * A text result stays valid until the calling thread's next text-handling call
 * (Z_String_DLL, MemoryArithmetic_String, Z_Number, MemoryArithmetic_Number, Z_Debug):
 * copy it before the next one. The caller never frees it.
 * The file argument of Z_Write and Z_Read is a stdio FILE * cast to intptr_t;
 * the values 0 to 15 name the library's own (always empty) file table. A record
 * that Z_Read reads completely is left in normal form (a record written by a
 * 64-bit build loses the zero top limbs it has in a 32-bit build). */

/* destination := the number read leniently from text (grammar in docs/number-grammar.md); returns destination. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Number(Z *destination, const QuillonText *text);
/* The decimal text of z ("Error", "Infinity" and "-Infinity" for the special values), a text result. */
QUILLON_IMPORT const QuillonText *QUILLON_CALL Z_String_DLL(const Z *z);
/* Writes z to file as a binary record; returns the bytes written, 0 on failure. */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_Write(intptr_t file, const Z *z);
/* destination := the binary record read from file; returns destination, or null when the record is short. */
QUILLON_IMPORT Z *QUILLON_CALL Z_Read(intptr_t file, Z *destination);
/* Diagnostic entry point: changes nothing and returns 0. */
QUILLON_IMPORT intptr_t QUILLON_CALL Z_Debug(const Z *z, intptr_t detail);

#ifdef __cplusplus
}
#endif

#endif /* QUILLON_H */
