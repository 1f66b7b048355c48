// Shared pieces of the benchmarks: records with library storage, seeded
// operands given to both Quillon and GMP, and a summary that prints, per
// operation and size, the time of Quillon divided by the time of GMP.
//
// Benchmarks are named "<Operation>/<Peer>/<limbs>" with Peer "Quillon" or
// "GMP"; runBenchmarksWithRatios() runs them all and then prints one table.
#pragma once

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_records.hpp"
#include "quillon.h"

namespace qb {

using Limbs = std::vector<QuillonLimb>;

// Uniform limbs with the top limb non-zero, the same for a given seed.
inline Limbs randomLimbs(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 engine(seed * 7919 + count);
    Limbs limbs(count);
    for (auto& limb : limbs) limb = static_cast<QuillonLimb>(engine());
    if (limbs.back() == 0) limbs.back() = 1;
    return limbs;
}

// Stores a positive magnitude in a record (through Z_Copy from a record
// whose array the caller owns) and in an mpz.
inline void assign(Z* destination, const Limbs& limbs) {
    Limbs array(limbs);
    Z source{1, ZKind_Number, 0, static_cast<intptr_t>(array.size()) - 1, array.data()};
    Z_Copy(destination, &source);
    Z_Simplify(destination);
}

inline void assign(mpz_t destination, const Limbs& limbs) {
    mpz_import(destination, limbs.size(), -1, sizeof(QuillonLimb), 0, 0, limbs.data());
}

// Console output as usual, plus the collected real time per iteration of
// every run, keyed by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // One line per operation and size: Quillon time / GMP time.
    void printRatios() const {
        struct Pair {
            double quillon = 0, gmp = 0;
        };
        std::map<std::string, std::map<long, Pair>> table;
        for (const auto& [name, time] : times_) {
            auto first = name.find('/');
            auto second = name.find('/', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            std::string operation = name.substr(0, first);
            std::string peer = name.substr(first + 1, second - first - 1);
            long size = std::stol(name.substr(second + 1));
            (peer == "GMP" ? table[operation][size].gmp : table[operation][size].quillon) = time;
        }
        std::printf("\nQuillon time / GMP time (1.0 = as fast as GMP)\n%-12s %8s %14s %14s %8s\n", "operation",
                    "limbs", "Quillon", "GMP", "ratio");
        for (const auto& [operation, sizes] : table)
            for (const auto& [size, pair] : sizes)
                if (pair.gmp > 0)
                    std::printf("%-12s %8ld %14.1f %14.1f %8.2f\n", operation.c_str(), size, pair.quillon, pair.gmp,
                                pair.quillon / pair.gmp);
    }

private:
    std::map<std::string, double> times_;
};

inline int runBenchmarksWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace qb
