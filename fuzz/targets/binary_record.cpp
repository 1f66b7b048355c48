// Z_Read of arbitrary bytes: records one after another until a read comes up
// short. Whatever the header says (negative, zero or huge lengths, a file
// ending anywhere), the destination must stay a valid record whose limbs are
// all there, the result must be null exactly when the limb block is short,
// and a complete record must hold the normal form of the bytes read. A
// record read completely is written back with Z_Write and must give the
// bytes of that normal form.
#include <algorithm>
#include <vector>

#include "fuzz_support.hpp"

namespace {

struct Header {
    int kind = 0, sign = 0;
    int32_t length = 0;
};

// The header as the reader takes it: a byte or a 32-bit integer that cannot
// be read counts as 0.
Header headerAt(const uint8_t* data, size_t size, size_t at) {
    Header header;
    if (at < size) header.kind = static_cast<int8_t>(data[at]);
    if (at + 1 < size) header.sign = static_cast<int8_t>(data[at + 1]);
    if (at + 6 <= size) {
        uint32_t length = 0;
        for (int i = 3; i >= 0; --i) length = length << 8 | data[at + 2 + i];
        header.length = static_cast<int32_t>(length);
    }
    return header;
}

constexpr size_t LimbBytes = sizeof(QuillonLimb);

// The limb block as whole limbs (at least one), zero-padded at the top.
std::vector<uint8_t> paddedLimbs(const uint8_t* block, size_t length) {
    const size_t limbCount = std::max<size_t>(1, (length + LimbBytes - 1) / LimbBytes);
    std::vector<uint8_t> bytes(limbCount * LimbBytes, 0);
    std::memcpy(bytes.data(), block, length);
    return bytes;
}

// A complete record ends in normal form, as Z_Simplify leaves it: zero limbs
// dropped from the top (one limb at least), then a single limb 0 of a
// non-negative kind is the zero and a single limb 1 takes the kind of one.
// The result's length is that of the significant limbs.
Header normalFormOf(const Header& read, const uint8_t* block, size_t length) {
    const std::vector<uint8_t> bytes = paddedLimbs(block, length);
    size_t significant = bytes.size() / LimbBytes;
    const auto limbIsZero = [&](size_t index) {
        for (size_t i = 0; i < LimbBytes; ++i)
            if (bytes[index * LimbBytes + i] != 0) return false;
        return true;
    };
    while (significant > 1 && limbIsZero(significant - 1)) --significant;
    Header normal = read;
    normal.length = static_cast<int32_t>(significant * LimbBytes);
    if (significant == 1 && read.kind >= 0) {
        bool isOne = bytes[0] == 1;
        for (size_t i = 1; i < LimbBytes; ++i) isOne = isOne && bytes[i] == 0;
        if (limbIsZero(0)) {
            normal.kind = ZKind_Zero;
            normal.sign = 0;
        } else if (isOne) {
            normal.kind = ZKind_One;
        }
    }
    return normal;
}

std::vector<uint8_t> headerBytes(const Header& header) {
    const uint32_t length = static_cast<uint32_t>(header.length);
    return {static_cast<uint8_t>(header.kind), static_cast<uint8_t>(header.sign),
            static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Z_Init(fuzzing::dim, fuzzing::reDim);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A regular file, whose size the reader can ask for. (A stream of unknown
    // size makes it grow a huge record in steps of 16 MB; that path is
    // covered by the hostile-size tests, and would only slow the fuzzing.)
    FILE* file = std::tmpfile();
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    // Library storage lives until unload, so the same record serves every
    // input (a fresh one per input would look like a leak to the fuzzer).
    static Z library{0, 0, 1, 0, nullptr};
    Z host{0, 0, 0, 0, nullptr};
    size_t at = 0;
    for (int record = 0; record < 8; ++record) {
        Z* z = record % 2 == 0 ? &library : &host;
        const Header header = headerAt(data, size, at);
        const bool headerComplete = at + 6 <= size;
        Z* result = Z_Read(reinterpret_cast<intptr_t>(file), z);
        fuzzing::touchLimbs(*z);
        if (!headerComplete) {
            // Nothing sensible remains; only the record's validity counts.
            break;
        }
        at += 6;
        const size_t length = header.length > 0 ? static_cast<size_t>(header.length) : 0;
        const bool complete = header.length >= 0 && at + length <= size;
        if (header.length > 0) FUZZ_CHECK((result != nullptr) == complete, "result and file disagree");
        if (result == nullptr) break;
        FUZZ_CHECK(result == z, "result is not the destination");
        const Header normal = normalFormOf(header, data + at, length);
        FUZZ_CHECK(z->Kind == normal.kind && z->Sign == normal.sign, "header not brought into normal form");
        FUZZ_CHECK(static_cast<size_t>(z->LastIndex + 1) * LimbBytes == static_cast<size_t>(normal.length),
                   "limbs not the significant ones");
        FUZZ_CHECK(std::memcmp(z->Limbs, paddedLimbs(data + at, length).data(), normal.length) == 0,
                   "limbs differ from the block");

        // Written back: the normal form's header and its significant limbs.
        std::vector<uint8_t> expected = headerBytes(normal);
        expected.insert(expected.end(), data + at, data + at + std::min<size_t>(length, normal.length));
        expected.resize(6 + normal.length, 0);
        std::vector<uint8_t> out(expected.size() + 16);
        FILE* sink = fmemopen(out.data(), out.size(), "wb");
        const intptr_t written = Z_Write(reinterpret_cast<intptr_t>(sink), z);
        std::fclose(sink);
        FUZZ_CHECK(written == static_cast<intptr_t>(expected.size()), "Z_Write count");
        FUZZ_CHECK(std::memcmp(out.data(), expected.data(), expected.size()) == 0, "record written back differs");
        at += length;
    }
    std::fclose(file);
    fuzzing::freeHostLimbs(&host);
    return 0;
}
