#!/bin/sh
# Measures the thresholds of both limb widths and rewrites their headers,
# src/kernel/tuning/tuning64.hpp and tuning32.hpp (see bench/tune.cpp):
#
#     bench/tune.sh [--quick] [--only Name,Name...]
#
# The tuning programs are built in build-tune/ (BUILD_DIR to change it), the
# 32-bit one when the toolchain builds -m32. A full run takes a few minutes
# per width, --quick under a minute with coarser grids and fewer runs. The
# machine should be as quiet as it gets; afterwards rebuild and run the tests.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-tune}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BENCH=ON -DQUILLON_TESTS=OFF \
  -DQUILLON_TOOLS=OFF -DQUILLON_INSTALL=OFF >/dev/null
for bits in 64 32; do
  if ! grep -q "^build bench/tune$bits:" "$build/build.ninja"; then
    echo "no $bits-bit build here: src/kernel/tuning/tuning$bits.hpp left as it is"
    continue
  fi
  cmake --build "$build" -j "${JOBS:-3}" --target tune$bits
  "$build/bench/tune$bits" "$@" --write src/kernel/tuning/tuning$bits.hpp
done
