// Constructors, accessors, copy and comparison of records.
#pragma once

#include <cstdint>

#include "core/record.hpp"

namespace quillon {

Z* zero(Z* z);
Z* one(Z* z, Word sign);
Z* infinity(Z* z, Word sign);
Z* error(Z* z);
Z* set(Z* z, std::int64_t value);
Z* copy(Z* destination, const Z* source);

std::int64_t get(const Z* z) noexcept;
Word isQuad(const Z* z) noexcept;
Word isZero(const Z* z) noexcept;
Z* absolute(Z* z) noexcept;
Z* negate(Z* z) noexcept;
// Orders by Sign first, then by magnitude; Kind is not consulted.
Word compare(const Z* a, const Z* b) noexcept;

}  // namespace quillon
