// The measured thresholds of the algorithm-selection points.
//
// One tuning header per limb width (tuning/tuning64.hpp, tuning/tuning32.hpp)
// specialises Tuning<LimbBits>; code reads a threshold as Tuned::Name and never
// spells a number of its own. The headers are written by the tuning program
// (bench/tune), which stamps each with the machine, compiler and date it
// measured on; edit them by re-running it, not by hand.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

template <int Bits>
struct Tuning;

}  // namespace quillon

#include "kernel/tuning/tuning32.hpp"
#include "kernel/tuning/tuning64.hpp"

namespace quillon {

using Tuned = Tuning<LimbBits>;

}  // namespace quillon
