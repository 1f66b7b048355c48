// Number-theory operations against GMP: modular powers at 1024, 2048 and
// 4096 bits, gcd at 4096 bits, and factorials of 10,000 and 100,000. Each
// case runs as "ours/<case>" and "gmp/<case>" in one process; the table at
// the end gives the time ratio ours / GMP.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_records.hpp"
#include "quillon.h"

namespace {

using qb::Gmp;
using qb::Record;

constexpr int LimbBits = static_cast<int>(sizeof(QuillonLimb) * 8);

// A random value of exactly `bits` bits (top bit set), odd when asked.
void randomBits(mpz_t out, int bits, std::mt19937_64& engine, bool odd) {
    // Rounds up to whole limbs. With 64-bit limbs, 1023 bits gives (1023 + 63) / 64 = 16 limbs,
    // which is one bit more than asked.
    std::vector<QuillonLimb> limbs(static_cast<size_t>((bits + LimbBits - 1) / LimbBits));
    for (auto& limb : limbs) limb = static_cast<QuillonLimb>(engine());
    mpz_import(out, limbs.size(), -1, sizeof(QuillonLimb), 0, 0, limbs.data());
    // Cuts the surplus high bits before the top bit is set. For 1023 bits this clears bit 1023,
    // then bit 1022 is set, so the length is exact whatever the engine returned.
    mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(bits));
    mpz_setbit(out, static_cast<mp_bitcnt_t>(bits - 1));
    if (odd) mpz_setbit(out, 0);
}

void load(Z* record, const mpz_t value) {
    // The extra limb keeps the array non-empty for zero, where mpz_export writes nothing and sets
    // count to 0. Count then becomes 1 and the record describes a single zero limb.
    std::vector<QuillonLimb> limbs(mpz_size(value) + 1, 0);
    size_t count = 0;
    mpz_export(limbs.data(), &count, -1, sizeof(QuillonLimb), 0, 0, value);
    if (count == 0) count = 1;
    // The source record borrows the vector's memory, which is freed on return. Its fourth field is
    // the index of the highest limb, not the count: 64 limbs give 63.
    Z source{mpz_sgn(value), mpz_sgn(value) == 0 ? ZKind_Zero : ZKind_Number, 0,
             static_cast<intptr_t>(count) - 1, limbs.data()};
    Z_Copy(record, &source);
    Z_Simplify(record);
}

// The seed depends only on the bit length, so both libraries get identical operands, provided the
// three draws keep their order. The base is one bit shorter than the modulus and hence already
// reduced: at 1024 bits, base < 2^1023 <= modulus.
struct PowerOperands {
    Gmp base, exponent, modulus;
    explicit PowerOperands(int bits) {
        std::mt19937_64 engine(static_cast<std::uint64_t>(bits) * 7919u);
        randomBits(base.value, bits - 1, engine, false);
        randomBits(exponent.value, bits, engine, false);
        randomBits(modulus.value, bits, engine, true);
    }
};

void oursPowerModulo(benchmark::State& state) {
    PowerOperands operands(static_cast<int>(state.range(0)));
    Record base, exponent, modulus, result;
    load(&base, operands.base.value);
    load(&exponent, operands.exponent.value);
    load(&modulus, operands.modulus.value);
    for (auto _ : state) {
        // Z_PowerModulo takes its base from the result record and overwrites it, so each iteration
        // has to restore the base first. This copy falls inside the timed loop.
        Z_Copy(&result, &base);
        Z_PowerModulo(&result, &exponent, &modulus);
        benchmark::DoNotOptimize(result.Limbs);
    }
}

void gmpPowerModulo(benchmark::State& state) {
    PowerOperands operands(static_cast<int>(state.range(0)));
    Gmp result;
    for (auto _ : state) {
        // The destination is separate from the operands, so nothing needs restoring between
        // iterations.
        mpz_powm(result.value, operands.base.value, operands.exponent.value, operands.modulus.value);
        benchmark::DoNotOptimize(result.value);
    }
}

// The second operand is three bits shorter, so the first is always more than four times larger: at
// 4096 bits, a >= 2^4095 while b < 2^4093.
struct GcdOperands {
    Gmp a, b;
    explicit GcdOperands(int bits) {
        std::mt19937_64 engine(static_cast<std::uint64_t>(bits) * 104729u);
        randomBits(a.value, bits, engine, false);
        randomBits(b.value, bits - 3, engine, false);
    }
};

void oursGcd(benchmark::State& state) {
    GcdOperands operands(static_cast<int>(state.range(0)));
    Record a, b, result;
    load(&a, operands.a.value);
    load(&b, operands.b.value);
    for (auto _ : state) {
        Z_GreatestCommonDivisor(&result, &a, &b);
        benchmark::DoNotOptimize(result.Limbs);
    }
}

void gmpGcd(benchmark::State& state) {
    GcdOperands operands(static_cast<int>(state.range(0)));
    Gmp result;
    for (auto _ : state) {
        mpz_gcd(result.value, operands.a.value, operands.b.value);
        benchmark::DoNotOptimize(result.value);
    }
}

void oursFactorial(benchmark::State& state) {
    Record result;
    for (auto _ : state) {
        // The factorial replaces its argument, so n is stored again each time; otherwise the
        // second iteration would start from n! instead of n.
        Z_Set(&result, state.range(0));
        Z_Factorial(&result);
        benchmark::DoNotOptimize(result.Limbs);
    }
}

void gmpFactorial(benchmark::State& state) {
    Gmp result;
    for (auto _ : state) {
        mpz_fac_ui(result.value, static_cast<unsigned long>(state.range(0)));
        benchmark::DoNotOptimize(result.value);
    }
}

// The text after the first slash must match between the two sides of a case, because the reporter
// pairs them by it. The library appends the argument, as in "ours/PowerModulo/1024".
BENCHMARK(oursPowerModulo)->Name("ours/PowerModulo")->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(gmpPowerModulo)->Name("gmp/PowerModulo")->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(oursGcd)->Name("ours/GreatestCommonDivisor")->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(gmpGcd)->Name("gmp/GreatestCommonDivisor")->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(oursFactorial)->Name("ours/Factorial")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(gmpFactorial)->Name("gmp/Factorial")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Collects the time per iteration of every run and prints ours / GMP for
// each case after the usual console table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregate rows such as means, and runs without iterations, which would divide
            // by zero below.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // "gmp/Factorial/10000" is filed under case "Factorial/10000" and side "gmp". A
            // repeated run overwrites the earlier time, so the last one counts.
            times_[name.substr(slash + 1)][name.substr(0, slash)] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Runs once all benchmarks are done, when both sides of a case have been collected.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %14s %14s %10s\n", "case", "ours (us)", "GMP (us)", "ours/GMP");
        for (const auto& [name, byLibrary] : times_) {
            const auto ours = byLibrary.find("ours");
            const auto gmp = byLibrary.find("gmp");
            // A command-line filter can leave a case with one side only; it gets no row.
            if (ours == byLibrary.end() || gmp == byLibrary.end()) continue;
            // Times are held in seconds and scaled to microseconds here, whatever unit the console
            // uses. With 0.003 s against 0.002 s the ratio is 1.50, so values above 1 mean GMP is
            // faster.
            std::printf("%-34s %14.1f %14.1f %10.2f\n", name.c_str(), ours->second * 1e6, gmp->second * 1e6,
                        ours->second / gmp->second);
        }
    }

private:
    // Sorted by case name as text, so the table's order does not follow the order of the runs.
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

// Initialize takes the benchmark flags out of argv, so it must come before the run, which itself
// calls the reporter's Finalize.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
