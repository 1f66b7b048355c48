#!/usr/bin/env bash
# Builds the four libraries and runs every test suite against each of them,
# then builds the example programs against an install of them, then the
# 64-bit suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the C++ type and storage helper suite of the
# 32-bit deliverables under AddressSanitizer, then the extra resilience checks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

echo "== four deliverables"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)

echo "== example programs built against the installed libraries"
bash scripts/consumer.sh build

echo "== the kernel's portable loops (fast paths off), both widths"
cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_PORTABLE_KERNEL=ON >/dev/null
portableSuites=()
for suite in algorithms kernel arith numtheory; do
  for deliverable in Quillon64 Quillon32; do portableSuites+=("test_${suite}_${deliverable}"); done
done
cmake --build build-portable -j "$jobs" --target "${portableSuites[@]}"
(cd build-portable && ctest -j "$jobs" --output-on-failure -R '^(algorithms|kernel|arith|numtheory)/Quillon(64|32)$')

echo "== 64-bit deliverables under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=ON -DQUILLON_ONLY_64=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure -E '^abi/')

echo "== 32-bit deliverables under AddressSanitizer: the C++ type and the storage helper (memory stays flat)"
cmake -S . -B build-sanitize32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_32=ON \
  -DQUILLON_TOOLS=OFF >/dev/null
cmake --build build-sanitize32 -j "$jobs" --target test_cpp_Quillon32 test_cpp_Quillon32u
(cd build-sanitize32 && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure -R '^cpp/Quillon32')

echo "== resilience"
bash scripts/resilience.sh
