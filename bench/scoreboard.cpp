// The scoreboard: every operation a host cares about, timed the way a host
// computes c = a op b, against GMP's mpz on the same operands in the same
// process, one row per operation and size, with the ratio ours / GMP.
//
// A host computes c = a op b with our exports as Z_Copy(c, a) followed by the
// in-place export, and with GMP as the three-operand mpz call; text, factorial
// and powers of ten go to a record that already exists. Records have library
// storage. Each row alternates the two sides: five rounds of two passes each,
// every pass a batch of iterations long enough to time (at least BatchSeconds),
// and the row's time is the median pass. Memory rows run the operation once in
// a forked child and report the growth of its peak resident memory over the
// size of the operands (of the result for factorials and text).
//
//   scoreboard [--long] [--csv FILE] [--only TEXT]
//
// --only keeps the rows whose "operation size" contains one of the
// '|'-separated parts of TEXT (the others are still set up, but not timed).
// Without --long the rows that take minutes (products of millions of limbs,
// ten to the 10^9, gcds of 10^5 limbs) are left out. Built for both process
// widths; in a 32-bit process the sizes count 32-bit limbs and the rows are
// the product and the division.
#include <gmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_records.hpp"
#include "quillon.h"

namespace {

constexpr int LimbBits = static_cast<int>(sizeof(QuillonLimb) * 8);
constexpr double BatchSeconds = 0.02;
constexpr int Rounds = 5;
constexpr int PassesPerRound = 2;

using qb::Gmp;
using qb::Record;

std::mt19937_64 engine(20261222);

// A random value of `limbCount` limbs with the top bit set, odd when asked.
void randomLimbs(mpz_t out, std::size_t limbCount, bool odd = false) {
    std::vector<QuillonLimb> limbs(limbCount);
    for (auto& limb : limbs) limb = static_cast<QuillonLimb>(engine());
    limbs.back() |= QuillonLimb{1} << (LimbBits - 1);
    if (odd) limbs.front() |= 1;
    mpz_import(out, limbs.size(), -1, sizeof(QuillonLimb), 0, 0, limbs.data());
}

// Stores a non-negative mpz in a record through a host-owned source record.
void load(Z* record, const mpz_t value) {
    std::vector<QuillonLimb> limbs(mpz_size(value) + 1, 0);
    std::size_t count = 0;
    mpz_export(limbs.data(), &count, -1, sizeof(QuillonLimb), 0, 0, value);
    if (count == 0) count = 1;
    Z source{mpz_sgn(value), mpz_sgn(value) == 0 ? ZKind_Zero : ZKind_Number, 0, static_cast<intptr_t>(count) - 1,
             limbs.data()};
    Z_Copy(record, &source);
    Z_Simplify(record);
}

// The same random value as an mpz and as a record.
struct Operand {
    Gmp gmp;
    Record record;
    explicit Operand(std::size_t limbCount) {
        randomLimbs(gmp.value, limbCount);
        load(&record, gmp.value);
    }
};

std::basic_string<QuillonText> textOf(const std::string& ascii) {
    return std::basic_string<QuillonText>(ascii.begin(), ascii.end());
}

double secondsOf(const std::function<void()>& work, long iterations) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Iterations that make one pass last at least BatchSeconds (one for slow work).
long iterationsFor(const std::function<void()>& work) {
    long iterations = 1;
    while (true) {
        const double seconds = secondsOf(work, iterations);
        if (seconds >= BatchSeconds || iterations >= (1L << 30)) return iterations;
        iterations = seconds <= 0 ? iterations * 10
                                  : std::max(iterations + 1, static_cast<long>(iterations * BatchSeconds / seconds * 1.2));
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Row {
    std::string operation;
    std::string size;  // as the table names it
    double bits;       // operand size in bits, for the plot
    double ours;       // seconds per operation, or growth factor for memory rows
    double gmp;
};

std::vector<Row> rows;
FILE* csv = nullptr;
const char* rowFilter = nullptr;

bool selected(const std::string& operation, const std::string& size) {
    if (rowFilter == nullptr) return true;
    const std::string name = operation + " " + size;
    for (std::string rest = rowFilter;;) {
        const std::size_t end = rest.find('|');
        if (name.find(rest.substr(0, end)) != std::string::npos) return true;
        if (end == std::string::npos) return false;
        rest.erase(0, end + 1);
    }
}

void report(const Row& row, bool memory) {
    rows.push_back(row);
    if (memory)
        std::printf("%-30s %-22s %9.2fx %9.2fx  (peak growth over the operands)\n", row.operation.c_str(),
                    row.size.c_str(), row.ours, row.gmp);
    else
        std::printf("%-30s %-22s %12.3g s %12.3g s %7.2f\n", row.operation.c_str(), row.size.c_str(), row.ours,
                    row.gmp, row.ours / row.gmp);
    std::fflush(stdout);
    if (csv != nullptr)
        std::fprintf(csv, "\"%s\",\"%s\",%.0f,%.6g,%.6g,%s\n", row.operation.c_str(), row.size.c_str(), row.bits, row.ours,
                     row.gmp, memory ? "memory" : "time");
}

// Times both sides alternately and reports the medians per operation.
void timeRow(const std::string& operation, const std::string& size, double bits, const std::function<void()>& ours,
             const std::function<void()>& gmp) {
    if (!selected(operation, size)) return;
    const long oursIterations = iterationsFor(ours);
    const long gmpIterations = iterationsFor(gmp);
    std::vector<double> oursTimes, gmpTimes;
    for (int round = 0; round < Rounds; ++round)
        for (int pass = 0; pass < PassesPerRound; ++pass) {
            oursTimes.push_back(secondsOf(ours, oursIterations) / static_cast<double>(oursIterations));
            gmpTimes.push_back(secondsOf(gmp, gmpIterations) / static_cast<double>(gmpIterations));
        }
    report({operation, size, bits, median(oursTimes), median(gmpTimes)}, false);
}

long residentKilobytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length);
    std::fclose(status);
    return value;
}

// Peak resident growth of `work` in this process, in bytes. A memory row runs
// in a process of its own (see memoryRow), so that no block freed by an
// earlier row is already resident and hides the growth.
double peakGrowthOf(const std::function<void()>& work) {
    const long before = residentKilobytes("VmRSS:");
    work();
    return static_cast<double>(residentKilobytes("VmHWM:") - before) * 1024.0;
}

// Set by main when this process was started to measure one memory row.
const char* memoryRowToMeasure = nullptr;
const char* memorySideToMeasure = nullptr;
const char* selfPath = "/proc/self/exe";

// Runs this program again as "--memory ROW SIDE" and reads the factor it prints.
double measuredInFreshProcess(const std::string& row, const char* side) {
    int channel[2];
    if (pipe(channel) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        execl(selfPath, selfPath, "--memory", row.c_str(), side, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    char answer[64] = {0};
    const ssize_t length = read(channel[0], answer, sizeof answer - 1);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return length > 0 ? std::atof(answer) : 0;
}

// In the row's own process: measures one side and prints the factor. In the
// scoreboard's process: reports the row, each side measured in a fresh one.
void memoryRow(const std::string& operation, const std::string& size, double bits, double referenceBytes,
               const std::function<void()>& ours, const std::function<void()>& gmp) {
    if (memoryRowToMeasure != nullptr) {
        if (operation != memoryRowToMeasure) return;
        const bool measureOurs = std::strcmp(memorySideToMeasure, "ours") == 0;
        std::printf("%.6g\n", peakGrowthOf(measureOurs ? ours : gmp) / referenceBytes);
        std::exit(0);
    }
    if (!selected(operation, size)) return;
    report({operation, size, bits, measuredInFreshProcess(operation, "ours"), measuredInFreshProcess(operation, "gmp")},
           true);
}

std::string limbLabel(std::size_t limbCount) { return std::to_string(limbCount) + " limbs"; }

// c = a * b with a of firstCount and b of secondCount limbs.
void productRow(const std::string& operation, std::size_t firstCount, std::size_t secondCount) {
    Operand a(firstCount), b(secondCount);
    Gmp c;
    Record z;
    const std::string size =
        firstCount == secondCount ? limbLabel(firstCount) : std::to_string(firstCount) + " x " + limbLabel(secondCount);
    timeRow(operation, size, static_cast<double>(std::max(firstCount, secondCount)) * LimbBits,
            [&] { Z_Copy(&z, &a.record), Z_Multiply(&z, &b.record); },
            [&] { mpz_mul(c.value, a.gmp.value, b.gmp.value); });
}

void additionRow(std::size_t limbCount) {
    Operand a(limbCount), b(limbCount);
    Gmp c;
    Record z;
    timeRow("add", limbLabel(limbCount), static_cast<double>(limbCount) * LimbBits,
            [&] { Z_Copy(&z, &a.record), Z_Add(&z, &b.record); },
            [&] { mpz_add(c.value, a.gmp.value, b.gmp.value); });
}

// 2n / n limbs, quotient and remainder.
void divisionRow(const std::string& operation, std::size_t limbCount) {
    Operand a(2 * limbCount), b(limbCount);
    Gmp q, r;
    Record quotient, remainder;
    timeRow(operation, "2n / n, n = " + limbLabel(limbCount), static_cast<double>(2 * limbCount) * LimbBits,
            [&] { Z_Copy(&quotient, &a.record), Z_Divide(&quotient, &b.record, &remainder); },
            [&] { mpz_tdiv_qr(q.value, r.value, a.gmp.value, b.gmp.value); });
}

std::string digitsLabel(long digits) { return std::to_string(digits) + " digits"; }

void textRows(long digits) {
    Gmp a, c;
    mpz_ui_pow_ui(a.value, 10, static_cast<unsigned long>(digits - 1));
    Gmp noise;
    randomLimbs(noise.value, static_cast<std::size_t>(digits * 3.3219 / LimbBits) - 1);
    mpz_add(a.value, a.value, noise.value);
    std::vector<char> buffer(static_cast<std::size_t>(digits) + 2);
    mpz_get_str(buffer.data(), 10, a.value);
    const auto text = textOf(buffer.data());
    Record x, z;
    load(&x, a.value);
    const double bits = static_cast<double>(digits) * 3.3219;
    timeRow("decimal text out", digitsLabel(digits), bits, [&] { Z_String_DLL(&x); },
            [&] { mpz_get_str(buffer.data(), 10, a.value); });
    timeRow("decimal text in", digitsLabel(digits), bits, [&] { Z_Number(&z, text.c_str()); },
            [&] { mpz_set_str(c.value, buffer.data(), 10); });
}

void factorialRow(long n) {
    Gmp c;
    Record z;
    const double bits = static_cast<double>(n) * (std::log2(static_cast<double>(n)) - 1.4427);
    timeRow("factorial", std::to_string(n) + "!", bits, [&] { Z_Set(&z, n), Z_Factorial(&z); },
            [&] { mpz_fac_ui(c.value, static_cast<unsigned long>(n)); });
}

void modularPowerRow(int bits) {
    const std::size_t limbCount = static_cast<std::size_t>(bits / LimbBits);
    Gmp base, exponent, modulus, c;
    randomLimbs(modulus.value, limbCount, true);
    randomLimbs(base.value, limbCount);
    mpz_mod(base.value, base.value, modulus.value);
    randomLimbs(exponent.value, limbCount);
    Record x, e, m, z;
    load(&x, base.value);
    load(&e, exponent.value);
    load(&m, modulus.value);
    timeRow("modular power, odd modulus", std::to_string(bits) + " bits", bits,
            [&] { Z_Copy(&z, &x), Z_Power(&z, &e, &m); },
            [&] { mpz_powm(c.value, base.value, exponent.value, modulus.value); });
}

void gcdRow(std::size_t limbCount) {
    Operand a(limbCount), b(limbCount);
    Gmp c;
    Record z;
    timeRow("gcd", std::to_string(limbCount * LimbBits) + " bits", static_cast<double>(limbCount) * LimbBits,
            [&] { Z_GreatestCommonDivisor(&z, &a.record, &b.record); },
            [&] { mpz_gcd(c.value, a.gmp.value, b.gmp.value); });
}

void tenRow(long exponent) {
    Gmp c;
    Record z;
    timeRow("ten to a power", "10^" + std::to_string(exponent), static_cast<double>(exponent) * 3.3219,
            [&] { Z_Ten(&z, exponent); }, [&] { mpz_ui_pow_ui(c.value, 10, static_cast<unsigned long>(exponent)); });
}

void productMemoryRow(std::size_t limbCount) {
    // Both values are made before either is loaded (not as Operands): a
    // load's short-lived buffer made between them moves GMP's measured peak
    // (3.63x of the operands becomes 3.90x).
    Gmp a, b, c;
    randomLimbs(a.value, limbCount);
    randomLimbs(b.value, limbCount);
    Record x, y, z;
    load(&x, a.value);
    load(&y, b.value);
    const double operandBytes = 2.0 * static_cast<double>(limbCount) * sizeof(QuillonLimb);
    memoryRow("peak memory: multiply", limbLabel(limbCount) + " x " + limbLabel(limbCount),
              static_cast<double>(limbCount) * LimbBits, operandBytes,
              [&] { Z_Copy(&z, &x), Z_Multiply(&z, &y); }, [&] { mpz_mul(c.value, a.value, b.value); });
}

void factorialMemoryRow(long n) {
    // The result's size from log2(n!) = lgamma(n + 1) / ln 2, so that no
    // factorial is computed before the measurement.
    const double resultBytes = std::lgamma(static_cast<double>(n) + 1) / std::log(2.0) / 8;
    Gmp c;
    Record z;
    memoryRow("peak memory: factorial", std::to_string(n) + "!", static_cast<double>(resultBytes) * 8, resultBytes,
              [&] { Z_Set(&z, n), Z_Factorial(&z); }, [&] { mpz_fac_ui(c.value, static_cast<unsigned long>(n)); });
}

void textMemoryRow(long digits) {
    Gmp a;
    mpz_ui_pow_ui(a.value, 10, static_cast<unsigned long>(digits - 1));
    Record x;
    load(&x, a.value);
    const double recordBytes = static_cast<double>(mpz_size(a.value)) * sizeof(QuillonLimb);
    std::vector<char> buffer(static_cast<std::size_t>(digits) + 2);
    memoryRow("peak memory: decimal text out", digitsLabel(digits), static_cast<double>(digits) * 3.3219,
              recordBytes, [&] { Z_String_DLL(&x); }, [&] { mpz_get_str(buffer.data(), 10, a.value); });
}

void shortTextRow() {
    const auto text = textOf("1e999999999");
    Gmp c;
    Record z;
    timeRow("decimal text in, short text", "1e999999999", 999999999 * 3.3219, [&] { Z_Number(&z, text.c_str()); },
            [&] { mpz_ui_pow_ui(c.value, 10, 999999999); });
}

// The memory rows, each of which measures in a process of its own.
void memoryRowsOnly() {
    productMemoryRow(1000000);
    factorialMemoryRow(1000000);
    textMemoryRow(10000000);
}

void rowsOfTheWideBuilds(bool includeLong) {
    for (std::size_t n : {1, 4, 16, 64, 256, 1024, 4096, 16384, 65536, 262144}) productRow("multiply", n, n);
    productRow("multiply unbalanced", 64, 4096);
    productRow("multiply unbalanced", 1000, 100000);
    for (std::size_t n : {4, 1024}) additionRow(n);
    for (std::size_t n : {4, 64, 1024, 16384}) divisionRow("divide", n);
    for (long digits : {1000, 100000, 1000000}) textRows(digits);
    for (long n : {10000, 100000, 1000000}) factorialRow(n);
    for (int bits : {1024, 2048, 4096}) modularPowerRow(bits);
    for (std::size_t n : {4096 / LimbBits, 65536 / LimbBits}) gcdRow(n);
    tenRow(100000000);
    memoryRowsOnly();
    if (!includeLong) return;
    for (std::size_t n : {20000, 100000}) gcdRow(n);
    for (std::size_t n : {4000000, 16000000}) productRow("multiply", n, n);
    tenRow(1000000000);
    shortTextRow();
}

void rowsOfTheNarrowBuilds() {
    for (std::size_t n : {1, 4, 16, 64, 256, 1024, 4096}) productRow("multiply (32-bit)", n, n);
    for (std::size_t n : {1, 4, 16, 64, 256, 1024, 4096}) divisionRow("divide (32-bit)", n);
}

}  // namespace

int main(int argc, char** argv) {
    bool includeLong = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--memory") == 0 && i + 2 < argc) {
            memoryRowToMeasure = argv[i + 1];
            memorySideToMeasure = argv[i + 2];
            i += 2;
        } else if (std::strcmp(argv[i], "--long") == 0) {
            includeLong = true;
        } else if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
            csv = std::fopen(argv[++i], "w");
            if (csv == nullptr) {
                std::perror(argv[i]);
                return 1;
            }
            std::fprintf(csv, "operation,size,bits,ours,gmp,kind\n");
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            rowFilter = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--long] [--csv FILE] [--only TEXT]\n", argv[0]);
            return 2;
        }
    }
    if (memoryRowToMeasure != nullptr) {
        memoryRowsOnly();
        return 1;
    }
    std::printf("%d-bit process, library %s, GMP %s\n%-30s %-22s %14s %14s %7s\n", LimbBits, QUILLON_VERSION_STRING,
                gmp_version, "operation", "size", "ours", "GMP", "ratio");
    if (LimbBits == 64)
        rowsOfTheWideBuilds(includeLong);
    else
        rowsOfTheNarrowBuilds();
    if (csv != nullptr) std::fclose(csv);
    return 0;
}
