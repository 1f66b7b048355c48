/*
 * Host storage made easy: record initialisers, a ready pair of storage
 * callbacks on the C heap, and the release of a record's limbs.
 * Header-only, C99 and C++; it needs nothing from the library beyond Z_Init.
 *
 * The two storage modes of a record (see docs/guide.md):
 *
 *   Library storage (LocalStorage != 0): the library allocates the limbs from
 *   its private heap. No export releases them: a record keeps its array until
 *   it is dimensioned again or the library is unloaded, so a program that
 *   drops many library-storage records grows.
 *
 *   Host storage (LocalStorage == 0): the library asks two host callbacks,
 *   registered with Z_Init, for the limbs, and the host frees them. Without
 *   callbacks every result in such a record is the error value. Note that
 *   `Z a = {0};` is a host-storage record.
 *
 * Typical use:
 *
 *   quillon_use_heap_storage();              once, before any thread uses host storage
 *   Z a = QUILLON_HOST_RECORD;               or quillon_host_record()
 *   Z_Ten(&a, 1000);
 *   ...
 *   quillon_release(&a);                     frees the limbs; a is 0 again
 *
 * The callback contract (what any host pair, not only this one, must do):
 *
 *   Both callbacks receive the record and an upper index: the limb count the
 *   library needs, minus 1 (at least 0). They must take the size from that
 *   argument alone: Sign, Kind and LastIndex are set by the library after the
 *   callback returns and need not describe the old or the new size meanwhile.
 *   They must not change LocalStorage. They run on the thread that called the
 *   export, and the library re-reads Limbs after every call.
 *
 *   dim (record, upper index): leave record->Limbs pointing at upper index + 1
 *   limbs, all zero. The old contents are not needed; the old array is the
 *   host's to free.
 *
 *   reDim (record, upper index): leave record->Limbs pointing at upper index + 1
 *   limbs whose first limbs (as many as the old and the new size share) keep
 *   their values and whose added limbs are zero. The array may move.
 *
 *   Failure: a callback that cannot provide the storage sets Limbs to null
 *   (after freeing whatever it no longer needs). The library then makes the
 *   record the error value without limbs, which reads as magnitude 0, and the
 *   call returns normally.
 *
 * The callbacks here keep each array's limb count in one limb in front of
 * the limbs, so reDim knows how much to keep and zero whatever the record's
 * fields say. Hence a record served by them must start with Limbs null (as the
 * initialisers below make it), its Limbs must never be passed to free(), and
 * its storage goes back with quillon_release().
 *
 * In C every function here is static inline, so each translation unit has its
 * own copy and no symbol is defined twice; the copies agree on the block
 * layout, so a record dimensioned through one translation unit's callbacks
 * may be released through another's. In C++ they are inline functions with C
 * linkage, one definition per program.
 */
#ifndef QUILLON_STORAGE_H
#define QUILLON_STORAGE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "quillon.h"

/* A record with library storage holding 0 (no limbs yet). */
#define QUILLON_LIBRARY_RECORD {0, ZKind_Zero, 1, 0, NULL}
/* A record with host storage holding 0 (no limbs yet). */
#define QUILLON_HOST_RECORD {0, ZKind_Zero, 0, 0, NULL}

#ifdef __cplusplus
#define QUILLON_STORAGE_FUNCTION inline
extern "C" {
#else
#define QUILLON_STORAGE_FUNCTION static inline
#endif

/* A record with library storage holding 0, ready to be used as operand or destination. */
QUILLON_STORAGE_FUNCTION Z quillon_library_record(void) {
    Z record = QUILLON_LIBRARY_RECORD;
    return record;
}

/* A record with host storage holding 0, served by the callbacks Z_Init registered. */
QUILLON_STORAGE_FUNCTION Z quillon_host_record(void) {
    Z record = QUILLON_HOST_RECORD;
    return record;
}

/* The heap block behind a record's limbs: its limb count, then the limbs. */
QUILLON_STORAGE_FUNCTION QuillonLimb *quillon_heap_block_of(QuillonLimb *limbs) {
    return limbs != NULL ? limbs - 1 : NULL;
}

/* The limb count of an upper index, or 0 when no block of that size can be asked for. */
QUILLON_STORAGE_FUNCTION size_t quillon_heap_limb_count(intptr_t upperIndex) {
    if (upperIndex < 0 || (uintmax_t)upperIndex >= SIZE_MAX / sizeof(QuillonLimb) - 1) return 0;
    return (size_t)upperIndex + 1;
}

/* The dim callback: fresh zeroed storage for upper index + 1 limbs. */
QUILLON_STORAGE_FUNCTION void QUILLON_CALL quillon_heap_dim(Z *record, intptr_t upperIndex) {
    QuillonLimb *block = quillon_heap_block_of(record->Limbs);
    size_t limbCount = quillon_heap_limb_count(upperIndex);
    if (block != NULL && limbCount != 0 && block[0] == limbCount) {
        memset(record->Limbs, 0, limbCount * sizeof(QuillonLimb));
        return;
    }
    free(block);
    record->Limbs = NULL;
    if (limbCount == 0) return;
    block = (QuillonLimb *)calloc(limbCount + 1, sizeof(QuillonLimb));
    if (block == NULL) return;
    block[0] = (QuillonLimb)limbCount;
    record->Limbs = block + 1;
}

/* The reDim callback: the storage resized to upper index + 1 limbs, the low limbs kept, growth zeroed. */
QUILLON_STORAGE_FUNCTION void QUILLON_CALL quillon_heap_redim(Z *record, intptr_t upperIndex) {
    QuillonLimb *block = quillon_heap_block_of(record->Limbs);
    size_t oldCount = block != NULL ? (size_t)block[0] : 0;
    size_t limbCount = quillon_heap_limb_count(upperIndex);
    QuillonLimb *resized;
    if (limbCount != 0 && limbCount == oldCount) return;
    resized = limbCount != 0 ? (QuillonLimb *)realloc(block, (limbCount + 1) * sizeof(QuillonLimb)) : NULL;
    if (resized == NULL) {
        free(block);
        record->Limbs = NULL;
        return;
    }
    if (limbCount > oldCount) memset(resized + 1 + oldCount, 0, (limbCount - oldCount) * sizeof(QuillonLimb));
    resized[0] = (QuillonLimb)limbCount;
    record->Limbs = resized + 1;
}

/* Registers quillon_heap_dim and quillon_heap_redim with Z_Init; returns Z_Init's 0.
 * Call it once, before any thread uses a host-storage record. */
QUILLON_STORAGE_FUNCTION intptr_t quillon_use_heap_storage(void) {
    return Z_Init(quillon_heap_dim, quillon_heap_redim);
}

/* Frees the limbs of a host-storage record served by the callbacks above and
 * leaves it holding 0 with no limbs, ready for reuse. A record with library
 * storage is left alone: only unloading the library frees its limbs. */
QUILLON_STORAGE_FUNCTION void quillon_release(Z *record) {
    if (record->LocalStorage != 0) return;
    free(quillon_heap_block_of(record->Limbs));
    *record = quillon_host_record();
}

#ifdef __cplusplus
}
#endif

#undef QUILLON_STORAGE_FUNCTION

#endif /* QUILLON_STORAGE_H */
