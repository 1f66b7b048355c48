// The two kinds of numbers every benchmark holds: a record with library
// storage (its limbs go with the library at unload) and a GMP integer.
#pragma once

#include <gmp.h>

#include "quillon.h"

namespace qb {

struct Record : Z {
    Record() : Z{0, 0, 1, 0, nullptr} { Z_Zero(this); }
    Record(const Record&) = delete;
};

struct Gmp {
    mpz_t value;
    Gmp() { mpz_init(value); }
    ~Gmp() { mpz_clear(value); }
    Gmp(const Gmp&) = delete;
};

}  // namespace qb
