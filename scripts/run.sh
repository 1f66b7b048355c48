#!/usr/bin/env bash
# Builds the libraries and the calculator host zcalc, then evaluates the
# expressions given as arguments (an example when there are none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zcalc >/dev/null
if [ $# -eq 0 ]; then
  set -- "2^127 - 1" "30! / 28!" "gcd(2^64 + 3, 2^70)" "powmod(4, 13, 497)" "-7 % 2"
fi
for expression in "$@"; do
  printf '%s = ' "$expression"
  ./build/tools/zcalc/zcalc "$expression"
done
