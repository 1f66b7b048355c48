// Z_Read of arbitrary bytes: records one after another until a read comes up
// short. Whatever the header says (negative, zero or huge lengths, a file
// ending anywhere), the destination must stay a valid record whose limbs are
// all there, the result must be null exactly when the limb block is short,
// and a complete record must hold the bytes read. A record read completely
// is written back with Z_Write and must give the same bytes.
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Z_Init(fuzzing::hostDim, fuzzing::hostReDim);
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
        FUZZ_CHECK(z->Kind == header.kind && z->Sign == header.sign, "header not stored as read");
        FUZZ_CHECK(static_cast<size_t>(z->LastIndex + 1) * sizeof(QuillonLimb) >= length, "limbs short of the block");
        FUZZ_CHECK(std::memcmp(z->Limbs, data + at, length) == 0, "limbs differ from the block");
        for (size_t i = length; i < (z->LastIndex + 1) * sizeof(QuillonLimb); ++i)
            FUZZ_CHECK(reinterpret_cast<const uint8_t*>(z->Limbs)[i] == 0, "padding not zero");

        // Written back: the header with this build's length, then the limbs.
        if (length % sizeof(QuillonLimb) == 0 && length > 0) {
            std::vector<uint8_t> out(length + 6 + 16);
            FILE* sink = fmemopen(out.data(), out.size(), "wb");
            const intptr_t written = Z_Write(reinterpret_cast<intptr_t>(sink), z);
            std::fclose(sink);
            FUZZ_CHECK(written == static_cast<intptr_t>(length + 6), "Z_Write count");
            FUZZ_CHECK(std::memcmp(out.data(), data + at - 6, length + 6) == 0, "record written back differs");
        }
        at += length;
    }
    std::fclose(file);
    fuzzing::freeHostLimbs(&host);
    return 0;
}
