#include "core/record.hpp"

#include <unistd.h>

#include <cstdint>

#include "core/platform/heap.hpp"

namespace quillon {

namespace {

// Written once by Z_Init before any thread uses host storage; read on every
// host-storage call. Relaxed atomics keep a racing host from tearing them.
ZStorageCallback dimCallback = nullptr;
ZStorageCallback reDimCallback = nullptr;

// After a host callback: the record must now hold an array.
void requireHostLimbs(Z* z) {
    if (z->Limbs == nullptr) {
        z->LastIndex = 0;
        throw AllocationFailure{};
    }
}

void callHost(ZStorageCallback callback, Z* z, Word limbCount) {
    // Without a registered callback there is no storage to be had; the
    // record keeps the host's array untouched.
    if (callback == nullptr) throw AllocationFailure{};
    callback(z, limbCount - 1);
    requireHostLimbs(z);
}

std::size_t bytesFor(Word limbCount) noexcept { return static_cast<std::size_t>(limbCount) * sizeof(Limb); }

void dimLibraryLimbs(Z* z, Word limbCount) {
    if (holdsInlineLimb(z)) {
        if (limbCount == 1) {
            z->Limbs[0] = 0;
            return;
        }
        z->Limbs = nullptr;
    }
    // The previous array is released before the new one is had; the heap may
    // hand the same memory back, cleared.
    Limb* previous = z->Limbs;
    z->Limbs = nullptr;
    z->LastIndex = 0;
    z->Limbs = static_cast<Limb*>(privateHeap().replace(previous, bytesFor(limbCount)));
}

void reDimLibraryLimbs(Z* z, Word limbCount) {
    if (holdsInlineLimb(z)) {
        if (limbCount == 1) return;
        auto* limbs = static_cast<Limb*>(privateHeap().allocate(bytesFor(limbCount)));
        limbs[0] = z->Limbs[0];
        z->Limbs = limbs;
        return;
    }
    if (z->Limbs != nullptr && Heap::sizeOf(z->Limbs) == bytesFor(limbCount)) return;
    z->Limbs = static_cast<Limb*>(privateHeap().resize(z->Limbs, bytesFor(limbCount)));
}

// Guards the limb count of a storage request: a count that this process
// cannot hold is refused before any callback or allocation sees it.
void checkLimbCount(Word limbCount) {
    if (limbCount < 1 || limbCount > maximumLimbCount()) throw AllocationFailure{};
}

}  // namespace

Word maximumLimbCount() noexcept {
    static const Word limit = [] {
        // Half the address space (the other half is the kernel's or the
        // program's), capped by physical memory when the system reports it.
        std::uint64_t bytes = static_cast<std::uint64_t>(static_cast<std::size_t>(-1) / 2);
        long pages = sysconf(_SC_PHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) {
            std::uint64_t physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
            if (physical < bytes) bytes = physical;
        }
        return static_cast<Word>(bytes / sizeof(Limb));
    }();
    return limit;
}

void registerCallbacks(ZStorageCallback dim, ZStorageCallback reDim) noexcept {
    __atomic_store_n(&dimCallback, dim, __ATOMIC_RELEASE);
    __atomic_store_n(&reDimCallback, reDim, __ATOMIC_RELEASE);
}

// Host callbacks and new blocks: fresh storage comes zero-filled.
void dimLimbsGenerally(Z* z, Word limbCount, Word sign, Word kind) {
    checkLimbCount(limbCount);
    if (hasHostStorage(z)) callHost(__atomic_load_n(&dimCallback, __ATOMIC_ACQUIRE), z, limbCount);
    else dimLibraryLimbs(z, limbCount);
    z->Kind = kind;
    z->LastIndex = limbCount - 1;
    z->Sign = sign;
}

void reDimLimbsGenerally(Z* z, Word limbCount) {
    checkLimbCount(limbCount);
    if (hasHostStorage(z)) callHost(__atomic_load_n(&reDimCallback, __ATOMIC_ACQUIRE), z, limbCount);
    else reDimLibraryLimbs(z, limbCount);
    z->LastIndex = limbCount - 1;
}

void dropZeroTopLimbs(Z* z) {
    Word top = z->LastIndex;
    while (top > 0 && z->Limbs[top] == 0) --top;
    reDimLimbs(z, top + 1);
}

void releaseLibraryLimbs(Z* z) noexcept {
    if (hasLibraryStorage(z) && !holdsInlineLimb(z)) privateHeap().release(z->Limbs);
    z->Limbs = nullptr;
    z->LastIndex = 0;
}

void storeErrorValue(Z* z) noexcept {
    if (hasLibraryStorage(z) && z->Limbs != nullptr) {
        // Library storage that exists is kept and cut down to its first
        // limb, so the error value has its limb even when memory is out; a
        // shrink that cannot be had leaves the longer block, still valid.
        z->Limbs[0] = 0;
        try {
            reDimLimbs(z, 1);
        } catch (...) {
        }
        z->Kind = ZKind_Error;
        z->LastIndex = 0;
        z->Sign = 0;
        return;
    }
    try {
        dimLimbs(z, 1, 0, ZKind_Error);
    } catch (...) {
        z->Kind = ZKind_Error;
        z->Sign = 0;
        // Storage the library could not replace is left as it is (it may be
        // the host's own array); a record without limbs reads as 0.
        if (z->Limbs == nullptr) z->LastIndex = 0;
    }
}

}  // namespace quillon
