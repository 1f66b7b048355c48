// Several threads at once, each on its own records: arithmetic, decimal and
// hexadecimal text, random draws, with library storage and with host storage
// served by thread-safe callbacks. Every thread's results must be exactly
// those of the same work done alone. Built with ThreadSanitizer (the
// QUILLON_THREAD_SANITIZE configuration), the run also proves that the
// library's shared state (the heaps, the callback pointers, the per-thread
// text areas, the random source) is free of data races.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

#pragma weak Z_Number

using namespace qt;

namespace {

// Host storage on malloc, safe from any thread: no shared state beyond the
// allocator. The array's byte size sits in a header word in front of it.
size_t* headerOf(QuillonLimb* limbs) { return limbs == nullptr ? nullptr : reinterpret_cast<size_t*>(limbs) - 2; }

void resizeHostArray(Z* record, intptr_t upperIndex, bool keep) {
    size_t* block = headerOf(record->Limbs);
    size_t oldBytes = block != nullptr ? block[0] : 0;
    if (!keep) {
        std::free(block);
        block = nullptr;
        oldBytes = 0;
    }
    const size_t bytes = static_cast<size_t>(upperIndex + 1) * sizeof(QuillonLimb);
    block = static_cast<size_t*>(std::realloc(block, bytes + 2 * sizeof(size_t)));
    if (bytes > oldBytes) std::memset(reinterpret_cast<char*>(block + 2) + oldBytes, 0, bytes - oldBytes);
    block[0] = bytes;
    record->Limbs = reinterpret_cast<QuillonLimb*>(block + 2);
}
void QUILLON_CALL threadSafeDim(Z* record, intptr_t upperIndex) { resizeHostArray(record, upperIndex, false); }
void QUILLON_CALL threadSafeReDim(Z* record, intptr_t upperIndex) { resizeHostArray(record, upperIndex, true); }

// A record of either storage, released at the end of the work.
struct Record {
    Z z;
    explicit Record(bool hostStorage) : z{0, 0, hostStorage ? 0 : 1, 0, nullptr} { Z_Zero(&z); }
    ~Record() {
        if (z.LocalStorage == 0) std::free(headerOf(z.Limbs));
    }
    Record(const Record&) = delete;
    operator Z*() { return &z; }
};

std::string text(const QuillonText* units) {
    std::string result;
    for (; units != nullptr && *units != 0; ++units) result += static_cast<char>(*units);
    return result;
}

void setRandom(Z* z, std::mt19937_64& engine, size_t limbCount) {
    std::vector<QuillonLimb> limbs(limbCount);
    for (auto& limb : limbs) limb = static_cast<QuillonLimb>(engine());
    limbs.back() |= 1;
    Z source{engine() % 2 == 0 ? 1 : -1, ZKind_Number, 0, static_cast<intptr_t>(limbCount) - 1, limbs.data()};
    Z_Copy(z, &source);
    Z_Simplify(z);
}

// One thread's work, determined by its seed; returns a transcript of every
// result, which must not depend on what other threads do meanwhile.
std::string work(uint64_t seed, bool hostStorage) {
    std::mt19937_64 engine(seed);
    Record a(hostStorage), b(hostStorage), c(!hostStorage), r(hostStorage), drawn(!hostStorage);
    std::string transcript;
    for (int round = 0; round < 40; ++round) {
        setRandom(a, engine, 1 + engine() % 90);
        setRandom(b, engine, 1 + engine() % 60);
        Z_Copy(c, a);
        Z_Multiply(c, b);
        Z_Add(c, a);
        Z_Subtract(c, b);
        Z_Divide(c, b, r);
        transcript += text(Z_String_DLL(c)) + '/' + text(Z_String_DLL(r)) + ';';
        Z_Shift(c, static_cast<intptr_t>(engine() % 300) - 150);
        Z_GreatestCommonDivisor(r, a, b);
        transcript += text(Z_String_DLL(r)) + ';';
        Z_Set(r, 1 + static_cast<int64_t>(engine() % 200));
        Z_Power(c, r, b);
        transcript += text(MemoryArithmetic_String(c.z.Limbs, (c.z.LastIndex + 1) * LimbBytes)) + ';';
        if (&Z_Number != nullptr) {
            const std::string decimal = text(Z_String_DLL(a));
            std::basic_string<QuillonText> units(decimal.begin(), decimal.end());
            Z_Number(c, units.c_str());
            transcript += Z_Compare(c, a) == 0 ? "=" : "!";
        }
        // The draws differ from run to run; only their range is the same.
        Z_Random(drawn, a);
        Z_Abs(drawn);
        Z_Copy(c, a);
        Z_Abs(c);
        transcript += Z_Compare(drawn, c) <= 0 ? "<" : ">";
        Z_Factorial(Z_Set(c, static_cast<int64_t>(engine() % 120)));
        transcript += text(Z_String_DLL(c)) + '\n';
    }
    return transcript;
}

TEST(Concurrency, ThreadsGiveTheResultsOfTheSameWorkDoneAlone) {
    Z_Init(threadSafeDim, threadSafeReDim);
    constexpr int ThreadCount = 6;
    Random random;
    std::vector<uint64_t> seeds;
    for (int i = 0; i < ThreadCount; ++i) seeds.push_back(random.next());
    std::vector<std::string> alone;
    for (int i = 0; i < ThreadCount; ++i) alone.push_back(work(seeds[i], i % 2 == 0));

    std::vector<std::string> together(ThreadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < ThreadCount; ++i)
        threads.emplace_back([&, i] { together[i] = work(seeds[i], i % 2 == 0); });
    for (auto& thread : threads) thread.join();

    for (int i = 0; i < ThreadCount; ++i)
        EXPECT_EQ(together[i], alone[i]) << "thread " << i << ", " << random.trace();
}

}  // namespace
