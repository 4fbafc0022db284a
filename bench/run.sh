#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run.sh - builds the benchmarks and measures the lexer library and the
# whole lexer program.
#
#   bench/run.sh           full run: 20 MB library benchmarks with the flex
#                          and re2c peers, fresh and as rescans, on two
#                          generated programs (main and sparse), the whole
#                          program against the two output floors on a 10 MB
#                          program, its write calls, peak memory (on a 1 GB
#                          line too), the size series
#   bench/run.sh --library the library benchmarks alone, twice: on the
#                          bench's tuned heap with the freeing of fresh
#                          tables left out, then on the heap as a program
#                          gets it with the freeing counted
#   bench/run.sh --flat    the flat token table alone: scanText against the
#                          three-argument scanProgram and the re2c and flex
#                          peers filling the same flat arrays, on both
#                          programs, freeing left out and counted, on the
#                          tuned heap and then on the heap as a program gets
#                          it; ends with one line of scanText's ratios
#   bench/run.sh --program the whole program, its write calls, peak memory
#   bench/run.sh --smoke   quick check on ~100 KB for CI: builds, runs every
#                          benchmark once on each heap, checks that the floor writes the
#                          same bytes as the program; fails on errors only,
#                          never on slowness
#
# Environment: BUILD_DIR (default build-bench in the source tree), REPS
# (timed repetitions of the whole program and of each floor, run
# interleaved, default 5), BIG_LINE_BYTES (the one-token line of the
# memory part, default 1000000000; 0 leaves it out), BENCH_REPS
# (rounds of the library benchmarks and of the flat comparison, each
# running every benchmark once in an order of its own, default 7 and 11),
# CPUS (the cores to run the measurements on, as taskset -c takes them, for
# example 2,3; unset: any), JOBS (build jobs, default 4), CMAKE_ARGS
# (more arguments for the configure step, split at blanks, for example
# -DLEXER_WARNINGS_AS_ERRORS=OFF).
set -euo pipefail

mode=full
case "${1:-}" in
  "") ;;
  --smoke) mode=smoke ;;
  --library) mode=library ;;
  --program) mode=program ;;
  --flat) mode=flat ;;
  *) echo "usage: bench/run.sh [--smoke | --library | --flat | --program]"; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
reps="${REPS:-5}"
bench_reps="${BENCH_REPS:-7}"
jobs="${JOBS:-4}"
bin="$build/bin"
# The measuring commands run on these cores (taskset -c), when given.
pin=()
if [[ -n ${CPUS:-} ]]; then pin=(taskset -c "$CPUS"); fi
data="$build/bench-data"

echo "== build (Release) in $build"
mkdir -p "$build"
# The bench preset of CMakePresets.json, in the chosen folder; with Ninja
# when it is there and the folder is new.
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$build/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
read -r -a cmake_args <<<"${CMAKE_ARGS:-}"
(cd "$root" && cmake --preset bench -B "$build" "${generator[@]}" "${cmake_args[@]}") >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" --target lexer_program lexer_bench_lexer \
  lexer_bench_generate_program lexer_bench_output_floor lexer_bench_needed_bytes
mkdir -p "$data"

echo "== machine"
echo "date:  $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
echo "nproc: $(nproc)"
echo "cpu:   $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "load:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"

# Wall time of one run of a shell command, in nanoseconds.
wall_ns() {
  local start end
  start=$(date +%s%N)
  "${pin[@]}" bash -c "$1"
  end=$(date +%s%N)
  echo $((end - start))
}

