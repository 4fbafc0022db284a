#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run.sh - builds the fuzz targets with clang and runs each one for a
# bounded time, all targets at once, from a working copy of its seed corpus.
#
#   fuzz/run.sh [SECONDS_PER_TARGET]      default 60, or $FUZZ_SECONDS
#
#   FUZZ_WORKERS  fuzzing processes per target (default 1)
#   FUZZ_TARGETS  targets to run (default: tokenize_line scan_report dialogue,
#                 and lsp_loop where the language server is built)
#   FUZZ_BUILD    build folder (default: build-fuzz)
#
# Exits non-zero on any finding (crash, failed check, leak, timeout, out of
# memory). Each input that caused one is kept as a regression fixture in
# tests/hostile/fixtures/<target>/, which the test suite replays. Exits 0
# with a message, without fuzzing, when clang or libFuzzer is not there.
set -u

script=${BASH_SOURCE[0]}
[[ $script == */* ]] || script=./$script
here=$(cd "${script%/*}" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
workers=${FUZZ_WORKERS:-1}
targets=${FUZZ_TARGETS:-"tokenize_line scan_report dialogue flat_table"}
build=${FUZZ_BUILD:-$root/build-fuzz}
work=$here/corpus-run

if ! [[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]]; then
  echo "run.sh: the time per target must be a positive number of seconds, not '$seconds'"
  exit 2
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run.sh: SKIPPED - clang++ is not installed, so no fuzz target can be built"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "run.sh: SKIPPED - clang++ cannot link with libFuzzer (-fsanitize=fuzzer)"
  exit 0
fi

echo "== building fuzz targets in $build"
# The fuzz preset of CMakePresets.json, in the chosen folder; with Ninja
# when it is there and the folder is new.
generator=()
if command -v ninja >/dev/null 2>&1 && [[ ! -f $build/CMakeCache.txt ]]; then
  generator=(-G Ninja)
fi
(cd "$root" && cmake --preset fuzz -B "$build" "${generator[@]}") >"$probe/configure.log" 2>&1 ||
  { cat "$probe/configure.log"; exit 1; }
cmake --build "$build" -j8 || exit 1
# The language server's target is there when nlohmann/json is.
if [[ -z ${FUZZ_TARGETS:-} && -x $build/bin/lsp_loop_fuzzer ]]; then
  targets="$targets lsp_loop"
fi

pids=()
for target in $targets; do
  binary=$build/bin/${target}_fuzzer
  [[ -x $binary ]] || { echo "run.sh: no fuzz target $binary"; exit 1; }
  dir=$work/$target
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs"
  cp "$here/corpus/$target/"* "$dir/corpus/"
  echo "== $target: $seconds s with $workers worker(s), logs in $dir/logs"
  (
    cd "$dir/logs" || exit 1
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
             -print_final_stats=1 -artifact_prefix="$dir/artifacts/")
    if [[ $workers -gt 1 ]]; then
      "$binary" "${options[@]}" -jobs="$workers" -workers="$workers" "$dir/corpus" \
        >"$dir/logs/main.log" 2>&1
    else
      "$binary" "${options[@]}" "$dir/corpus" >"$dir/logs/fuzz-0.log" 2>&1
    fi
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
fixtures=$root/tests/hostile/fixtures
for target in $targets; do
  dir=$work/$target
  runs=0
  rate=0
  for log in "$dir/logs"/fuzz-*.log; do
    [[ -f $log ]] || continue
    r=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    e=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    runs=$((runs + ${r:-0}))
    rate=$((rate + ${e:-0}))
  done
  found=$(find "$dir/artifacts" -type f | wc -l)
  crashed=$(grep -l -E '^==[0-9]+==ERROR|check failed|^SUMMARY: |deadly signal' \
            "$dir/logs"/*.log 2>/dev/null | wc -l)
  echo "== $target: $runs executions, $rate exec/s over all workers, corpus $(ls "$dir/corpus" | wc -l) inputs, $found finding(s)"
  if [[ $found -gt 0 || $crashed -gt 0 ]]; then
    status=1
    mkdir -p "$fixtures/$target"
    for artifact in "$dir/artifacts"/*; do
      [[ -f $artifact ]] || continue
      cp "$artifact" "$fixtures/$target/"
      echo "   kept $(basename "$artifact") as tests/hostile/fixtures/$target/$(basename "$artifact")"
    done
    grep -h -m5 -E '^==[0-9]+==ERROR|check failed|^SUMMARY: |deadly signal' "$dir/logs"/*.log
  fi
done
[[ $status -eq 0 ]] && echo "== no finding" || echo "== FINDINGS: see above"
exit $status
