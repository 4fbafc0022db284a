#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the fuzzers and the
# benchmarks need, when any is missing. Needs root for apt-get.
set -euo pipefail

packages=(
  cmake g++ make ninja-build # the build
  libgtest-dev libgmock-dev # the tests
  clang libclang-rt-14-dev  # the fuzz targets (libFuzzer) and sanitizers
  libbenchmark-dev flex     # the benchmarks and their generated peer scanner
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
