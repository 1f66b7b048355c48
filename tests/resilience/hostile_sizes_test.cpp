// Requests whose result no process could hold must give the error value at
// once, not run until memory is gone: a power of a large base to 10^15, ten
// to a twelve-digit exponent in decimal text, the factorial of 10^15, a left
// shift by 2^62 bits. Binary records whose header promises more bytes than
// the file holds, or a length no record has, must leave a valid record.
//
// Each case runs in a child process, so a missing size check shows as a
// failure (memory growth, a crash, or no answer after a generous grace
// period) instead of taking the test run, or the machine, down with it.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "support/test_support.hpp"

using namespace qt;

namespace {

// A result far beyond any memory is refused before it is computed; a case
// that grows the process by more than this has tried to compute it.
constexpr long AllowedGrowthKilobytes = 256 * 1024;
// Only a guard against a case that never returns; the answer is expected
// at once.
constexpr int GraceSeconds = 120;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs `body` in a child process. The body returns an empty text on success
// or what went wrong.
::testing::AssertionResult inChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return ::testing::AssertionFailure() << "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const long before = peakKilobytes();
        std::string problem = body();
        const long growth = peakKilobytes() - before;
        if (problem.empty() && growth > AllowedGrowthKilobytes)
            problem = "the process grew by " + std::to_string(growth / 1024) + " MB";
        if (problem.empty()) problem = "ok";
        if (write(channel[1], problem.data(), problem.size()) < 0) _exit(2);
        _exit(0);
    }
    close(channel[1]);
    pollfd wait{channel[0], POLLIN, 0};
    std::string answer;
    if (poll(&wait, 1, GraceSeconds * 1000) > 0) {
        char buffer[512];
        ssize_t got;
        while ((got = read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    if (answer.empty()) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (answer == "ok") return ::testing::AssertionSuccess();
    if (answer.empty()) {
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
            return ::testing::AssertionFailure() << "the call crashed with signal " << WTERMSIG(status);
        return ::testing::AssertionFailure() << "no answer within " << GraceSeconds << " s";
    }
    return ::testing::AssertionFailure() << answer;
}

std::string errorValueOr(const Z& z, const char* what) {
    if (z.Kind == ZKind_Error && z.Sign == 0 && z.LastIndex == 0 && z.Limbs != nullptr && z.Limbs[0] == 0) return "";
    return std::string(what) + " gave " + describe(z) + " instead of the error value";
}

// A base of three limbs: its 10^15-th power has some 10^17 bits.
void setLargeBase(Z* z) {
    Mpz base;
    mpz_ui_pow_ui(base, 3, 3 * LimbBits / 2);
    assign(z, base);
}

TEST(HostileSizes, PowerOfLargeBaseToTenToTheFifteenth) {
    EXPECT_TRUE(inChild([] {
        LibraryZ base, exponent;
        setLargeBase(&base);
        Z_Set(&exponent, 1000000000000000);
        Z_Power(&base, &exponent, nullptr);
        return errorValueOr(base, "3^96 to the 10^15");
    }));
}

TEST(HostileSizes, TenToAHugeExponent) {
    EXPECT_TRUE(inChild([] {
        LibraryZ z;
        Z_Ten(&z, INT64_MAX);
        return errorValueOr(z, "Z_Ten(2^63 - 1)");
    }));
}

TEST(HostileSizes, DecimalTextWithATwelveDigitExponent) {
    for (const char* ascii : {"1e999999999999", "-7E999999999999", "123456789e99999999999999999999999"}) {
        EXPECT_TRUE(inChild([ascii] {
            std::basic_string<QuillonText> text(ascii, ascii + std::char_traits<char>::length(ascii));
            LibraryZ z;
            Z_Number(&z, text.c_str());
            return errorValueOr(z, ascii);
        })) << ascii;
    }
}

TEST(HostileSizes, FactorialAndRisingFactorialOfAHugeCount) {
    // The count is the value as a machine word: 32-bit builds keep its low
    // 32 bits (10^15 would give a negative count there, and so 1), so their
    // largest count stands in for it.
    EXPECT_TRUE(inChild([] {
        LibraryZ x(LimbBits == 64 ? 1000000000000000 : INT32_MAX);
        Z_Factorial(&x);
        std::string problem = errorValueOr(x, "the factorial of 10^15 (of 2^31 - 1 in 32-bit builds)");
        if (problem.empty()) {
            LibraryZ y(2);
            Z_Pochhammer(&y, static_cast<intptr_t>(INTPTR_MAX));
            problem = errorValueOr(y, "the rising factorial of 2 with the largest count");
        }
        return problem;
    }));
}

TEST(HostileSizes, LeftShiftBeyondAnyMemory) {
    // In 32-bit processes the largest count, 2^31 - 1 bits, is 256 MB: a
    // size a process may hold, so only the 64-bit builds have such a count.
    if (LimbBits == 32) GTEST_SKIP() << "no shift count beyond memory in a 32-bit process";
    for (intptr_t count : {static_cast<intptr_t>(1) << (LimbBits - 2), static_cast<intptr_t>(INTPTR_MAX)}) {
        EXPECT_TRUE(inChild([count] {
            LibraryZ z(1);
            Z_Shift(&z, count);
            return errorValueOr(z, "1 shifted left beyond memory");
        })) << count;
    }
}

TEST(HostileSizes, ProductBeyondAnyMemoryIsNotAttempted) {
    // Squaring a value of half the limit: the product alone exceeds it.
    EXPECT_TRUE(inChild([] {
        LibraryZ base, exponent;
        Z_Set(&base, 10);
        Z_Set(&exponent, static_cast<int64_t>(1) << 50);
        Z_Power(&base, &exponent, nullptr);
        return errorValueOr(base, "10 to the 2^50");
    }));
}

// A record any operation may leave: normal form, or a special value.
std::string normalFormOr(const Z& z, const std::string& what) {
    if (z.Limbs == nullptr || z.LastIndex < 0) return what + " left no limbs";
    const QuillonLimb top = z.Limbs[z.LastIndex];
    const bool special = z.Kind < 0 && z.LastIndex == 0 && top == 0;
    const bool number = z.Kind == ZKind_Number && (z.Sign == 1 || z.Sign == -1) && top != 0 && (z.LastIndex > 0 || top > 1);
    const bool small = (z.Kind == ZKind_Zero && z.Sign == 0 && top == 0 && z.LastIndex == 0) ||
                       (z.Kind == ZKind_One && (z.Sign == 1 || z.Sign == -1) && top == 1 && z.LastIndex == 0);
    if (special || number || small) return "";
    return what + " gave " + describe(z);
}

TEST(HostileSizes, TextsOfAnyLengthAndBytes) {
    // Four million bytes of every non-zero value, a long run of letters
    // around one number, and a run of 300000 digits read back from its own
    // decimal text.
    EXPECT_TRUE(inChild([] {
        Random random;
        std::basic_string<QuillonText> text;
        for (int i = 0; i < 4000000; ++i) text += static_cast<QuillonText>(1 + random.below(255));
        LibraryZ z;
        Z_Number(&z, text.c_str());
        std::string problem = normalFormOr(z, "four million random bytes");
        if (!problem.empty()) return problem;

        std::basic_string<QuillonText> letters(3000000, 'x');
        letters[1500000] = '-';
        letters[1500001] = '5';
        Z_Number(&z, letters.c_str());
        if (Z_Get(&z) != -5 || z.Kind != ZKind_Number) return "-5 among letters gave " + describe(z);

        std::basic_string<QuillonText> digits;
        for (int i = 0; i < 300000; ++i) digits += static_cast<QuillonText>('1' + random.below(9));
        Z_Number(&z, digits.c_str());
        const QuillonText* back = Z_String_DLL(&z);
        if (std::basic_string<QuillonText>(back) != digits) return std::string("300000 digits did not read back");
        return std::string();
    }));
}

// Binary records: header bytes, then `available` of the promised bytes.
std::vector<unsigned char> recordBytes(int32_t length, size_t available) {
    std::vector<unsigned char> bytes = {2, 1};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(length) >> (8 * i)));
    for (size_t i = 0; i < available; ++i) bytes.push_back(static_cast<unsigned char>(i + 1));
    return bytes;
}

