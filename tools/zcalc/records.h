/*
 * The host-side records zcalc computes with: a pool of scratch records that
 * each statement reuses, and the table of named values that outlives it.
 */
#ifndef ZCALC_RECORDS_H
#define ZCALC_RECORDS_H

#include <stddef.h>

#include "quillon.h"

/* A value is an integer record, or (integer == NULL) the floating-point
 * estimate that log10 gives. */
typedef struct {
    Z *integer;
    double real;
} Value;

/* Records come from a pool that is reused from one statement to the next.
 * Their limbs belong to the library, which releases a record's old array
 * whenever it dimensions the record again, so memory follows the values of
 * the current statement. */
typedef struct {
    Z **records;
    size_t count;
    size_t used;
} Pool;

/* A named value: an integer in record, or a floating-point estimate in real. */
typedef struct {
    char *name;
    Z *record;
    double real;
    int isReal;
} Variable;

typedef struct {
    Variable *entries;
    size_t count;
    size_t capacity;
} Variables;

/* Reports exhausted host memory and ends the program with status 3. */
void outOfMemory(void);

/* A zeroed record of the pool, valid until the pool is reset. */
Z *poolRecord(Pool *pool);
void poolReset(Pool *pool);
void poolRelease(Pool *pool);

/* The variable called by the first length characters of name, or null. */
const Variable *variableFind(const Variables *variables, const char *name, size_t length);
/* Gives the variable (created on first use) a copy of value. */
void variableSet(Variables *variables, const char *name, size_t length, Value value);
void variablesRelease(Variables *variables);

#endif
