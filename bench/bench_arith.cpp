// Z_Multiply (n by n limbs, and squares), Z_Divide (2n by n limbs) and Z_Add
// (n and n limbs) against GMP's mpz on the same operands.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_support.hpp"

namespace {

constexpr long Sizes[] = {1, 4, 16, 64, 256, 1024, 16384};

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (long size : Sizes) benchmark->Arg(size);
}

// Each product starts from a fresh copy of the first operand, since both
// libraries multiply in place here; the copy is timed on both sides. A
// square multiplies the copy by itself.
void productQuillon(benchmark::State& state, bool square) {
    const auto count = static_cast<std::size_t>(state.range(0));
    qb::Record x, y, a;
    qb::assign(&x, qb::randomLimbs(count, 1));
    qb::assign(&y, qb::randomLimbs(count, 2));
    Z* factor = square ? &a : &y;
    for (auto _ : state) {
        Z_Copy(&a, &x);
        Z_Multiply(&a, factor);
        benchmark::DoNotOptimize(a.Limbs);
    }
}

void productGmp(benchmark::State& state, bool square) {
    const auto count = static_cast<std::size_t>(state.range(0));
    mpz_t x, y, a;
    mpz_inits(x, y, a, nullptr);
    qb::assign(x, qb::randomLimbs(count, 1));
    qb::assign(y, qb::randomLimbs(count, 2));
    mpz_ptr factor = square ? a : y;
    for (auto _ : state) {
        mpz_set(a, x);
        mpz_mul(a, a, factor);
        benchmark::DoNotOptimize(a->_mp_d);
    }
    mpz_clears(x, y, a, nullptr);
}

void multiplyQuillon(benchmark::State& state) { productQuillon(state, false); }
void multiplyGmp(benchmark::State& state) { productGmp(state, false); }
void squareQuillon(benchmark::State& state) { productQuillon(state, true); }
void squareGmp(benchmark::State& state) { productGmp(state, true); }

void divideQuillon(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    qb::Record x, y, a, r;
    qb::assign(&x, qb::randomLimbs(2 * count, 3));
    qb::assign(&y, qb::randomLimbs(count, 4));
    for (auto _ : state) {
        Z_Copy(&a, &x);
        Z_Divide(&a, &y, &r);
        benchmark::DoNotOptimize(a.Limbs);
    }
}

void divideGmp(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    mpz_t x, y, a, r;
    mpz_inits(x, y, a, r, nullptr);
    qb::assign(x, qb::randomLimbs(2 * count, 3));
    qb::assign(y, qb::randomLimbs(count, 4));
    for (auto _ : state) {
        mpz_set(a, x);
        mpz_tdiv_qr(a, r, a, y);
        benchmark::DoNotOptimize(a->_mp_d);
    }
    mpz_clears(x, y, a, r, nullptr);
}

// In-place accumulation: the sum grows by one bit every few iterations at
// most, so both sides keep adding n limbs to n limbs.
void addQuillon(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    qb::Record a, y;
    qb::assign(&a, qb::randomLimbs(count, 5));
    qb::assign(&y, qb::randomLimbs(count, 6));
    for (auto _ : state) {
        Z_Add(&a, &y);
        benchmark::DoNotOptimize(a.Limbs);
    }
}

void addGmp(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    mpz_t a, y;
    mpz_inits(a, y, nullptr);
    qb::assign(a, qb::randomLimbs(count, 5));
    qb::assign(y, qb::randomLimbs(count, 6));
    for (auto _ : state) {
        mpz_add(a, a, y);
        benchmark::DoNotOptimize(a->_mp_d);
    }
    mpz_clears(a, y, nullptr);
}

// The product rows: c = a * b as a host computes it (Z_Copy(c, a), then
// Z_Multiply(c, b)), balanced from 16 limbs to the longest lengths, and
// unbalanced. Operation names carry the shorter operand's length, the size
// column the longer one's.
struct ProductShape {
    const char* operation;
    std::size_t firstCount;
    std::size_t secondCount;
};

constexpr ProductShape ProductShapes[] = {
    {"Product", 16, 16},          {"Product", 64, 64},         {"Product", 256, 256},
    {"Product", 1024, 1024},      {"Product", 4096, 4096},     {"Product", 16384, 16384},
    {"Product", 65536, 65536},    {"Product", 262144, 262144}, {"Unbalanced64", 4096, 64},
    {"Unbalanced1000", 100000, 1000}, {"ProductLong", 4000000, 4000000}, {"ProductLong", 16000000, 16000000},
};

