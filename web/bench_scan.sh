#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scanProgram natively and as WebAssembly under node, on the same generated
# program, run one after the other in turn:
#
#   bash web/bench_scan.sh [BYTES [ROUNDS [RUNS]]]
#
# BYTES is the program's size (20,000,000), ROUNDS the number of turns of
# the two (5), RUNS the timed scans in each (9). The WebAssembly build is
# the wasm preset's (build-wasm/bin/bench_scan.js, built here if missing);
# the native one is built in build-bench-scan/ with the default compiler.
# Set LEXER_BENCH_CPUS (such as "6,7") to pin both to those CPUs. Prints
# each run's line and the ratio of the medians of the two.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bytes="${1:-20000000}"
rounds="${2:-5}"
runs="${3:-9}"

cmake -S web/bench -B build-bench-scan -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench-scan -j "${LEXER_BENCH_JOBS:-4}" --target bench_scan >/dev/null
if [ ! -f build-wasm/bin/bench_scan.js ]; then
  cmake --preset wasm >/dev/null
  cmake --build --preset wasm -j "${LEXER_BENCH_JOBS:-4}" --target lexer_bench_scan >/dev/null
fi

pin=()
if [ -n "${LEXER_BENCH_CPUS:-}" ]; then pin=(taskset -c "$LEXER_BENCH_CPUS"); fi
native=()
wasm=()
for ((round = 1; round <= rounds; ++round)); do
  line=$("${pin[@]}" build-bench-scan/bench_scan "$bytes" "$runs")
  echo "native: $line"
  native+=("$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line")")
  line=$("${pin[@]}" node build-wasm/bin/bench_scan.js "$bytes" "$runs")
  echo "wasm:   $line"
  wasm+=("$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
native_median=$(median "${native[@]}")
wasm_median=$(median "${wasm[@]}")
awk -v n="$native_median" -v w="$wasm_median" \
  'BEGIN {printf "medians over the rounds: native %.1f ms, WebAssembly %.1f ms: WebAssembly takes %.2fx the native time\n", n, w, w / n}'
