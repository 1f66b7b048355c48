// Powers and powers of ten.
#pragma once

#include <cstdint>

#include "core/record.hpp"

namespace quillon {

// base := base ^ exponent, reduced by modulus after every product when the
// modulus is not null. exponent and modulus may be the base record.
Z* power(Z* base, const Z* exponent, const Z* modulus);
Z* ten(Z* destination, std::int64_t exponent);

}  // namespace quillon
