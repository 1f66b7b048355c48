#!/usr/bin/env bash
# The resilience checks beyond the test suites (which already run the
# fault-injection tests, the hostile sizes and the cross-width records, plain
# and under AddressSanitizer): the concurrency test under ThreadSanitizer,
# then every fuzz target for a bounded time.
#
#   scripts/resilience.sh              FUZZ_SECONDS per target (default 25)
#
# For a longer fuzzing campaign see fuzz/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

echo "== concurrency under ThreadSanitizer (64-bit deliverables)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_THREAD_SANITIZE=ON \
  -DQUILLON_ONLY_64=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target test_resilience_Quillon64 test_resilience_Quillon64u
for deliverable in Quillon64 Quillon64u; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    build-tsan/tests/test_resilience_$deliverable --gtest_filter='Concurrency.*'
done

echo "== fuzzing, ${FUZZ_SECONDS:-25} s per target"
FUZZ_BUILD=build-fuzz fuzz/run.sh "${FUZZ_SECONDS:-25}"
