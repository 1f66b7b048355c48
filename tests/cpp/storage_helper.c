/* The storage helper as a C99 host uses it. Each function runs one scenario
 * and returns NULL when it held, or a message saying what went wrong; the
 * GoogleTest cases in storage_helper_test.cpp call them. */
#include "storage_helper_scenarios.h"

#include <gmp.h>
#include <string.h>

#include "quillon_storage.h"

/* The decimal text of a record compared with GMP's text of the same value. */
static int holds(const Z *record, const mpz_t expected) {
    const QuillonText *text = Z_String_DLL(record);
    char *digits = mpz_get_str(NULL, 10, expected);
    size_t length = strlen(digits);
    size_t index;
    int same = 1;
    /* The terminator is compared too, so a text that is too short or too long counts as different.
       Stopping at the record's own terminator keeps the loop from reading past a shorter text. */
    for (index = 0; index <= length; ++index) {
        if (text[index] != (QuillonText)(unsigned char)digits[index]) same = 0;
        if (text[index] == 0) break;
    }
    {
        void (*release)(void *, size_t);
        /* GMP allocated the digits, so they go back through GMP's own release function, which also
           expects the allocated size. */
        mp_get_memory_functions(NULL, NULL, &release);
        release(digits, length + 1);
    }
    return same;
}

/* The state of a record before its first storage and after its release; localStorage is 1 for
   library storage and 0 for host storage. */
static int isZeroWithoutLimbs(const Z *record, intptr_t localStorage) {
    return record->Sign == 0 && record->Kind == ZKind_Zero && record->LocalStorage == localStorage &&
           record->LastIndex == 0 && record->Limbs == NULL;
}

/* The initialiser macros and the functions must produce the same empty records. */
const char *storage_initialisers(void) {
    Z library = QUILLON_LIBRARY_RECORD;
    Z host = QUILLON_HOST_RECORD;
    Z libraryMade = quillon_library_record();
    Z hostMade = quillon_host_record();
    if (!isZeroWithoutLimbs(&library, 1) || !isZeroWithoutLimbs(&libraryMade, 1)) return "library record initialiser";
    if (!isZeroWithoutLimbs(&host, 0) || !isZeroWithoutLimbs(&hostMade, 0)) return "host record initialiser";
    /* Both read as 0 before any storage is had. */
    if (Z_IsZero(&library) != 1 || Z_Compare(&host, &library) != 0) return "a fresh record does not read as 0";
    return NULL;
}

/* A walk through growth (carries into new limbs, which must arrive zero),
 * shrinking and replacement, checked step by step against GMP. */
const char *storage_heap_arithmetic(unsigned long seed) {
    Z value = QUILLON_HOST_RECORD;
    Z step = QUILLON_HOST_RECORD;
    Z remainder = QUILLON_HOST_RECORD;
    mpz_t expected, expectedStep;
    gmp_randstate_t random;
    const char *failure = NULL;
    int round;
    /* The callbacks have to be in place before the first operation on a host-storage record. */
    quillon_use_heap_storage();
    mpz_inits(expected, expectedStep, NULL);
    gmp_randinit_default(random);
    gmp_randseed_ui(random, seed);
    Z_One(&value, 1);
    mpz_set_ui(expected, 1);
    for (round = 0; round < 300 && failure == NULL; ++round) {
        /* mpz_rrandomb yields long runs of equal bits, which provoke long carries and borrows. Its
           top bit is set, so the step is never 0 and can serve as a divisor. The size starts again
           every 100 rounds: 1 bit in round 0, 694 in round 99, 1 in round 100. */
        mpz_rrandomb(expectedStep, random, 1 + (mp_bitcnt_t)(round * 7 % 700));
        {
            char *digits = mpz_get_str(NULL, 10, expectedStep);
            /* A step has at most 694 bits, which is 209 decimal digits, so it fits with its
               terminator. */
            QuillonText units[256];
            size_t index;
            for (index = 0; digits[index] != 0; ++index) units[index] = (QuillonText)digits[index];
            units[index] = 0;
            Z_Number(&step, units);
            {
                void (*release)(void *, size_t);
                mp_get_memory_functions(NULL, NULL, &release);
                /* The loop above left index at the terminator, so index + 1 is the size GMP
                   allocated. */
                release(digits, index + 1);
            }
        }
        /* The product grows the value and the division two rounds later shrinks it again: round 5
           multiplies by 36 bits, round 7 divides by 50. */
        switch (round % 4) {
        case 0:
            Z_Add(&value, &step);
            mpz_add(expected, expected, expectedStep);
            break;
        case 1:
            Z_Multiply(&value, &step);
            mpz_mul(expected, expected, expectedStep);
            break;
        case 2:
            Z_Subtract(&value, &step);
            mpz_sub(expected, expected, expectedStep);
            break;
        default:
            /* Division truncates toward zero, hence mpz_tdiv_q as its counterpart. */
            Z_Divide(&value, &step, &remainder);
            mpz_tdiv_q(expected, expected, expectedStep);
            break;
        }
        if (!holds(&value, expected)) failure = "a result differs from GMP";
        if (value.LocalStorage != 0) failure = "a callback changed LocalStorage";
    }
    quillon_release(&value);
    quillon_release(&step);
    quillon_release(&remainder);
    /* This can only be checked after the release, and it must not replace an earlier failure. */
    if (failure == NULL && !isZeroWithoutLimbs(&value, 0)) failure = "quillon_release left the record holding limbs";
    mpz_clears(expected, expectedStep, NULL);
    gmp_randclear(random);
    return failure;
}

