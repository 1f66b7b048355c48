// Load and unload of the shared library.
//
// Load, in this order: the thread-exit key of the heaps' per-thread caches and
// the fork handlers of the heaps; the private heap for the limb arrays of library-storage
// records; the text areas (nothing to allocate yet: each thread's area comes
// from the working heap on its first text result); the table of the library's
// own files (16 empty entries); the heap for working blocks; the thread-local
// key of the text areas and the loading thread's area; last, the size limit
// of a record, computed once here so that no thread is inside its one-time
// initialisation when another forks.
//
// Unload, in this order: close the file table (always empty); release the
// cached tables of powers of ten; destroy the working heap, which takes every working block still alive with it, the
// threads' text areas included; release the text areas, that is delete the
// key, so that no thread ending later runs a release step into the unloaded
// library; destroy the private heap, which takes every library-managed limb
// array still alive with it; last, delete the key that returns the heaps'
// per-thread caches at thread end.
#include "core/platform/heap.hpp"
#include "core/record.hpp"
#include "text/binary_record.hpp"
#include "text/decimal_powers.hpp"
#include "text/text_area.hpp"

namespace {

__attribute__((constructor)) void onLibraryLoad() {
    quillon::setUpThreadCaches();
    quillon::privateHeap().create();
    quillon::setUpFileTable();
    quillon::workingHeap().create();
    quillon::setUpTextAreas();
    quillon::maximumLimbCount();
}

__attribute__((destructor)) void onLibraryUnload() {
    quillon::closeFileTable();
    quillon::releaseCachedDecimalPowers();
    quillon::workingHeap().destroy();
    quillon::releaseTextAreas();
    quillon::privateHeap().destroy();
    quillon::deleteThreadExitKey();
}

}  // namespace
