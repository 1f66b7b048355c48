/* Scenarios of the storage helper written in C99 (storage_helper.c): each
 * returns NULL when it held, or what went wrong. */
#ifndef STORAGE_HELPER_SCENARIOS_H
#define STORAGE_HELPER_SCENARIOS_H

#include "quillon.h"

#ifdef __cplusplus
extern "C" {
#endif

const char *storage_initialisers(void);
const char *storage_heap_arithmetic(unsigned long seed);
const char *storage_release_and_reuse(void);
const char *storage_refused_callback(void);
/* Leaves 10^100 in a host-storage record served by the C helper's callbacks. */
const char *storage_fill_host_record(Z *record);
/* count times: 10^1000 into a fresh host-storage record, then quillon_release. */
void storage_drop_temporaries(long count);

#ifdef __cplusplus
}
#endif

#endif
