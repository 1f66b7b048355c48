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

// Fresh storage of limbCount >= 1 zero limbs; then Kind, LastIndex, Sign.
void dimLimbs(Z* z, Word limbCount, Word sign, Word kind);
// Resizes to limbCount >= 1 limbs (growth zero-filled); then LastIndex.
void reDimLimbs(Z* z, Word limbCount);
// Brings the record into normal form.
Z* simplify(Z* z);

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
