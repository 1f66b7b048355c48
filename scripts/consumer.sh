#!/usr/bin/env bash
# Builds the programs of examples/ the way a consumer of an installed Quillon
# would, and checks what they print:
#   find_package  examples/ with CMAKE_PREFIX_PATH, against each of the four libraries
#                 and against a static archive of each width
#   pkg-config    one compiler line per program, against each of the four .pc files
#   add_subdirectory  examples/ with QUILLON_FROM_SOURCE=ON, 64-bit and 32-bit with 16-bit text
# The install comes from an already-built tree into a temporary prefix.
#
#   scripts/consumer.sh [BUILD]     BUILD: the built tree to install (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
# check NAME PROGRAM EXPECTED: runs a built example and compares its output.
check() {
  local name=$1 program=$2 expected=$3
  if ! diff -u "$expected" <("$program") > "$work/diff"; then
    echo "FAIL: $name"
    cat "$work/diff"
    failures=$((failures + 1))
  # A C host of a shared library needs no C++ run-time: the library brings its own.
  elif [[ $program == *_c_example && $name != *_static ]] && ldd "$program" | grep -q 'libstdc++\|libgcc_s'; then
    echo "FAIL: $name needs the C++ run-time"
    ldd "$program"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

widthFlag() { [[ $1 == Quillon32* ]] && echo -m32 || echo -m64; }

# check_examples WAY LIBRARY BINARY_DIR: both programs of one CMake build.
check_examples() {
  check "$1 C $2" "$3/c/quillon_c_example" examples/c/expected.txt
  check "$1 C++ $2" "$3/cpp/quillon_cpp_example" examples/cpp/expected.txt
}

# configure_examples BINARY_DIR LIBRARY [CMAKE ARGUMENTS...]
configure_examples() {
  local binary=$1 library=$2 flag
  flag=$(widthFlag "$library")
  shift 2
  cmake -S examples -B "$binary" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_LIBRARY="$library" \
    -DCMAKE_C_FLAGS="$flag" -DCMAKE_CXX_FLAGS="$flag" "$@" >/dev/null
  cmake --build "$binary" -j 4 >/dev/null
}

for library in Quillon64 Quillon64u Quillon32 Quillon32u Quillon64_static Quillon32u_static; do
  configure_examples "$work/find-$library" "$library" -DCMAKE_PREFIX_PATH="$prefix"
  check_examples find_package "$library" "$work/find-$library"
done

for library in Quillon64 Quillon64u Quillon32 Quillon32u; do
  package=$(echo "$library" | tr '[:upper:]' '[:lower:]')
  export PKG_CONFIG_PATH
  PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name "$package.pc")")
  flag=$(widthFlag "$library")
  libdir=$(pkg-config --variable=libdir "$package")
  cc "$flag" $(pkg-config --cflags "$package") examples/c/quillon_example.c -o "$work/c-$library" \
    $(pkg-config --libs "$package") -Wl,-rpath,"$libdir"
  c++ "$flag" -std=c++17 $(pkg-config --cflags "$package") examples/cpp/quillon_example.cpp \
    -o "$work/cpp-$library" $(pkg-config --libs "$package") -Wl,-rpath,"$libdir"
  check "pkg-config C $library" "$work/c-$library" examples/c/expected.txt
  check "pkg-config C++ $library" "$work/cpp-$library" examples/cpp/expected.txt
done

# check_subproject BINARY_DIR: unless asked, a subproject Quillon configures
# neither its tests, zcalc nor the 32-bit libraries.
check_subproject() {
  local extra
  extra=$(ninja -C "$1" -t targets all | grep -o '^[^:]*\(test_[a-z]*_Quillon\|zcalc\|Quillon32\)[^:]*' | head -3 || true)
  if [ -n "$extra" ]; then
    echo "FAIL: as a subproject Quillon configures more than the 64-bit libraries: $extra"
    failures=$((failures + 1))
  else
    echo "ok: add_subdirectory configures only the 64-bit libraries"
  fi
}

for library in Quillon64 Quillon32u; do
  # The 32-bit libraries are asked for; the 64-bit ones come by default.
  configure_examples "$work/source-$library" "$library" -DQUILLON_FROM_SOURCE=ON \
    $([[ $library == Quillon32* ]] && echo -DQUILLON_BUILD_32=ON)
  check_examples add_subdirectory "$library" "$work/source-$library"
done
check_subproject "$work/source-Quillon64"

[ "$failures" -eq 0 ] || { echo "$failures consumer checks failed"; exit 1; }
echo "consumer programs: all passed"
