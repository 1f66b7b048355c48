// Host storage for the resilience tests and the fuzz targets: limb arrays on
// malloc, safe from any thread (no state beyond the allocator), zero-filling
// what they add. The array's byte size sits in a header in front of it (two
// words, so the limbs keep the allocator's alignment).
#pragma once

#include <cstdlib>
#include <cstring>

#include "quillon.h"

namespace qt::host {

inline size_t* headerOf(QuillonLimb* limbs) { return limbs == nullptr ? nullptr : reinterpret_cast<size_t*>(limbs) - 2; }

inline void freeArray(QuillonLimb* limbs) { std::free(headerOf(limbs)); }

// Gives the record upperIndex + 1 limbs: fresh zeros, or (keep) the old
// limbs with zeros added. Aborts when malloc gives nothing.
inline void resizeArray(Z* record, intptr_t upperIndex, bool keep) {
    size_t* block = headerOf(record->Limbs);
    size_t oldBytes = block != nullptr ? block[0] : 0;
    if (!keep) {
        std::free(block);
        block = nullptr;
        oldBytes = 0;
    }
    const size_t bytes = static_cast<size_t>(upperIndex + 1) * sizeof(QuillonLimb);
    block = static_cast<size_t*>(std::realloc(block, bytes + 2 * sizeof(size_t)));
    if (block == nullptr) std::abort();
    if (bytes > oldBytes) std::memset(reinterpret_cast<char*>(block + 2) + oldBytes, 0, bytes - oldBytes);
    block[0] = bytes;
    record->Limbs = reinterpret_cast<QuillonLimb*>(block + 2);
}

inline void QUILLON_CALL dim(Z* record, intptr_t upperIndex) { resizeArray(record, upperIndex, false); }
inline void QUILLON_CALL reDim(Z* record, intptr_t upperIndex) { resizeArray(record, upperIndex, true); }

}  // namespace qt::host
