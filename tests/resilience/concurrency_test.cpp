// Several threads at once, each on its own records: arithmetic, decimal and
// hexadecimal text, random draws, with library storage and with host storage
// served by thread-safe callbacks (malloc and nothing else). Every thread's results must be exactly
// those of the same work done alone. Built with ThreadSanitizer (the
// QUILLON_THREAD_SANITIZE configuration), the run also proves that the
// library's shared state (the heaps, the callback pointers, the per-thread
// text areas, the random source) is free of data races.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/resilience_support.hpp"
#include "support/test_support.hpp"

using namespace qt;

namespace {

// A record of either storage, released at the end of the work.
struct Record {
    Z z;
    explicit Record(bool hostStorage) : z{0, 0, hostStorage ? 0 : 1, 0, nullptr} { Z_Zero(&z); }
    ~Record() {
        if (z.LocalStorage == 0) host::freeArray(z.Limbs);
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
        {
            const std::string decimal = text(Z_String_DLL(a));
            std::basic_string<QuillonText> units(decimal.begin(), decimal.end());
            Z_Number(c, units.c_str());
            transcript += Z_Compare(c, a) == 0 ? "=" : "!";
        }
        // Through a binary record in this thread's own file.
        FILE* file = std::tmpfile();
        Z_Write(reinterpret_cast<intptr_t>(file), a);
        std::rewind(file);
        transcript += Z_Read(reinterpret_cast<intptr_t>(file), r) == &r.z && Z_Compare(r, a) == 0 ? "w" : "W";
        std::fclose(file);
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
    Z_Init(host::dim, host::reDim);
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