void shapedProductQuillon(benchmark::State& state, ProductShape shape) {
    qb::Record x, y, a;
    qb::assign(&x, qb::randomLimbs(shape.firstCount, 11));
    qb::assign(&y, qb::randomLimbs(shape.secondCount, 12));
    for (auto _ : state) {
        Z_Copy(&a, &x);
        Z_Multiply(&a, &y);
        benchmark::DoNotOptimize(a.Limbs);
    }
}

void shapedProductGmp(benchmark::State& state, ProductShape shape) {
    mpz_t x, y, a;
    mpz_inits(x, y, a, nullptr);
    qb::assign(x, qb::randomLimbs(shape.firstCount, 11));
    qb::assign(y, qb::randomLimbs(shape.secondCount, 12));
    for (auto _ : state) {
        mpz_set(a, x);
        mpz_mul(a, a, y);
        benchmark::DoNotOptimize(a->_mp_d);
    }
    mpz_clears(x, y, a, nullptr);
}

// Peak growth of the resident set while one product of `count` by `count`
// limbs runs, in a child process so that earlier runs leave no high-water
// mark behind: the child reads VmHWM before and after, and the counter
// reports the growth over the two operands' size.
long residentPeakKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

template <typename Multiply>
double peakGrowthInChild(std::size_t count, Multiply multiply) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double growth = multiply(count);
        if (write(channel[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    double growth = -1;
    if (read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return growth;
}

double operandBytes(std::size_t count) { return 2.0 * static_cast<double>(count) * sizeof(QuillonLimb); }

// A fresh VmHWM baseline needs the operands resident first; the growth is
// measured from there.
double quillonPeakGrowth(std::size_t count) {
    qb::Record x, y, a;
    qb::assign(&x, qb::randomLimbs(count, 13));
    qb::assign(&y, qb::randomLimbs(count, 14));
    Z_Copy(&a, &x);
    const long before = residentPeakKilobytes();
    Z_Multiply(&a, &y);
    return static_cast<double>(residentPeakKilobytes() - before) * 1024 / operandBytes(count);
}

double gmpPeakGrowth(std::size_t count) {
    mpz_t x, y, a;
    mpz_inits(x, y, a, nullptr);
    qb::assign(x, qb::randomLimbs(count, 13));
    qb::assign(y, qb::randomLimbs(count, 14));
    mpz_set(a, x);
    const long before = residentPeakKilobytes();
    mpz_mul(a, a, y);
    const double growth = static_cast<double>(residentPeakKilobytes() - before) * 1024 / operandBytes(count);
    mpz_clears(x, y, a, nullptr);
    return growth;
}

constexpr std::size_t PeakMemoryLimbs = 1000000;

void peakMemory(benchmark::State& state, bool quillon) {
    double growth = 0;
    for (auto _ : state)
        growth = quillon ? peakGrowthInChild(PeakMemoryLimbs, quillonPeakGrowth)
                         : peakGrowthInChild(PeakMemoryLimbs, gmpPeakGrowth);
    state.counters["growth_over_operands"] = growth;
}

void registerProductRows() {
    for (const ProductShape& shape : ProductShapes) {
        const std::string size = "/" + std::to_string(shape.firstCount);
        const bool long_ = shape.firstCount >= 1000000;
        auto* ours = benchmark::RegisterBenchmark((std::string(shape.operation) + "/Quillon" + size).c_str(),
                                                  shapedProductQuillon, shape);
        auto* theirs = benchmark::RegisterBenchmark((std::string(shape.operation) + "/GMP" + size).c_str(),
                                                    shapedProductGmp, shape);
        if (long_) {
            ours->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
            theirs->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("ProductPeakMemory/Quillon/1000000", peakMemory, true)->Iterations(1);
    benchmark::RegisterBenchmark("ProductPeakMemory/GMP/1000000", peakMemory, false)->Iterations(1);
}

}  // namespace

BENCHMARK(multiplyQuillon)->Name("Multiply/Quillon")->Apply(sizes);
BENCHMARK(multiplyGmp)->Name("Multiply/GMP")->Apply(sizes);
BENCHMARK(squareQuillon)->Name("Square/Quillon")->Apply(sizes);
BENCHMARK(squareGmp)->Name("Square/GMP")->Apply(sizes);
BENCHMARK(divideQuillon)->Name("Divide/Quillon")->Apply(sizes);
BENCHMARK(divideGmp)->Name("Divide/GMP")->Apply(sizes);
BENCHMARK(addQuillon)->Name("Add/Quillon")->Apply(sizes);
BENCHMARK(addGmp)->Name("Add/GMP")->Apply(sizes);

int main(int argc, char** argv) {
    registerProductRows();
    return qb::runBenchmarksWithRatios(argc, argv);
}
