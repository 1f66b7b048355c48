#include "text/binary_record.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <limits>

#include "core/record.hpp"

namespace quillon {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the limb block goes to the file as stored in memory, which must be little-endian");

namespace {

constexpr int FileTableSize = 16;
std::FILE* fileTable[FileTableSize];

constexpr int HeaderBytes = 6;

// The largest Length a record may carry: the field is a signed 32-bit
// integer, and Length + 6 must still be a machine word for Z_Write's result.
constexpr std::uint64_t LargestLength =
    std::numeric_limits<Word>::max() - HeaderBytes < std::numeric_limits<std::int32_t>::max()
        ? static_cast<std::uint64_t>(std::numeric_limits<Word>::max() - HeaderBytes)
        : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Records up to this size are dimensioned at once; a larger Length is first
// compared with what the file still holds, so a damaged or hostile header
// cannot make the library allocate gigabytes for bytes that are not there.
constexpr std::size_t LargeRecordBytes = std::size_t{16} << 20;

Word readSignedByte(std::FILE* file) noexcept {
    if (file == nullptr) return 0;
    int byte = std::fgetc(file);
    return byte == EOF ? 0 : static_cast<Word>(static_cast<std::int8_t>(byte));
}

// Four little-endian bytes as a signed 32-bit value; 0 unless all four came.
std::int32_t readLength(std::FILE* file) noexcept {
    unsigned char bytes[4];
    if (file == nullptr || std::fread(bytes, 1, 4, file) != 4) return 0;
    std::uint32_t value = bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
                          (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(value);
}

bool writeLength(std::FILE* file, std::uint32_t length) noexcept {
    const unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length >> 16),
                                    static_cast<unsigned char>(length >> 24)};
    return std::fwrite(bytes, 1, 4, file) == 4;
}

// Bytes between the current position and the end of a regular file, or -1
// when the stream cannot tell (a pipe, a memory stream, a position beyond
// what off_t holds).
long long remainingBytes(std::FILE* file) noexcept {
    const int descriptor = fileno(file);
    if (descriptor < 0) return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    const off_t position = ftello(file);
    if (position < 0) return -1;
    return status.st_size > position ? static_cast<long long>(status.st_size - position) : 0;
}

Word limbsFor(std::size_t bytes) noexcept {
    const Word limbs = static_cast<Word>((bytes + LimbBytes - 1) / LimbBytes);
    return limbs > 0 ? limbs : 1;
}

char* byteAt(Z* z, std::size_t offset) noexcept { return reinterpret_cast<char*>(z->Limbs) + offset; }

}  // namespace

std::FILE* fileNamedBy(Word file) noexcept {
    if (file >= 0 && file < FileTableSize) return fileTable[file];
    return reinterpret_cast<std::FILE*>(file);
}

void setUpFileTable() noexcept {
    for (auto& entry : fileTable) entry = nullptr;
}

void closeFileTable() noexcept {
    for (auto& entry : fileTable) {
        if (entry != nullptr) std::fclose(entry);
        entry = nullptr;
    }
}

Word writeRecord(std::FILE* file, const Z* z) noexcept {
    if (file == nullptr) return 0;
    const Word limbCount = limbCountOf(z);
    const std::uint64_t length = static_cast<std::uint64_t>(limbCount) * LimbBytes;
    if (limbCount < 1 || length > LargestLength) return 0;
    if (std::fputc(static_cast<unsigned char>(z->Kind), file) == EOF) return 0;
    if (std::fputc(static_cast<unsigned char>(z->Sign), file) == EOF) return 0;
    if (!writeLength(file, static_cast<std::uint32_t>(length))) return 0;
    if (std::fwrite(readLimbs(z), 1, static_cast<std::size_t>(length), file) != length) return 0;
    return static_cast<Word>(length) + HeaderBytes;
}

// The limb block is normally one read into the record's own storage,
// dimensioned once for ceil(Length / LimbBytes) limbs. Two cases differ, both
// only for a Length above LargeRecordBytes:
//  - a regular file that ends inside the block: only the limbs that the
//    remaining bytes fill are dimensioned (the read fails either way);
//  - a stream of unknown size: the storage grows by doubling, one read per
//    step, so memory follows the bytes that actually arrive.
// A Length of 0 or less (no record: Z_Write never writes one, and reading at
// the end of the file yields it) leaves the error value and reports failure.
// A record read completely ends in normal form.
bool readRecord(std::FILE* file, Z* destination) {
    const Word kind = readSignedByte(file);
    const Word sign = readSignedByte(file);
    const std::int32_t length = readLength(file);
    if (length <= 0) {
        dimLimbs(destination, 1, 0, ZKind_Error);
        return false;
    }
    const auto total = static_cast<std::size_t>(length);
    std::size_t planned = total;
    bool growInSteps = false;
    if (total > LargeRecordBytes) {
        const long long available = remainingBytes(file);
        if (available < 0) {
            planned = LargeRecordBytes;
            growInSteps = true;
        } else if (static_cast<unsigned long long>(available) < total) {
            planned = static_cast<std::size_t>(available);
        }
    }
    dimLimbs(destination, limbsFor(planned), sign, kind);
    std::size_t done = std::fread(destination->Limbs, 1, planned, file);
    while (growInSteps && done == planned && planned < total) {
        const std::size_t next = planned > total - planned ? total : 2 * planned;
        reDimLimbs(destination, limbsFor(next));
        done += std::fread(byteAt(destination, planned), 1, next - planned, file);
        planned = next;
    }
    if (done != total) return false;
    // A record of the other width may come with zero limbs on top (the value
    // 5 from a 64-bit build reads into a 32-bit build as the limbs 5, 0): a
    // complete record is brought into normal form, so every later operation
    // sees its value.
    simplify(destination);
    return true;
}

}  // namespace quillon