// Reads one record from a regular file or from a memory stream (whose size
// the library cannot ask for) into a record of either storage.
std::string readDamaged(int32_t length, size_t available, bool memoryStream, bool hostStorage) {
    std::vector<unsigned char> bytes = recordBytes(length, available);
    FILE* file = nullptr;
    if (memoryStream) {
        file = fmemopen(bytes.data(), bytes.size(), "rb");
    } else {
        file = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    if (hostStorage) installHostCallbacks();
    HostZ host;
    LibraryZ library;
    Z* z = hostStorage ? static_cast<Z*>(&host) : static_cast<Z*>(&library);
    Z_Set(z, 77);
    Z* result = Z_Read(reinterpret_cast<intptr_t>(file), z);
    std::fclose(file);
    if (result != nullptr) return "a short or empty limb block was reported as read";
    if (z->Limbs == nullptr || z->LastIndex < 0) return "the record was left without its limbs: " + describe(*z);
    // Every limb the record claims must be there (a crash here is a fault).
    volatile QuillonLimb sink = 0;
    for (intptr_t i = 0; i <= z->LastIndex; ++i) sink = sink ^ z->Limbs[i];
    return "";
}

TEST(HostileSizes, BinaryRecordsPromisingMoreThanTheFileHolds) {
    struct Case {
        int32_t length;
        size_t available;
    };
    const Case cases[] = {{INT32_MAX, 3}, {INT32_MAX, 0}, {1 << 30, 100}, {(1 << 24) + 8, 9}, {64, 63}, {8, 7},
                          {0, 0}, {-1, 4}, {INT32_MIN, 8}};
    for (const Case& c : cases) {
        for (bool memoryStream : {false, true}) {
            for (bool hostStorage : {false, true}) {
                EXPECT_TRUE(inChild([&] { return readDamaged(c.length, c.available, memoryStream, hostStorage); }))
                    << "Length " << c.length << " with " << c.available << " bytes, "
                    << (memoryStream ? "memory stream" : "regular file") << (hostStorage ? ", host storage" : "");
            }
        }
    }
}

TEST(HostileSizes, RecordTooLongForTheLengthFieldIsNotWritten) {
    // A record that claims 2^31 limb bytes over a short array: the writer
    // must refuse it before reading the limbs, and write nothing.
    EXPECT_TRUE(inChild([] {
        QuillonLimb limbs[2] = {1, 2};
        Z claimed{1, ZKind_Number, 0, static_cast<intptr_t>((uint64_t{1} << 31) / LimbBytes) - 1, limbs};
        FILE* file = std::tmpfile();
        const intptr_t written = Z_Write(reinterpret_cast<intptr_t>(file), &claimed);
        const long position = std::ftell(file);
        std::fclose(file);
        if (written != 0) return "Z_Write reported " + std::to_string(written);
        if (position > 0) return "Z_Write left " + std::to_string(position) + " bytes for a record it could not write";
        return std::string();
    }));
}

}  // namespace