const char *storage_release_and_reuse(void) {
    Z value = QUILLON_HOST_RECORD;
    Z library = QUILLON_LIBRARY_RECORD;
    mpz_t expected;
    const char *failure = NULL;
    quillon_use_heap_storage();
    mpz_init(expected);
    /* A large value first, then a smaller one in the same record: the release must leave a state
       from which new storage can be had. */
    Z_Ten(&value, 1000);
    quillon_release(&value);
    Z_Ten(&value, 30);
    mpz_ui_pow_ui(expected, 10, 30);
    if (!holds(&value, expected)) failure = "a released record is not usable again";
    /* A library-storage record is left alone: its limbs are the library's. */
    Z_Copy(&library, &value);
    quillon_release(&library);
    if (failure == NULL && (library.LocalStorage != 1 || !holds(&library, expected)))
        failure = "quillon_release touched a library-storage record";
    quillon_release(&value);
    mpz_clear(expected);
    return failure;
}

/* The caller owns the filled record and has to call quillon_release on it. */
const char *storage_fill_host_record(Z *record) {
    quillon_use_heap_storage();
    Z_Ten(record, 100);
    return record->Limbs != NULL && record->LocalStorage == 0 ? NULL : "Z_Ten gave no host storage";
}

/* Callbacks that refuse storage from a chosen call on, the way the helper
 * reports failure: whatever they hold is freed and Limbs left null. */
static int callsBeforeFailure;

static int refuses(Z *record) {
    /* With a count of 2, two calls pass and the third is refused. The counter then stays below
       zero, so later calls are refused as well. */
    if (callsBeforeFailure-- > 0) return 0;
    quillon_release(record);
    return 1;
}

/* Both callbacks draw on the same counter, so the limit covers their calls together. */
static void QUILLON_CALL refusingDim(Z *record, intptr_t upperIndex) {
    if (!refuses(record)) quillon_heap_dim(record, upperIndex);
}

static void QUILLON_CALL refusingReDim(Z *record, intptr_t upperIndex) {
    if (!refuses(record)) quillon_heap_redim(record, upperIndex);
}

const char *storage_refused_callback(void) {
    const char *failure = NULL;
    int refusedCall;
    for (refusedCall = 0; refusedCall < 3 && failure == NULL; ++refusedCall) {
        Z value = QUILLON_HOST_RECORD;
        Z factor = QUILLON_LIBRARY_RECORD;
        /* The operands are set up with working callbacks, so that only calls made by the products
           are counted. */
        quillon_use_heap_storage();
        /* A negative start makes the reset of Sign to 0 visible in the check below. */
        Z_Set(&value, -4000000000LL);
        Z_Ten(&factor, 200);
        Z_Init(refusingDim, refusingReDim);
        callsBeforeFailure = refusedCall;
        /* Each product dimensions value at least once. */
        Z_Multiply(&value, &factor);
        /* Three products make at least three calls, enough to reach a refusal even when the first
           two calls pass. Once the error value is there, the remaining products must keep it. */
        Z_Multiply(&value, &factor);
        Z_Multiply(&value, &factor);
        /* The working callbacks are restored before anything else runs, because the installed ones
           outlast this function. */
        quillon_use_heap_storage();
        if (value.Kind != ZKind_Error || value.Sign != 0) failure = "a refused callback did not leave the error value";
        quillon_release(&value);
    }
    return failure;
}

void storage_drop_temporaries(long count) {
    long index;
    quillon_use_heap_storage();
    for (index = 0; index < count; ++index) {
        /* Each pass starts from an empty record, so storage is really obtained and given back
           every time. Leaving the scope frees nothing in C; only the release does. */
        Z temporary = QUILLON_HOST_RECORD;
        Z_Ten(&temporary, 1000);
        quillon_release(&temporary);
    }
}
