// Load and unload of the shared library. At load: the private heap for the
// limb arrays of library-storage records, then the heap for working blocks.
// At unload, in reverse: the working heap, then the private heap, which
// takes every library-managed limb array still alive with it.
#include "core/platform/heap.hpp"

namespace {

__attribute__((constructor)) void onLibraryLoad() {
    quillon::privateHeap().create();
    quillon::workingHeap().create();
}

__attribute__((destructor)) void onLibraryUnload() {
    quillon::workingHeap().destroy();
    quillon::privateHeap().destroy();
}

}  // namespace
