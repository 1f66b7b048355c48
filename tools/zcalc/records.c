/*
 * Keeps the integers of a session in two places with different lifetimes. A pool hands out scratch
 * records in order and takes them all back at once when it is reset, without freeing them. The
 * variable table owns its names and records, and copies integers into them so that they survive
 * such a reset.
 */
#include "records.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void outOfMemory(void) {
    fputs("zcalc: out of memory\n", stderr);
    exit(3);
}

/* A record whose limbs the library owns (LocalStorage != 0). */
static Z *libraryRecord(void) {
    Z *record = calloc(1, sizeof *record);
    if (record == NULL) outOfMemory();
    record->LocalStorage = 1;
    return Z_Zero(record);
}

Z *poolRecord(Pool *pool) {
    if (pool->used == pool->count) {
        size_t count = pool->count == 0 ? 16 : 2 * pool->count;
        Z **records = realloc(pool->records, count * sizeof *records);
        if (records == NULL) outOfMemory();
        /* Only the array of pointers may move; the records stay put, so those already handed out
           remain valid while the pool grows from 16 to 32 and on. */
        pool->records = records;
        for (size_t i = pool->count; i < count; ++i) records[i] = libraryRecord();
        pool->count = count;
    }
    return Z_Zero(pool->records[pool->used++]);
}

/* Old contents remain until poolRecord zeroes a record on its next use. */
void poolReset(Pool *pool) { pool->used = 0; }

/* The records themselves are the host's; their limbs go with the library. */
void poolRelease(Pool *pool) {
    for (size_t i = 0; i < pool->count; ++i) free(pool->records[i]);
    free(pool->records);
    memset(pool, 0, sizeof *pool);
}

const Variable *variableFind(const Variables *variables, const char *name, size_t length) {
    for (size_t i = 0; i < variables->count; ++i) {
        const Variable *variable = &variables->entries[i];
        if (strlen(variable->name) == length && memcmp(variable->name, name, length) == 0) return variable;
    }
    return NULL;
}

static Variable *variableAdd(Variables *variables, const char *name, size_t length) {
    if (variables->count == variables->capacity) {
        size_t capacity = variables->capacity == 0 ? 8 : 2 * variables->capacity;
        /* Growing can move the entries, so a pointer from variableFind must not be kept across a
           variableSet. */
        Variable *entries = realloc(variables->entries, capacity * sizeof *entries);
        if (entries == NULL) outOfMemory();
        variables->entries = entries;
        variables->capacity = capacity;
    }
    Variable *variable = &variables->entries[variables->count++];
    variable->name = malloc(length + 1);
    if (variable->name == NULL) outOfMemory();
    memcpy(variable->name, name, length);
    variable->name[length] = 0;
    variable->record = libraryRecord();
    return variable;
}

void variableSet(Variables *variables, const char *name, size_t length, Value value) {
    Variable *variable = (Variable *)variableFind(variables, name, length);
    if (variable == NULL) variable = variableAdd(variables, name, length);
    variable->isReal = value.integer == NULL;
    variable->real = value.real;
    /* For an estimate the record is left as it is, and isReal marks it as not current; a later
       integer reuses it. */
    if (value.integer != NULL) Z_Copy(variable->record, value.integer);
}

void variablesRelease(Variables *variables) {
    for (size_t i = 0; i < variables->count; ++i) {
        free(variables->entries[i].name);
        free(variables->entries[i].record);
    }
    free(variables->entries);
    memset(variables, 0, sizeof *variables);
}