# Runs each of the commands given, one after the other, $reps rounds, and
# writes "round command nanoseconds" lines to $times. Interleaving puts a
# change in the machine's load on all of them alike.
times="$data/times.txt"
interleaved() {
  local k i
  : >"$times"
  for ((k = 0; k < reps; k++)); do
    for ((i = 1; i <= $#; i++)); do echo "$k $i $(wall_ns "${!i}")" >>"$times"; done
  done
}

# The median (least-most) of a list of numbers, one a line.
spread() {
  sort -g | awk -v f="$1" '{t[NR] = $1}
    END {m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
         printf f " (" f "-" f ")", m, t[1], t[NR]}'
}

# Command i's times in $times, in ms: median (least-most).
times_of() { awk -v i="$1" '$2 == i {print $3 / 1e6}' "$times" | spread "%.0f"; }

# Command i's time over command j's, within each round: median (least-most).
ratio_of() {
  awk -v i="$1" -v j="$2" '$2 == i {a[$1] = $3} $2 == j {b[$1] = $3}
    END {for (k in a) if (k in b) print a[k] / b[k]}' "$times" | spread "%.2f"
}

# The write calls the program makes on an input, against the lines of its
# output (a last line without a line feed, the final prompt, counts).
write_calls() {
  local input="$1" trace="$data/strace.txt" lines calls
  if ! command -v strace >/dev/null 2>&1; then
    echo "write calls: strace is not installed, not counted"
    return 0
  fi
  if ! strace -f -c -e trace=write,writev -o "$trace" "$bin/lexer" <"$input" >"$data/report.txt" 2>/dev/null; then
    echo "write calls: strace cannot trace here, not counted"
    return 0
  fi
  lines=$(awk 'END {print NR}' "$data/report.txt")
  calls=$(awk '$NF == "write" || $NF == "writev" {n += $4} END {print n + 0}' "$trace")
  echo "write calls on $(basename "$input"): $calls for $lines output lines"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

# Peak resident set of the program on an input, in bytes.
peak_rss() {
  local kb
  kb=$(/usr/bin/time -f '%M' -o "$data/time.out" "$bin/lexer" <"$1" >/dev/null &&
       tail -n 1 "$data/time.out")
  echo $((kb * 1024))
}

needed() { "$bin/needed_bytes" <"$1" | sed 's/.*needed_bytes=//'; }

# The program's report on an input, the floor's copy of it, and cmp of the
# two.
check_floor() {
  local program="$1" report="$data/report.txt"
  "$bin/lexer" <"$program" >"$report"
  "$bin/output_floor" "$report" >"$data/floor.txt"
  cmp "$report" "$data/floor.txt"
  "$bin/output_floor" --std "$report" >"$data/floor.txt"
  cmp "$report" "$data/floor.txt"
  echo "both floors' output equals the program's: $(wc -c <"$report") bytes, $(wc -l <"$report") lines"
}

if [[ $mode == smoke ]]; then
  echo "== smoke: ~100 KB"
  "$bin/generate_program" 100000 --end >"$data/smoke.txt"
  "$bin/generate_program" 100000 --end | cmp - "$data/smoke.txt"
  check_floor "$data/smoke.txt"
  "$bin/generate_program" 100000 --single-line --end >"$data/smoke-line.txt"
  check_floor "$data/smoke-line.txt"
  echo "needed bytes (100 KB program): $(needed "$data/smoke.txt"), peak RSS $(peak_rss "$data/smoke.txt")"
  write_calls "$data/smoke.txt"
  "${pin[@]}" "$bin/bench_lexer" --program_bytes=100000 --benchmark_min_time=0.001
  "${pin[@]}" "$bin/bench_lexer" --program_bytes=100000 --benchmark_min_time=0.001 \
    --untuned_heap --count_free >"$data/smoke-untuned.txt"
  grep '^flat table: ' "$data/smoke-untuned.txt"
  echo "smoke: OK"
  exit 0
fi

if [[ $mode == full || $mode == library ]]; then
  echo
  echo "== library benchmarks (two 20 MB programs, $bench_reps rounds), tuned heap"
  # Every benchmark runs once a round, the benchmarks of a round in an order
  # of their own, so that a change in the machine's load falls on every
  # scanner alike; the summary gives the median and range over the rounds.
  "${pin[@]}" "$bin/bench_lexer" --part=library --rounds="$bench_reps" | tee "$data/bench.txt"
  echo
  echo "== library benchmarks (two 20 MB programs, $bench_reps rounds), heap as a program gets it, freeing counted"
  # What a user of the library sees: malloc untuned, and a fresh scan pays
  # for freeing its tables.
  "${pin[@]}" "$bin/bench_lexer" --part=library --untuned_heap --count_free \
    --rounds="$bench_reps" | tee "$data/bench-untuned.txt"
fi
if [[ $mode == full || $mode == flat ]]; then
  flat_reps="${BENCH_REPS:-11}"
  echo
  echo "== the flat token table (two 20 MB programs, $flat_reps rounds), tuned heap"
  # The same comparison twice, as the heap cannot be untuned once tuned:
  # the tuned heap first, whose closing line of ratios is left out so that
  # the run ends with one such line, that of the heap as a program gets it.
  "${pin[@]}" "$bin/bench_lexer" --part=flat --rounds="$flat_reps" | tee "$data/flat.txt" |
    { grep -v '^flat table: ' || true; }
  echo "tuned heap, main program, freeing counted: $(sed -n 's/^flat table: //p' "$data/flat.txt")"
  echo
  echo "== the flat token table (two 20 MB programs, $flat_reps rounds), heap as a program gets it"
  "${pin[@]}" "$bin/bench_lexer" --part=flat --untuned_heap --rounds="$flat_reps" | tee "$data/flat-untuned.txt"
fi
[[ $mode == library || $mode == flat ]] && exit 0

echo
echo "== whole program against the output floors (10 MB program, $reps interleaved runs each)"
# Two floors write the program's report: one write(2) per line, and one
# sputn + pubsync per line on std::cout's buffer, the least a standard C++
# program can do. The program and both floors run in turn, round after
# round.
program="$data/program-10MB.txt"
"$bin/generate_program" 10000000 --end >"$program"
check_floor "$program"
report="$data/report.txt"
for target in "/dev/null" "a pipe"; do
  sink=">/dev/null"
  [[ $target == "a pipe" ]] && sink="| cat >/dev/null"
  interleaved "'$bin/lexer' <'$program' $sink" \
    "'$bin/output_floor' '$report' $sink" \
    "'$bin/output_floor' --std '$report' $sink"
  echo "into $target, ms, median (least-most) of $reps rounds:"
  echo "  the program $(times_of 1), the write(2) floor $(times_of 2), the standard-C++ floor $(times_of 3)"
  echo "  the program / the standard-C++ floor: $(ratio_of 1 3)   (target <= 1.05)"
  echo "  the program / the write(2) floor:     $(ratio_of 1 2)"
  echo "  standard-C++ floor / write(2) floor:  $(ratio_of 3 2)"
done
write_calls "$program"

echo
echo "== peak memory"
line="$data/line-20MB.txt"
"$bin/generate_program" 20000000 --single-line --end >"$line"
inputs=("$program" "$line")
# One line that is one token: the line and the token are the whole cost.
big_line_bytes="${BIG_LINE_BYTES:-1000000000}"
if [[ $big_line_bytes -gt 0 ]]; then
  big_line="$data/one-token-line.txt"
  if [[ ! -f $big_line || $(stat -c %s "$big_line") -ne $((big_line_bytes + 4)) ]]; then
    { head -c "$big_line_bytes" /dev/zero | tr '\0' w; printf '\n.\nq'; } >"$big_line"
  fi
  inputs+=("$big_line")
fi
for input in "${inputs[@]}"; do
  echo "$(basename "$input"): $("$bin/needed_bytes" <"$input")"
  rss=$(peak_rss "$input")
  need=$(needed "$input")
  chunks=$("$bin/needed_bytes" <"$input" | sed 's/.*chunk_bytes=\([0-9]*\).*/\1/')
  echo "  peak RSS $rss bytes, needed $need bytes, ratio $(ratio "$rss" "$need")"
  echo "  the same blocks as malloc chunks (block headers counted): $chunks bytes, $(ratio "$chunks" "$need") x needed"
  echo "  peak RSS / chunk bytes: $(ratio "$rss" "$chunks")   (target <= 1.15)"
done
