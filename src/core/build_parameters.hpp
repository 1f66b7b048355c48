// Compile-time parameters of one deliverable. The build definition in
// src/exports/CMakeLists.txt sets the three QUILLON_* macros; this is the only
// file that reads them, and every other file asks these constants instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/abi.hpp"

#if !defined(QUILLON_LIMB_BITS) || !defined(QUILLON_CHUNK_DIGITS)
#error "QUILLON_LIMB_BITS and QUILLON_CHUNK_DIGITS come from the build definition"
#endif

namespace quillon {

constexpr int LimbBits = QUILLON_LIMB_BITS;
constexpr int LimbBytes = LimbBits / 8;
constexpr int ChunkDigits = QUILLON_CHUNK_DIGITS;

#ifdef QUILLON_TEXT16
constexpr int TextUnitBits = 16;
#else
constexpr int TextUnitBits = 8;
#endif

using Limb = QuillonLimb;
using Word = intptr_t;  // the signed machine word of every boundary integer
using TextUnit = QuillonText;
#if QUILLON_LIMB_BITS == 64
using DoubleLimb = unsigned __int128;
#else
using DoubleLimb = std::uint64_t;
#endif

static_assert(sizeof(Limb) * 8 == LimbBits, "a limb is one machine word of the build");
static_assert(sizeof(Word) == sizeof(Limb), "machine words and limbs share the width");
static_assert(sizeof(TextUnit) * 8 == TextUnitBits, "text unit width");
static_assert(sizeof(Z) == 5 * sizeof(Word), "the record is five machine words without padding");

// 10^ChunkDigits: the largest power of ten below 2^(LimbBits - 1).
constexpr Limb chunkBaseFor(int digits) {
    Limb base = 1;
    for (int i = 0; i < digits; ++i) base *= 10;
    return base;
}
constexpr Limb ChunkBase = chunkBaseFor(ChunkDigits);

}  // namespace quillon

// The entry of a function on the path of the short products (and of
// Z_Copy, which a host calls before an in-place product), on a 64-byte
// line, so that its loops and branches fall on the same lines whatever the
// linker puts before it: the schoolbook product of 16 limbs moved by about
// a tenth with unrelated code added elsewhere in the shared library.
#define QUILLON_LINE_ALIGNED [[gnu::aligned(64)]]
