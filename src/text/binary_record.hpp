// Binary number records in a host's open stdio file, at its current position:
//
//   offset 0  1 byte   Kind, the low 8 bits, two's complement
//   offset 1  1 byte   Sign, the low 8 bits, two's complement
//   offset 2  4 bytes  Length, signed 32-bit little-endian: limb bytes that follow
//   offset 6  Length   the limbs as stored in memory, least significant first
//
// The writer's limb width is not stored: a reader takes ceil(Length /
// LimbBytes) limbs of its own width, so records pass between the builds.
#pragma once

#include <cstdio>

#include "core/build_parameters.hpp"

namespace quillon {

// The file argument of the exports: 0 to 15 name the library's own file
// table, whose entries are always empty (null); any other value is the
// host's FILE* cast to a machine word.
std::FILE* fileNamedBy(Word file) noexcept;

// At load: the sixteen empty entries; at unload: closes whatever the table
// holds (it never holds anything, the library opens no file).
void setUpFileTable() noexcept;
void closeFileTable() noexcept;

// Writes the record of `z`; returns Length + 6, or 0 when a write came up
// short or the limbs need 2^31 bytes or more (then nothing is written).
// A null file writes nothing and returns 0.
Word writeRecord(std::FILE* file, const Z* z) noexcept;

// Reads one record into `destination`; true when its limb block was read
// completely. Otherwise false, the destination keeping a valid record (see
// the definition). Throws AllocationFailure (the destination then still
// holds valid storage).
bool readRecord(std::FILE* file, Z* destination);

}  // namespace quillon
