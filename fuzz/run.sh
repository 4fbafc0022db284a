#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run.sh - builds the fuzz targets with clang and runs each one for a
# bounded time, all targets at once, from a working copy of its seed corpus.
#
#   fuzz/run.sh [SECONDS_PER_TARGET]      default 60, or $FUZZ_SECONDS
#
#   FUZZ_WORKERS   fuzzing processes per target (default 1)
#   FUZZ_TARGETS   targets to run (default: tokenize_line scan_report
#                  dialogue, and lsp_loop where the language server is built)
#   FUZZ_BUILD     build folder (default: build-fuzz)
#   FUZZ_CAMPAIGN  short (default): inputs up to 8192 bytes; long: inputs up
#                  to 400,000 bytes from the first execution, the corpus
#                  seeded as well with generated lines past the scanner's
#                  128 KiB buffer
#   FUZZ_MAX_LEN   the longest input (default 8192, or 400000 when long)
#   FUZZ_TIMEOUT   seconds one input may take (default 10, or 60 when long)
#   FUZZ_OPTIONS_<target>  more libFuzzer options for that target only,
#                  e.g. FUZZ_OPTIONS_lsp_loop="-dict=lsp.dict -max_len=65536"
#   FUZZ_WORK      working folder (default: fuzz/corpus-run)
#
# Exits non-zero on any finding (crash, failed check, leak, timeout, out of
# memory). Each input that caused one is kept as a regression fixture in
# tests/hostile/fixtures/<target>/, which the test suite replays.
#
# A timeout is a finding only when its input, run again alone, still takes
# longer than the limit: a process stalled by a loaded machine is not a
# hang (the same for a process over its memory limit, whose corpus grew). Such an input is set aside in <target>/stalls/ and the worker starts
# again for the time left, from the corpus as it has grown. Slow units
# (the inputs libFuzzer reports as its slowest) are listed, not counted as
# findings nor kept as fixtures. Exits 0 with a message, without fuzzing,
# when clang or libFuzzer is not there.
set -u

