// Decimal text against GMP: formatting (Z_String_DLL vs mpz_get_str) and
// parsing (Z_Number vs mpz_set_str) at 1,000, 100,000 and 1,000,000 digits.
// Each case runs as "ours/<case>" and "gmp/<case>" in one process; the table
// at the end gives the time ratio ours / GMP. The longest cases run a fixed,
// small number of iterations so the whole run stays within a minute or so.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quillon.h"

namespace {

struct Record : Z {
    Record() : Z{0, 0, 1, 0, nullptr} { Z_Zero(this); }
    Record(const Record&) = delete;
};

// A random decimal text of exactly `digits` digits, the same for every case
// of one length.
std::string randomDigits(long digits) {
    std::mt19937_64 engine(static_cast<std::uint64_t>(digits) * 104729u);
    std::string text(static_cast<size_t>(digits), '0');
    for (auto& digit : text) digit = static_cast<char>('0' + engine() % 10);
    text[0] = static_cast<char>('1' + engine() % 9);
    return text;
}

#ifdef QUILLON_TEXT16
std::basic_string<QuillonText> hostText(const std::string& ascii) {
    return std::basic_string<QuillonText>(ascii.begin(), ascii.end());
}
#else
const std::string& hostText(const std::string& ascii) { return ascii; }
#endif

void oursFormat(benchmark::State& state) {
    const auto text = hostText(randomDigits(state.range(0)));
    Record z;
    Z_Number(&z, text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(Z_String_DLL(&z));
}

void gmpFormat(benchmark::State& state) {
    mpz_t value;
    mpz_init_set_str(value, randomDigits(state.range(0)).c_str(), 10);
    std::vector<char> buffer(static_cast<size_t>(state.range(0)) + 2);
    for (auto _ : state) benchmark::DoNotOptimize(mpz_get_str(buffer.data(), 10, value));
    mpz_clear(value);
}

void oursParse(benchmark::State& state) {
    const auto text = hostText(randomDigits(state.range(0)));
    Record z;
    for (auto _ : state) benchmark::DoNotOptimize(Z_Number(&z, text.c_str()));
}

void gmpParse(benchmark::State& state) {
    const std::string text = randomDigits(state.range(0));
    mpz_t value;
    mpz_init(value);
    for (auto _ : state) benchmark::DoNotOptimize(mpz_set_str(value, text.c_str(), 10));
    mpz_clear(value);
}

// 1,000 and 100,000 digits run as long as the library's timer wants; the
// million-digit cases a few fixed iterations.
void registerCase(const char* name, void (*function)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, function)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(name, function)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
}

// Collects the time per iteration of every run and prints ours / GMP for
// each case after the usual console table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            seconds_[name.substr(slash + 1)][name.substr(0, slash)] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %14s %14s %10s\n", "case", "ours (us)", "GMP (us)", "ours/GMP");
        for (const auto& [name, byLibrary] : seconds_) {
            const auto ours = byLibrary.find("ours");
            const auto gmp = byLibrary.find("gmp");
            if (ours == byLibrary.end() || gmp == byLibrary.end()) continue;
            std::printf("%-24s %14.1f %14.1f %10.2f\n", name.c_str(), ours->second * 1e6, gmp->second * 1e6,
                        ours->second / gmp->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    registerCase("ours/Format", oursFormat);
    registerCase("gmp/Format", gmpFormat);
    registerCase("ours/Parse", oursParse);
    registerCase("gmp/Parse", gmpParse);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
