// Helpers shared by the test suites: records with host or library storage,
// host callbacks that log every storage call, conversion to and from GMP, and
// seeded random limb patterns.
#pragma once

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quillon.h"

namespace qt {

constexpr int LimbBits = static_cast<int>(sizeof(QuillonLimb) * 8);
constexpr int LimbBytes = LimbBits / 8;
constexpr QuillonLimb AllOnes = ~QuillonLimb{0};
constexpr QuillonLimb TopBit = QuillonLimb{1} << (LimbBits - 1);
using Limbs = std::vector<QuillonLimb>;

// A record whose limbs belong to the library (LocalStorage 1). Its limbs are
// released with the library's private heap at unload.
struct LibraryZ : Z {
    LibraryZ() : Z{0, 0, 1, 0, nullptr} { Z_Zero(this); }
    explicit LibraryZ(int64_t value) : LibraryZ() { Z_Set(this, value); }
    LibraryZ(const LibraryZ&) = delete;
};

// A record with host storage (LocalStorage 0), served by the callbacks that
// installHostCallbacks() registers; the test frees the array at the end.
struct HostZ : Z {
    HostZ() : Z{0, 0, 0, 0, nullptr} {}
    ~HostZ();
    HostZ(const HostZ&) = delete;
};

// One storage callback as the host saw it.
struct StorageCall {
    char kind;  // 'D' for DimCallback, 'R' for ReDimCallback
    const Z* record;
    intptr_t upperIndex;
    bool operator==(const StorageCall& other) const {
        return kind == other.kind && record == other.record && upperIndex == other.upperIndex;
    }
};
void PrintTo(const StorageCall& call, std::ostream* out);

// Registers the logging host callbacks (malloc/realloc with zero-filled growth).
void installHostCallbacks();
std::vector<StorageCall>& storageCalls();
void clearStorageCalls();

// The limbs of a record, LastIndex + 1 of them.
Limbs limbsOf(const Z& z);
// Fills a record with the given fields and limbs through Z_Copy from a host
// record that holds them (no normalisation).
void assignRaw(Z* destination, intptr_t sign, intptr_t kind, const Limbs& limbs);
// Stores an mpz value in normal form.
void assign(Z* destination, const mpz_t value);
// The value of a finite record as an mpz (Sign times magnitude).
void toMpz(mpz_t out, const Z& z);
std::string describe(const Z& z);
std::string decimal(const mpz_t value);

// Checks the normal form of a finite record and that it equals `expected`.
::testing::AssertionResult holdsValue(const Z& z, const mpz_t expected);
::testing::AssertionResult holdsKind(const Z& z, intptr_t kind, intptr_t sign);

// Seeded random source: QUILLON_TEST_SEED overrides the fixed default seed.
class Random {
public:
    Random();
    uint64_t seed() const { return seed_; }
    uint64_t next() { return engine_(); }
    uint64_t below(uint64_t bound) { return bound == 0 ? 0 : engine_() % bound; }
    QuillonLimb limb() { return static_cast<QuillonLimb>(engine_()); }
    // Limbs of a random pattern: uniform, long runs of ones and zeros, all
    // ones, a single top bit, or sparse.
    Limbs limbs(size_t count);
    // A random mpz with `limbCount` limbs of such a pattern, random sign.
    void number(mpz_t out, size_t limbCount, bool allowNegative = true);
    std::string trace() const;

private:
    uint64_t seed_;
    std::mt19937_64 engine_;
};

// RAII mpz.
struct Mpz {
    mpz_t value;
    Mpz() { mpz_init(value); }
    explicit Mpz(long v) { mpz_init_set_si(value, v); }
    ~Mpz() { mpz_clear(value); }
    Mpz(const Mpz&) = delete;
    operator mpz_ptr() { return value; }
    operator mpz_srcptr() const { return value; }
};

}  // namespace qt
