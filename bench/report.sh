#!/usr/bin/env bash
# Runs the scoreboard in both process widths and writes bench/results/:
# scoreboard64.csv and scoreboard32.csv (the rows), scoreboard.md (the table,
# with the machine it ran on) and scoreboard.svg (ratio to GMP against operand
# size, one line per operation).
#
#   bench/report.sh            the rows that take seconds
#   bench/report.sh --long     also the rows that take minutes
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BENCH=ON -DQUILLON_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" --target scoreboard64 scoreboard32

results=bench/results
mkdir -p "$results"
build-bench/bench/scoreboard64 "$@" --csv "$results/scoreboard64.csv"
build-bench/bench/scoreboard32 --csv "$results/scoreboard32.csv"
python3 bench/plot_scoreboard.py "$results"
echo "wrote $results/scoreboard.md and $results/scoreboard.svg"