script=${BASH_SOURCE[0]}
[[ $script == */* ]] || script=./$script
here=$(cd "${script%/*}" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
workers=${FUZZ_WORKERS:-1}
targets=${FUZZ_TARGETS:-"tokenize_line scan_report dialogue flat_table"}
build=${FUZZ_BUILD:-$root/build-fuzz}
work=${FUZZ_WORK:-$here/corpus-run}
campaign=${FUZZ_CAMPAIGN:-short}
case $campaign in
  short) max_len=${FUZZ_MAX_LEN:-8192}; rss=2048; timeout=${FUZZ_TIMEOUT:-10}
         campaign_options=() ;;
  # Without length control libFuzzer tries inputs up to max_len at once,
  # rather than growing them slowly from the short seeds.
  # The corpus of long inputs, held in memory, needs more room; one
  # allocation of more than 2 GB is still a finding.
  # A long input takes seconds in the instrumented build (one of 316 KB,
  # 45,000 lines, took scan_report 8 to 18 s, against 0.2 s uninstrumented).
  long) max_len=${FUZZ_MAX_LEN:-400000}; rss=4096; timeout=${FUZZ_TIMEOUT:-60}
        campaign_options=(-len_control=0 -malloc_limit_mb=2048) ;;
  *) echo "run.sh: FUZZ_CAMPAIGN is short or long, not '$campaign'"; exit 2 ;;
esac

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

# Options of one target beyond the common ones, in the array `extra`: set
# here for a target that needs its own (a dictionary, another length), and
# from FUZZ_OPTIONS_<target>, which come last and so win.
target_options() {
  extra=()
  case $1 in
    # The server's methods as a dictionary, and room for JSON nested past
    # the server's depth limit of 512.
    lsp_loop)
      extra=(-dict="$here/lsp_loop_fuzzer.dict")
      ((max_len >= 16384)) || extra+=(-max_len=16384)
      ;;
    *) ;;
  esac
  local name=FUZZ_OPTIONS_$1 more=()
  read -r -a more <<<"${!name:-}"
  extra+=("${more[@]}")
}

# The repetition of $1, cut to $2 bytes.
repeat() {
  local text=$1
  while ((${#text} < $2)); do text+=$text; done
  printf '%s' "${text:0:$2}"
}

# Seeds for the long campaign, written into the folder $2: lines longer
# than the scanner's buffer of 128 KiB, lines that just fit it or just do
# not, and programs whose many short lines fill it several times.
long_seeds() {
  local target=$1 out=$2 buffer=131072 long=140000
  case $target in
    tokenize_line)
      repeat 'x = y1+22; ' $long >"$out/long_tokens"
      { printf '"'; repeat 'a b ' $long; printf '"'; } >"$out/long_literal"
      { printf '"'; repeat 'ab ' $long; } >"$out/long_open_literal"
      { printf '1'; repeat 'a' $long; } >"$out/long_unknown"
      { repeat 'x"a"=(b) ' $long; } >"$out/long_joined_quotes"
      repeat 'x=1; ' $((buffer - 1)) >"$out/fits_buffer"
      repeat 'x=1; ' $buffer >"$out/one_past_buffer"
      ;;
    scan_report)
      repeat $'x = 1;\n' 300000 >"$out/many_lines"
      { repeat $'a=1;\n' 500; repeat 'if (a<=b) c; ' $long; printf '\n'
        repeat $'"s t";\n' 500; } >"$out/long_among_short"
      { repeat 'x=1; ' $((buffer - 1)); printf '\n'; repeat 'y=2; ' $buffer
        printf '\nz\n\n"open\n'; } >"$out/around_buffer"
      ;;
    dialogue)
      { repeat 'x = y1+22; ' $long; printf '\n.\nq\n'; } >"$out/long_line"
      { repeat $'x=3;\n' 200000; printf '.\nq\n'; } >"$out/many_lines"
      ;;
    lsp_loop)
      local open='{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": "file:///a.lx", "languageId": "lx", "version": 1, "text": "'
      {
        printf '\xff{"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {"general": {"positionEncodings": ["utf-8"]}}}}'
        printf '\xff%s' "$open"; repeat 'x=1; ' $long; printf '\\n'
        repeat 'a\"b c\" ' $long; printf '"}}}'
        printf '\xff{"jsonrpc": "2.0", "id": 2, "method": "textDocument/semanticTokens/full", "params": {"textDocument": {"uri": "file:///a.lx"}}}'
        printf '\xff{"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": "file:///a.lx", "version": 2}, "contentChanges": [{"range": {"start": {"line": 0, "character": 70000}, "end": {"line": 1, "character": 3}}, "text": "\\"\\n"}]}}'
        printf '\xff{"jsonrpc": "2.0", "id": 3, "method": "textDocument/semanticTokens/full/delta", "params": {"textDocument": {"uri": "file:///a.lx"}, "previousResultId": "1"}}'
      } >"$out/long_document"
      ;;
  esac
}

now_ms() { date +%s%3N; }

# One fuzzing process of a target, restarted for the time left after a
# timeout that does not come again when its input is replayed alone.
fuzz_worker() {
  local target=$1 binary=$2 dir=$3 w=$4
  local artifacts=$dir/artifacts/w$w deadline=$((SECONDS + seconds)) run=0
  local left log status artifact replay start took ran stalled kind
  mkdir -p "$artifacts"
  target_options "$target"
  while left=$((deadline - SECONDS)); ((left > 0)); do
    log=$dir/logs/fuzz-$w-$run.log
    "$binary" -max_total_time="$left" -timeout="$timeout" -rss_limit_mb="$rss" \
      -max_len="$max_len" "${campaign_options[@]}" -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "${extra[@]}" "$dir/corpus" >"$log" 2>&1
    status=$?
    for artifact in "$artifacts"/slow-unit-*; do
      [[ -f $artifact ]] && mv "$artifact" "$dir/slow/"
    done
    # A timeout, or the process outgrowing its memory (the corpus grows with
    # it), may come from the machine rather than from the input.
    if ((status == 70)); then
      kind=timeout
    elif grep -q 'ERROR: libFuzzer: out-of-memory (used:' "$log"; then
      kind=oom
    else
      break
    fi
    stalled=0
    for artifact in "$artifacts/$kind"-*; do
      [[ -f $artifact ]] || continue
      # Twice at most: a hang exceeds the limit every time.
      for replay in 1 2; do
        start=$(now_ms)
        "$binary" -timeout="$timeout" -rss_limit_mb="$rss" "${extra[@]}" "$artifact" \
          >"$dir/logs/replay-$w-$run-$replay.log" 2>&1
        status=$?
        took=$(($(now_ms) - start))
        # libFuzzer may let a single input run past the limit (its alarm
        # can reach another thread): its own time of the input decides.
        ran=$(sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' "$dir/logs/replay-$w-$run-$replay.log")
        if ((status == 0)) && [[ $kind == oom || ${ran:-$took} -lt $((timeout * 1000)) ]]; then
          echo "   $target: $(basename "$artifact") ($kind in worker $w) ran alone in ${ran:-$took} ms: set aside, the worker went on" \
            >>"$dir/stalls.txt"
          mv "$artifact" "$dir/stalls/"
          mv "$log" "$dir/logs/stall-$w-$run.log"
          stalled=1
          break
        fi
      done
    done
    ((stalled)) || break
    run=$((run + 1))
  done
}

pids=()
for target in $targets; do
  binary=$build/bin/${target}_fuzzer
  [[ -x $binary ]] || { echo "run.sh: no fuzz target $binary"; exit 1; }
  dir=$work/$target
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs" "$dir/slow" "$dir/stalls"
  cp "$here/corpus/$target/"* "$dir/corpus/"
  [[ $campaign == long ]] && long_seeds "$target" "$dir/corpus"
  echo "== $target: $seconds s with $workers worker(s), inputs up to $max_len bytes, logs in $dir/logs"
  for ((w = 0; w < workers; ++w)); do
    (cd "$dir/logs" && fuzz_worker "$target" "$binary" "$dir" "$w") &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
fixtures=$root/tests/hostile/fixtures
findings='^==[0-9]+== ?ERROR|check failed|^SUMMARY: |deadly signal'
for target in $targets; do
  dir=$work/$target
  runs=0 cov=0 ft=0
  for log in "$dir/logs"/fuzz-*.log "$dir/logs"/stall-*.log; do
    [[ -f $log ]] || continue
    r=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=$((runs + ${r:-0}))
    c=$(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' "$log" | tail -1)
    [[ -n $c ]] || continue
    ((${c% *} > cov)) && cov=${c% *}
    ((${c#* } > ft)) && ft=${c#* }
  done
  found=$(find "$dir/artifacts" -type f | wc -l)
  crashed=$(grep -l -E "$findings" "$dir/logs"/fuzz-*.log 2>/dev/null | wc -l)
  echo "== $target: $runs executions, $((runs / seconds)) exec/s over all workers, coverage $cov edges $ft features, corpus $(ls "$dir/corpus" | wc -l) inputs, $found finding(s)"
  [[ -f $dir/stalls.txt ]] && cat "$dir/stalls.txt"
  for slow in "$dir/slow"/*; do
    [[ -f $slow ]] && echo "   $target: slow unit $(basename "$slow") ($(wc -c <"$slow") bytes), in $dir/slow (not a finding)"
  done
  grep -h -A1 '^Slowest unit:' "$dir/logs"/fuzz-*.log 2>/dev/null | grep '^Slowest' | sort -t: -k2 -n | tail -1 |
    sed "s/^/   $target: /"
  if [[ $found -gt 0 || $crashed -gt 0 ]]; then
    status=1
    mkdir -p "$fixtures/$target"
    while IFS= read -r artifact; do
      cp "$artifact" "$fixtures/$target/"
      echo "   kept $(basename "$artifact") as tests/hostile/fixtures/$target/$(basename "$artifact")"
    done < <(find "$dir/artifacts" -type f)
    grep -h -m5 -E "$findings" "$dir/logs"/fuzz-*.log
  fi
done
[[ $status -eq 0 ]] && echo "== no finding" || echo "== FINDINGS: see above"
exit $status
