// Uniform random integers within a bound.
#pragma once

#include "core/record.hpp"

namespace quillon {

// destination := a value uniformly distributed over the integers whose
// magnitude is at most |bound|, with the bound's sign. Only the bound's Sign
// and limbs are read (a special value has magnitude 0 and gives 0).
Z* randomWithin(Z* destination, const Z* bound);

}  // namespace quillon
