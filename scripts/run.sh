#!/usr/bin/env bash
# Builds the libraries and the calculator host zcalc, then shows zcalc on a
# few examples; with arguments, runs zcalc on them instead (options too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zcalc >/dev/null
zcalc=./build/tools/zcalc/zcalc
if [ $# -gt 0 ]; then
  exec "$zcalc" "$@"
fi

# Prints a command line as typed, then what zcalc answers (and a status other than 0).
demo() {
  echo "\$ zcalc $1"
  eval "\"\$zcalc\" $1" 2>&1 || echo "(exit status $?)"
}
demo "'2^127 - 1' '30! / 28!' 'powmod(4, 13, 497)' '-7 % 2'"
demo "'x = 2^64 + 1; x * x' '_ % 1000' 'gcd(2^192 + 1, x)'"
demo "--digits 10 '100000!'"
demo "'1/0'"
demo "'10^10^10'"
