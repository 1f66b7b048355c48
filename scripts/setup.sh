#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the libraries:
# the 32-bit toolchain, CMake and Ninja, GoogleTest sources, Google Benchmark,
# GMP for both widths (the tests' reference), clang with its fuzzing runtime,
# libedit for line editing in zcalc, pkg-config for the consumer builds.
set -euo pipefail

packages=(g++ g++-multilib cmake ninja-build googletest libgmp-dev libgmp-dev:i386 libbenchmark-dev
          python3 binutils pkgconf clang libclang-rt-14-dev libedit-dev)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run as root (or install them with apt-get) and try again" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
