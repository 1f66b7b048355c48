// Binary number records: exact byte images, round trips at the file's
// position, records of the other limb width, and damaged or hostile input.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "support/text_support.hpp"

using namespace qt;

namespace {

using Bytes = std::vector<unsigned char>;

struct TemporaryFile {
    FILE* file = std::tmpfile();
    ~TemporaryFile() {
        if (file != nullptr) std::fclose(file);
    }
    intptr_t handle() const { return reinterpret_cast<intptr_t>(file); }
    Bytes contents() {
        std::fflush(file);
        long end = std::ftell(file);
        std::rewind(file);
        Bytes bytes(static_cast<size_t>(end));
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        return bytes;
    }
    void put(const Bytes& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
};

Bytes header(unsigned char kind, unsigned char sign, uint32_t length) {
    return {kind, sign, static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
}

Bytes withZeroLimb(Bytes bytes) {
    bytes.insert(bytes.end(), LimbBytes, 0);
    return bytes;
}

Bytes imageOf(Z* z) {
    TemporaryFile file;
    EXPECT_EQ(Z_Write(file.handle(), z), 6 + (z->LastIndex + 1) * LimbBytes);
    return file.contents();
}

}  // namespace

TEST(BinaryRecord, ExactImagesOfTheSmallValues) {
    const unsigned char width = static_cast<unsigned char>(LimbBytes);
    LibraryZ z;
    EXPECT_EQ(imageOf(Z_Zero(&z)), withZeroLimb(header(0x00, 0x00, width)));
    EXPECT_EQ(imageOf(Z_Error(&z)), withZeroLimb(header(0xFE, 0x00, width)));
    EXPECT_EQ(imageOf(Z_Infinity(&z, -1)), withZeroLimb(header(0xFF, 0xFF, width)));
    Bytes minusOne = header(0x01, 0xFF, width);
    minusOne.push_back(1);
    minusOne.insert(minusOne.end(), LimbBytes - 1, 0);
    EXPECT_EQ(imageOf(Z_One(&z, -1)), minusOne);
    // A three-limb number: the limbs as stored, least significant first.
    assignRaw(&z, -1, ZKind_Number, {0x0102030405060708ull & AllOnes, 0, 0xA0});
    Bytes expected = header(0x02, 0xFF, 3 * width);
    for (QuillonLimb limb : limbsOf(z))
        for (int i = 0; i < LimbBytes; ++i) expected.push_back(static_cast<unsigned char>(limb >> (8 * i)));
    EXPECT_EQ(imageOf(&z), expected);
}

TEST(BinaryRecord, RoundTripsInSequenceAtTheFilePosition) {
    Random random;
    TemporaryFile file;
    std::fputs("host text", file.file);
    std::vector<std::unique_ptr<LibraryZ>> written;
    for (size_t count : {1, 1, 2, 3, 10, 100, 1000}) {
        Mpz value;
        random.number(value, count);
        written.emplace_back(new LibraryZ);
        assign(written.back().get(), value);
        ASSERT_EQ(Z_Write(file.handle(), written.back().get()), 6 + static_cast<intptr_t>(count) * LimbBytes);
    }
    LibraryZ infinity;
    Z_Infinity(&infinity, 1);
    Z_Write(file.handle(), &infinity);
    std::fputs("tail", file.file);
    std::rewind(file.file);
    char prefix[10] = {};
    ASSERT_EQ(std::fread(prefix, 1, 9, file.file), 9u);
    installHostCallbacks();
    for (auto& original : written) {
        HostZ copy;
        ASSERT_EQ(Z_Read(file.handle(), &copy), &copy);
        EXPECT_EQ(copy.Sign, original->Sign);
        EXPECT_EQ(copy.Kind, original->Kind);
        EXPECT_EQ(limbsOf(copy), limbsOf(*original)) << random.trace();
    }
    LibraryZ back;
    ASSERT_EQ(Z_Read(file.handle(), &back), &back);
    EXPECT_TRUE(holdsKind(back, ZKind_Infinity, 1));
    char tail[5] = {};
    ASSERT_EQ(std::fread(tail, 1, 4, file.file), 4u);
    EXPECT_STREQ(tail, "tail");
}

TEST(BinaryRecord, ReadsRecordsOfTheOtherWidth) {
    TemporaryFile file;
    if (LimbBits == 64) {
        // Three 32-bit limbs (Length 12) become two 64-bit limbs.
        Bytes image = header(0x02, 0x01, 12);
        for (uint32_t limb : {0x11111111u, 0x22222222u, 0x33u})
            for (int i = 0; i < 4; ++i) image.push_back(static_cast<unsigned char>(limb >> (8 * i)));
        file.put(image);
        LibraryZ z;
        ASSERT_EQ(Z_Read(file.handle(), &z), &z);
        EXPECT_EQ(z.LastIndex, 1);
        EXPECT_EQ(limbsOf(z), Limbs({static_cast<QuillonLimb>(0x2222222211111111ull), 0x33}));
        EXPECT_EQ(z.Kind, ZKind_Number);
    } else {
        // One 64-bit limb below 2^32 gives two 32-bit limbs, the top one
        // zero, which the read drops: the record ends in normal form.
        Bytes image = header(0x02, 0xFF, 8);
        for (int i = 0; i < 8; ++i) image.push_back(i == 0 ? 0x2A : 0);
        file.put(image);
        LibraryZ z;
        ASSERT_EQ(Z_Read(file.handle(), &z), &z);
        EXPECT_EQ(z.LastIndex, 0);
        EXPECT_EQ(limbsOf(z), Limbs({42}));
        EXPECT_EQ(z.Sign, -1);
        EXPECT_EQ(z.Kind, ZKind_Number);
    }
}

TEST(BinaryRecord, ShortOrMissingRecordsReportFailure) {
    {  // the file ends inside the limb block
        TemporaryFile file;
        Bytes image = header(0x02, 0x01, 3 * LimbBytes);
        image.insert(image.end(), LimbBytes + 1, 0x5A);
        file.put(image);
        LibraryZ z(77);
        EXPECT_EQ(Z_Read(file.handle(), &z), nullptr);
        EXPECT_EQ(z.Kind, ZKind_Number);
        EXPECT_EQ(z.Sign, 1);
        Limbs expected(3, 0);
        std::memcpy(expected.data(), image.data() + 6, LimbBytes + 1);
        EXPECT_EQ(limbsOf(z), expected);
    }
    for (uint32_t length : {0u, 0x80000000u, 0xFFFFFFF8u}) {  // Length 0 or negative
        TemporaryFile file;
        file.put(withZeroLimb(header(0x02, 0x01, length)));
        LibraryZ z(77);
        EXPECT_EQ(Z_Read(file.handle(), &z), nullptr);
        EXPECT_TRUE(holdsKind(z, ZKind_Error, 0)) << length;
    }
    {  // at the end of the file
        TemporaryFile file;
        LibraryZ z(77);
        EXPECT_EQ(Z_Read(file.handle(), &z), nullptr);
        EXPECT_TRUE(holdsKind(z, ZKind_Error, 0));
    }
}

TEST(BinaryRecord, TheLibraryFileTableTransfersNothing) {
    LibraryZ z(123456);
    for (intptr_t entry = 0; entry < 16; ++entry) {
        EXPECT_EQ(Z_Write(entry, &z), 0);
        LibraryZ back(5);
        EXPECT_EQ(Z_Read(entry, &back), nullptr);
        EXPECT_TRUE(holdsKind(back, ZKind_Error, 0));
    }
}

TEST(BinaryRecord, HugeLengthWithoutTheBytesFailsCheaply) {
    const Bytes image = header(0x02, 0x01, 0x7FFFFFF8u);
    Bytes payload = image;
    payload.insert(payload.end(), 100, 0x11);
    {  // a regular file
        TemporaryFile file;
        file.put(payload);
        LibraryZ z;
        EXPECT_EQ(Z_Read(file.handle(), &z), nullptr);
        EXPECT_LE(z.LastIndex, 1000);
        EXPECT_EQ(z.Limbs[0] & 0xFF, 0x11u);
    }
    {  // a pipe, whose size nobody knows in advance
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
        close(ends[1]);
        FILE* stream = fdopen(ends[0], "rb");
        LibraryZ z;
        EXPECT_EQ(Z_Read(reinterpret_cast<intptr_t>(stream), &z), nullptr);
        EXPECT_LE(z.LastIndex, (16 << 20) / LimbBytes);
        std::fclose(stream);
    }
}

TEST(BinaryRecord, RefusesLimbBlocksTheLengthCannotDescribe) {
    // A record claiming 2^31 limb bytes (its array is never read: the length
    // is refused first) writes nothing at all.
    QuillonLimb limb = 5;
    Z huge{1, ZKind_Number, 0, static_cast<intptr_t>((uint64_t{1} << 31) / LimbBytes) - 1, &limb};
    TemporaryFile file;
    EXPECT_EQ(Z_Write(file.handle(), &huge), 0);
    EXPECT_TRUE(file.contents().empty());
}

namespace {

// A random number of `limbCount` limbs with a non-zero top limb, as an mpz.
void randomValue(mpz_t out, size_t limbCount) {
    Random random;
    random.number(out, limbCount);
    if (mpz_sizeinbase(out, 2) <= (limbCount - 1) * LimbBits) mpz_setbit(out, limbCount * LimbBits - 1);
}

}  // namespace

// A limb block of 64 KiB and more needs all four length bytes: the third one
// is the first that counts there. Written and read back, the record is the
// same value, and the header carries the exact length.
TEST(BinaryRecord, LongLimbBlocksRoundTripWithTheirLength) {
    for (size_t bytes : {size_t{65536}, size_t{65536} + LimbBytes, size_t{1} << 20, (size_t{3} << 20) + 8}) {
        const size_t limbCount = bytes / LimbBytes;
        Mpz value;
        randomValue(value, limbCount);
        LibraryZ z, back;
        assign(&z, value);
        ASSERT_EQ(static_cast<size_t>(z.LastIndex + 1), limbCount);
        TemporaryFile file;
        ASSERT_EQ(Z_Write(file.handle(), &z), static_cast<intptr_t>(bytes + 6)) << bytes;
        const Bytes image = file.contents();
        ASSERT_EQ(image.size(), bytes + 6);
        const uint32_t length = image[2] | (uint32_t{image[3]} << 8) | (uint32_t{image[4]} << 16) |
                                (uint32_t{image[5]} << 24);
        EXPECT_EQ(length, bytes);
        std::rewind(file.file);
        ASSERT_EQ(Z_Read(file.handle(), &back), &back) << bytes;
        EXPECT_TRUE(holdsValue(back, value)) << bytes;
    }
}

// A record above 16 MiB from a stream of unknown length (a pipe) grows its
// storage step by step as the bytes arrive: the value read is the value
// written, with no byte lost or written past the storage at a step.
TEST(BinaryRecord, RecordAbove16MiBReadsFromAPipe) {
    const size_t bytes = (size_t{16} << 20) + (size_t{5} << 20) + 3 * LimbBytes;
    Mpz value;
    randomValue(value, bytes / LimbBytes);
    LibraryZ z, back;
    assign(&z, value);
    TemporaryFile file;
    ASSERT_EQ(Z_Write(file.handle(), &z), static_cast<intptr_t>(bytes + 6));
    const Bytes image = file.contents();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The writer runs beside the read, since a pipe holds far less than the record.
    std::thread writer([&] {
        size_t done = 0;
        while (done < image.size()) {
            const ssize_t written = write(ends[1], image.data() + done, image.size() - done);
            if (written <= 0) break;
            done += static_cast<size_t>(written);
        }
        close(ends[1]);
    });
    FILE* stream = fdopen(ends[0], "rb");
    EXPECT_EQ(Z_Read(reinterpret_cast<intptr_t>(stream), &back), &back);
    writer.join();
    std::fclose(stream);
    EXPECT_TRUE(holdsValue(back, value));
}
