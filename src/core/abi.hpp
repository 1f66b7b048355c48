// The public header as the library itself sees it: the 50 exports declared
// there get default visibility, everything else in the library stays hidden
// (the build compiles with -fvisibility=hidden and a linker export list).
#pragma once

#pragma GCC visibility push(default)
#include "quillon.h"
#pragma GCC visibility pop
