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

/* Host storage callbacks: (record, upper index = limb count - 1). */
typedef void(QUILLON_CALL *ZStorageCallback)(Z *record, intptr_t upperIndex);

/* Storage protocol */
intptr_t QUILLON_CALL Z_Init(ZStorageCallback dimCallback, ZStorageCallback reDimCallback);
Z *QUILLON_CALL Z_Simplify(Z *z);

/* Constructors, accessors, copy and comparison */
Z *QUILLON_CALL Z_Zero(Z *z);
Z *QUILLON_CALL Z_One(Z *z, intptr_t sign);
Z *QUILLON_CALL Z_Infinity(Z *z, intptr_t sign);
Z *QUILLON_CALL Z_Error(Z *z);
Z *QUILLON_CALL Z_Set(Z *z, int64_t value);
int64_t QUILLON_CALL Z_Get(Z *z);
intptr_t QUILLON_CALL Z_IsQuad(Z *z);
intptr_t QUILLON_CALL Z_IsZero(Z *z);
intptr_t QUILLON_CALL Z_Sign(Z *z);
Z *QUILLON_CALL Z_Abs(Z *z);
Z *QUILLON_CALL Z_Neg(Z *z);
Z *QUILLON_CALL Z_Copy(Z *destination, Z *source);
intptr_t QUILLON_CALL Z_Compare(Z *a, Z *b);

/* Linear limb primitives; every length is a count of bytes */
intptr_t QUILLON_CALL MemoryArithmetic_Add(QuillonLimb *destination, intptr_t destinationBytes,
                                           const QuillonLimb *operand, intptr_t operandBytes);
intptr_t QUILLON_CALL MemoryArithmetic_Subtract(QuillonLimb *destination, intptr_t destinationBytes,
                                                const QuillonLimb *operand, intptr_t operandBytes);
intptr_t QUILLON_CALL MemoryArithmetic_AddInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                  QuillonLimb value);
intptr_t QUILLON_CALL MemoryArithmetic_SubtractInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                       QuillonLimb value);
QuillonLimb QUILLON_CALL MemoryArithmetic_MultiplyInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                          QuillonLimb value);
QuillonLimb QUILLON_CALL MemoryArithmetic_DivideInteger(QuillonLimb *destination, intptr_t destinationBytes,
                                                        QuillonLimb divisor);
intptr_t QUILLON_CALL MemoryArithmetic_Compare(const QuillonLimb *first, intptr_t firstBytes,
                                               const QuillonLimb *second, intptr_t secondBytes);
QuillonLimb QUILLON_CALL MemoryArithmetic_Shift(QuillonLimb *destination, intptr_t destinationBytes,
                                                intptr_t bitCount);
intptr_t QUILLON_CALL MemoryArithmetic_GetBit(const QuillonLimb *array, intptr_t bitIndex);
intptr_t QUILLON_CALL MemoryArithmetic_SetBit(QuillonLimb *array, intptr_t bitIndex, intptr_t bitValue);
intptr_t QUILLON_CALL MemoryArithmetic_SearchHighestBit(const QuillonLimb *array, intptr_t arrayBytes);

/* Limb product and division */
intptr_t QUILLON_CALL MemoryArithmetic_Multiplication(QuillonLimb *destination, const QuillonLimb *first,
                                                      intptr_t firstBytes, const QuillonLimb *second,
                                                      intptr_t secondBytes);
intptr_t QUILLON_CALL MemoryArithmetic_Division(QuillonLimb *quotient, const QuillonLimb *dividend,
                                                intptr_t dividendBytes, const QuillonLimb *divisor,
                                                intptr_t divisorBytes, QuillonLimb *remainder,
                                                intptr_t dividendOffsetBytes);

/* Hexadecimal limb text */
QuillonLimb *QUILLON_CALL MemoryArithmetic_Number(const QuillonText *text, intptr_t unused);
const QuillonText *QUILLON_CALL MemoryArithmetic_String(const QuillonLimb *array, intptr_t arrayBytes);

/* Signed arithmetic */
Z *QUILLON_CALL Z_Add(Z *a, Z *b);
Z *QUILLON_CALL Z_Subtract(Z *a, Z *b);
Z *QUILLON_CALL Z_Multiply(Z *a, Z *b);
Z *QUILLON_CALL Z_Shift(Z *z, intptr_t bitCount);
Z *QUILLON_CALL Z_Divide(Z *a, Z *b, Z *remainder);
Z *QUILLON_CALL Z_Modulo(Z *a, Z *b);

/* Number theory */
Z *QUILLON_CALL Z_Power(Z *base, Z *exponent, Z *modulus);
Z *QUILLON_CALL Z_PowerModulo(Z *base, Z *exponent, Z *modulus);
Z *QUILLON_CALL Z_Ten(Z *destination, int64_t exponent);
Z *QUILLON_CALL Z_GreatestCommonDivisor(Z *destination, Z *a, Z *b);
Z *QUILLON_CALL Z_LeastCommonMultiple(Z *destination, Z *a, Z *b);
Z *QUILLON_CALL Z_Pochhammer(Z *x, intptr_t count);
Z *QUILLON_CALL Z_Factorial(Z *x);
double QUILLON_CALL Z_Log(Z *z);
Z *QUILLON_CALL Z_Random(Z *destination, Z *bound);

/* Decimal text, binary records, diagnostics.
 * A text result stays valid until the calling thread's next text-handling call
 * (Z_String_DLL, MemoryArithmetic_String, Z_Number, MemoryArithmetic_Number, Z_Debug).
 * The file argument of Z_Write and Z_Read is a stdio FILE * cast to intptr_t;
 * the values 0 to 15 name the library's own (always empty) file table. A record
 * that Z_Read reads completely is left in normal form (a record written by a
 * 64-bit build loses the zero top limbs it has in a 32-bit build). */
Z *QUILLON_CALL Z_Number(Z *destination, const QuillonText *text);
const QuillonText *QUILLON_CALL Z_String_DLL(Z *z);
intptr_t QUILLON_CALL Z_Write(intptr_t file, Z *z);
Z *QUILLON_CALL Z_Read(intptr_t file, Z *destination);
intptr_t QUILLON_CALL Z_Debug(Z *z, intptr_t detail);

#ifdef __cplusplus
}
#endif

#endif /* QUILLON_H */
