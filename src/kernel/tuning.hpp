// The measured thresholds of the algorithm-selection points.
//
// One tuning header per limb width (tuning/tuning64.hpp, tuning/tuning32.hpp)
// specialises Tuning<LimbBits>; code reads a threshold as Tuned::Name and never
// spells a number of its own. The headers are written by the tuning program
// (bench/tune.sh, bench/tune.cpp), which stamps each with the machine, the
// compiler and the date it was measured on; change them by re-running it.
//
// The tuning program links its own build of the library (QUILLON_TUNING_PROGRAM,
// see bench/CMakeLists.txt) in which Tuned names variables that it sets as it
// measures (bench/tunable_thresholds.hpp); every other build reads the
// header's constants. So a threshold is read as Tuned::Name where it is
// used, not copied into a constexpr of its own, which would not follow.
#pragma once

#include "core/build_parameters.hpp"

namespace quillon {

template <int Bits>
struct Tuning;

}  // namespace quillon

#include "kernel/tuning/tuning32.hpp"
#include "kernel/tuning/tuning64.hpp"

#ifdef QUILLON_TUNING_PROGRAM
#include "tunable_thresholds.hpp"
#endif

namespace quillon {

#ifdef QUILLON_TUNING_PROGRAM
using Tuned = TunableThresholds;
template <class T>
using TunedConstant = T;  // what is made from the thresholds follows them
#else
using Tuned = Tuning<LimbBits>;
template <class T>
using TunedConstant = const T;
#endif

// The header's values as constants in every build, for what must be fixed
// when the library is compiled (the size of a buffer); decisions read Tuned.
using TunedConstants = Tuning<LimbBits>;

}  // namespace quillon
