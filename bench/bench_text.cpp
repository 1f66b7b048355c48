// Decimal text against GMP: formatting (Z_String_DLL vs mpz_get_str) and
// parsing (Z_Number vs mpz_set_str) at 1,000, 100,000 and 1,000,000 digits.
// The size column of the ratio table counts digits here. The million-digit
// cases run a fixed, small number of iterations so that the whole run stays
// within a minute or so.
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace {

// A random decimal text of exactly `digits` digits, the same for every case
// of one length.
std::string randomDigits(long digits) {
    std::mt19937_64 engine(static_cast<std::uint64_t>(digits) * 104729u);
    std::string text(static_cast<size_t>(digits), '0');
    for (auto& digit : text) digit = static_cast<char>('0' + engine() % 10);
    text[0] = static_cast<char>('1' + engine() % 9);
    return text;
}

void quillonFormat(benchmark::State& state) {
    const std::string text = randomDigits(state.range(0));
    qb::Record z;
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

void quillonParse(benchmark::State& state) {
    const std::string text = randomDigits(state.range(0));
    qb::Record z;
    for (auto _ : state) benchmark::DoNotOptimize(Z_Number(&z, text.c_str()));
}

void gmpParse(benchmark::State& state) {
    const std::string text = randomDigits(state.range(0));
    mpz_t value;
    mpz_init(value);
    for (auto _ : state) benchmark::DoNotOptimize(mpz_set_str(value, text.c_str(), 10));
    mpz_clear(value);
}

void registerCase(const char* name, void (*function)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, function)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(name, function)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    registerCase("Format/Quillon", quillonFormat);
    registerCase("Format/GMP", gmpFormat);
    registerCase("Parse/Quillon", quillonParse);
    registerCase("Parse/GMP", gmpParse);
    return qb::runBenchmarksWithRatios(argc, argv);
}
