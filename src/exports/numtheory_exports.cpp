// Exports of powers, divisors, rising factorials, the logarithm estimate and
// random numbers.
#include "exports/boundary.hpp"
#include "numtheory/log_estimate.hpp"
#include "numtheory/random.hpp"

using namespace quillon;

double QUILLON_CALL Z_Log(Z* z) { return logEstimate(z); }

Z* QUILLON_CALL Z_Random(Z* destination, Z* bound) {
    return writingRecords([&] { return randomWithin(destination, bound); }, destination);
}
