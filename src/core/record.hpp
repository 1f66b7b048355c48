// The number record and its storage protocol.
//
// A record's limbs change only through dimLimbs (fresh zeroed storage) and
// reDimLimbs (resize keeping the low limbs); results end in simplify(), which
// restores the normal form. Both storage operations throw AllocationFailure
// when no storage could be had (the host callback is missing or left Limbs
// null, or the private heap is exhausted); the record's fields then still
// describe storage that exists, so it stays safe to read and to release.
#pragma once

#include "core/build_parameters.hpp"
#include "core/platform/heap.hpp"
#include "core/short_moves.hpp"

namespace quillon {

// Every non-zero LocalStorage means library storage, whatever its value (a
// host language may store -1 or any other word for "true").
inline bool hasHostStorage(const Z* z) noexcept { return z->LocalStorage == 0; }
inline bool hasLibraryStorage(const Z* z) noexcept { return z->LocalStorage != 0; }

// The limb a temporary (core/temporary.hpp) keeps right behind its record,
// where its value lives until it needs a second limb. A record's Limbs point
// there only in a temporary: a host record with library storage holds null
// or a block of the private heap, and every such block is preceded by the
// heap's own header, never by a record.
inline const Limb* inlineLimbOf(const Z* z) noexcept { return reinterpret_cast<const Limb*>(z + 1); }
inline bool holdsInlineLimb(const Z* z) noexcept { return z->Limbs == inlineLimbOf(z); }

void registerCallbacks(ZStorageCallback dim, ZStorageCallback reDim) noexcept;

// What the limbs of fresh storage hold when dimLimbs returns (and the limbs
// a reDimLimbs adds): zeros, or, for a caller that writes every such limb
// before it reads any, whatever the record's kept block held (host storage
// and new blocks are zero all the same).
enum class FreshLimbs { Zeroed, Overwritten };

// The general case of the two storage operations: host callbacks, new
// blocks, the inline limb of temporaries. Callers use dimLimbs and
// reDimLimbs, which try the record's own block first.
void dimLimbsGenerally(Z* z, Word limbCount, Word sign, Word kind);
void reDimLimbsGenerally(Z* z, Word limbCount);

// A record with library storage keeps its heap block for every request the
// block holds when the block is small (at most AlwaysKeptBytes), and for a
// larger block while the request needs at least a quarter of it, so that
// memory follows the value within a factor of four; such a request touches
// no heap and clears only what it must. A temporary's inline limb is not a
// heap block and takes the general case.
constexpr std::size_t AlwaysKeptBytes = 1024;

inline bool keepsBlockFor(const Z* z, Word limbCount) noexcept {
    if (!hasLibraryStorage(z) || z->Limbs == nullptr || holdsInlineLimb(z)) return false;
    const std::size_t capacity = Heap::capacityOf(z->Limbs);
    const std::size_t capacityLimbs = capacity / sizeof(Limb);
    const auto count = static_cast<std::size_t>(limbCount);
    // One unsigned comparison turns away counts below 1 (they wrap) and above the capacity.
    return count - 1 < capacityLimbs && (capacity <= AlwaysKeptBytes || count >= capacityLimbs / 4);
}

// keepsBlockFor for every request of one or two limbs: the smallest block
// holds two limbs, so only a small heap block is asked for.
inline bool keepsBlockForTwoLimbs(const Z* z) noexcept {
    static_assert(2 * sizeof(Limb) <= Heap::SmallestBlockBytes, "every block holds two limbs");
    if (!hasLibraryStorage(z) || z->Limbs == nullptr || holdsInlineLimb(z)) return false;
    return Heap::capacityOf(z->Limbs) <= AlwaysKeptBytes;
}

// Fresh storage of limbCount >= 1 limbs (zero, unless the caller overwrites
// them); then Kind, LastIndex, Sign.
inline void dimLimbs(Z* z, Word limbCount, Word sign, Word kind, FreshLimbs fresh = FreshLimbs::Zeroed) {
    if (!keepsBlockFor(z, limbCount)) return dimLimbsGenerally(z, limbCount, sign, kind);
    const std::size_t bytes = static_cast<std::size_t>(limbCount) * sizeof(Limb);
    Heap::resizeWithinCapacity(z->Limbs, bytes);
    if (fresh == FreshLimbs::Zeroed) clearShortLimbs(z->Limbs, limbCount);
    z->Kind = kind;
    z->LastIndex = limbCount - 1;
    z->Sign = sign;
}

// Resizes to limbCount >= 1 limbs (growth zero-filled, unless the caller
// overwrites it); then LastIndex.
inline void reDimLimbs(Z* z, Word limbCount, FreshLimbs fresh = FreshLimbs::Zeroed) {
    if (!keepsBlockFor(z, limbCount)) return reDimLimbsGenerally(z, limbCount);
    const std::size_t bytes = static_cast<std::size_t>(limbCount) * sizeof(Limb);
    if (fresh == FreshLimbs::Zeroed) {
        const auto keptCount = static_cast<Word>(Heap::sizeOf(z->Limbs) / sizeof(Limb));
        if (limbCount > keptCount) clearShortLimbs(z->Limbs + keptCount, limbCount - keptCount);
    }
    Heap::resizeWithinCapacity(z->Limbs, bytes);
    z->LastIndex = limbCount - 1;
}

// Shrinks the storage of a record with LastIndex > 0 and a zero top limb to
// its significant limbs (at least one); the first step of simplify.
void dropZeroTopLimbs(Z* z);

// The kind and sign of a finite value whose one limb is `limb`, in normal
// form: 0 is kind zero with sign 0, a magnitude of 1 is kind one; any other
// limb leaves both as they are.
inline void settleOneLimb(Limb limb, Word& kind, Word& sign) noexcept {
    if (limb == 0) {
        sign = 0;
        kind = ZKind_Zero;
    } else if (limb == 1) {
        kind = ZKind_One;
    }
}

// Brings the record into normal form.
inline Z* simplify(Z* z) {
    if (z->Limbs == nullptr) return z;
    if (z->LastIndex > 0 && z->Limbs[z->LastIndex] == 0) dropZeroTopLimbs(z);
    if (z->LastIndex == 0 && z->Kind >= 0) settleOneLimb(z->Limbs[0], z->Kind, z->Sign);
    return z;
}

// Releases a library-owned limb array (used by temporaries).
void releaseLibraryLimbs(Z* z) noexcept;

// Stores the error value without ever throwing: used on failure paths, where
// the storage for even one limb may be missing. When no limb can be had the
// record is left as the error value with no limbs (Limbs null, LastIndex 0),
// which every reader in the library treats as magnitude 0.
void storeErrorValue(Z* z) noexcept;

// The most limbs one record may hold: what this process could ever allocate
// (the smaller of its address space and the machine's physical memory).
// Storage requests beyond it fail at once, and operations whose result size
// is known in advance to exceed it store the error value without computing.
Word maximumLimbCount() noexcept;

// A record without limbs counts as its one zero limb, whatever LastIndex says.
inline Word limbCountOf(const Z* z) noexcept { return z->Limbs != nullptr ? z->LastIndex + 1 : 1; }
inline Word byteLengthOf(const Z* z) noexcept { return limbCountOf(z) * LimbBytes; }

// The one zero limb that a record left without storage reads as.
inline constexpr Limb ZeroLimb = 0;

// The limbs for reading: a record left without storage reads as one zero limb.
inline const Limb* readLimbs(const Z* z) noexcept { return z->Limbs != nullptr ? z->Limbs : &ZeroLimb; }

inline bool isError(const Z* z) noexcept { return z->Kind == ZKind_Error; }
inline bool isInfinite(const Z* z) noexcept { return z->Kind == ZKind_Infinity; }
inline bool isZeroKind(const Z* z) noexcept { return z->Kind == ZKind_Zero; }
inline bool isOneKind(const Z* z) noexcept { return z->Kind == ZKind_One; }

}  // namespace quillon
