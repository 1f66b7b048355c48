// Z_Multiply (n by n limbs, and squares), Z_Divide (2n by n limbs) and Z_Add
// (n and n limbs) against GMP's mpz on the same operands.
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
    qb::BenchZ x, y, a;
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
    qb::BenchZ x, y, a, r;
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
    qb::BenchZ a, y;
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

}  // namespace

BENCHMARK(multiplyQuillon)->Name("Multiply/Quillon")->Apply(sizes);
BENCHMARK(multiplyGmp)->Name("Multiply/GMP")->Apply(sizes);
BENCHMARK(squareQuillon)->Name("Square/Quillon")->Apply(sizes);
BENCHMARK(squareGmp)->Name("Square/GMP")->Apply(sizes);
BENCHMARK(divideQuillon)->Name("Divide/Quillon")->Apply(sizes);
BENCHMARK(divideGmp)->Name("Divide/GMP")->Apply(sizes);
BENCHMARK(addQuillon)->Name("Add/Quillon")->Apply(sizes);
BENCHMARK(addGmp)->Name("Add/GMP")->Apply(sizes);

int main(int argc, char** argv) { return qb::runBenchmarksWithRatios(argc, argv); }
