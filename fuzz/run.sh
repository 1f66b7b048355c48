#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     default: 25 seconds, every target
#
# The targets link the library sources directly, compiled with clang for the
# 64-bit build with 8-bit text (the deliverable's QUILLON_LIMB_BITS=64,
# QUILLON_CHUNK_DIGITS=18), under AddressSanitizer and UndefinedBehavior-
# Sanitizer. The seeds in fuzz/corpus/<target>/ are read, never written: new
# inputs go to $FUZZ_BUILD/corpus/<target>/, crashes to
# $FUZZ_BUILD/artifacts/<target>/. Keep every input that found a fault in
# fuzz/corpus/<target>/ once it is fixed.
#
# A longer run, on all cores, e.g. an hour per target:
#   FUZZ_JOBS=8 fuzz/run.sh 3600
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-25}
shift || true
build=${FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=${FUZZ_JOBS:-1}
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(decimal_text hex_text binary_record operations)
fi

declare -A maxLength=([decimal_text]=4096 [hex_text]=2048 [binary_record]=4096 [operations]=4096)
# Every block MemoryArithmetic_Number returns lives until unload by contract,
# so its target would stop for a leak check after every input.
declare -A extraOptions=([hex_text]=-detect_leaks=0)
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -DQUILLON_LIMB_BITS=64 -DQUILLON_CHUNK_DIGITS=18
       -I"$root/src" -I"$root/include" -I"$root/tests")

mkdir -p "$build/objects"
# The library, compiled once with coverage (fuzzer-no-link instruments it
# without a second main).
libraryFlags=("${flags[@]/-fsanitize=fuzzer,address,undefined/-fsanitize=fuzzer-no-link,address,undefined}")
objects=()
while IFS= read -r source; do
  object="$build/objects/$(echo "${source#$root/src/}" | tr / _).o"
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ -n "$(find "$root/src" -name '*.hpp' -newer "$object" -print -quit)" ]; then
    "$cxx" "${libraryFlags[@]}" -c "$source" -o "$object"
  fi
  objects+=("$object")
done < <(find "$root/src" -name '*.cpp' | sort)

status=0
summary=()
for target in "${targets[@]}"; do
  binary="$build/$target"
  # A target that does not link (an export lost, say) fails the run.
  if ! "$cxx" "${flags[@]}" "$root/fuzz/targets/$target.cpp" "${objects[@]}" -lgmpxx -lgmp -lpthread \
       -o "$binary" 2> "$build/$target.link.log"; then
    cat "$build/$target.link.log"
    exit 1
  fi
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts" "$root/fuzz/corpus/$target"
  log="$build/$target.log"
  # Several workers each write a fuzz-<n>.log into the working directory.
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  set +e
  # libFuzzer stops itself after max_total_time; the outer limit ends a run
  # that would not stop (a worker stuck outside an input) all the same.
  (cd "$build" && timeout -s KILL $((seconds + 300)) "$binary" "$corpus" "$root/fuzz/corpus/$target" -max_total_time="$seconds" \
    -max_len="${maxLength[$target]}" -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 "${parallel[@]}" \
    -artifact_prefix="$artifacts/" ${extraOptions[$target]:-}) > "$log" 2>&1
  result=$?
  set -e
  line=$(grep -E "^#[0-9]+.*(DONE|pulse|NEW|REDUCE)" "$log" | tail -1 || true)
  executions=$(grep -E "stat::number_of_executed_units" "$log" | awk '{s+=$2} END {print s+0}')
  summary+=("$target: exit $result, $executions executions; last status: ${line:-none}")
  if [ $result -ne 0 ]; then
    status=1
    tail -40 "$log"
    ls -l "$artifacts" || true
  fi
done
printf '%s\n' "${summary[@]}"
exit $status
