#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# measure_memory.sh - peak resident memory of the Release lexer program on
# very large inputs, read from /usr/bin/time -v ("Maximum resident set
# size"). Builds the program in build-fuzz-rel (gcc, Release) unless
# LEXER_PROGRAM names one already built. Standard output goes to /dev/null.
#
#   fuzz/measure_memory.sh            50 MB lines and 1,000,000 lines
#   MEMORY_SCALE=10 fuzz/measure_memory.sh   the same sizes divided by 10
set -eu

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
scale=${MEMORY_SCALE:-1}
program=${LEXER_PROGRAM:-}
if [[ -z $program ]]; then
  build=$root/build-fuzz-rel
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j8 --target lexer_program >/dev/null
  program=$build/bin/lexer
fi
[[ -x /usr/bin/time ]] || { echo "measure_memory.sh: /usr/bin/time is missing (Debian package 'time')"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
line_bytes=$((50 * 1000 * 1000 / scale))
line_count=$((1000 * 1000 / scale))

# Writes the inputs with python3 when it is there (fast), else with awk.
python3 - "$work" "$line_bytes" "$line_count" <<'PY'
import sys
work, line_bytes, line_count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
piece = b"x1 = y2 + 3.5; "
with open(f"{work}/long_tokens.txt", "wb") as f:
    f.write(piece * (line_bytes // len(piece)) + b"\n.\nq")
with open(f"{work}/long_unknown.txt", "wb") as f:
    f.write(b"_" * line_bytes + b"\n.\nq")
body = b"text of a literal "
with open(f"{work}/long_literal.txt", "wb") as f:
    f.write(b's = "' + body * ((line_bytes - 7) // len(body)) + b'";\n.\nq')
statements = [
    b'x%d = y2 + 3.5 * (z - %d);',
    b'if (count%d >= limit) { display "over %d"; }',
    b'while (i%d < %d && !done) { i = i + 1; } // loop',
    b'function f%d(a, b) { return a %% %d; }',
    b'read name%d; display "hello", name%d;',
]
with open(f"{work}/many_lines.txt", "wb") as f:
    for i in range(line_count):
        f.write(statements[i % len(statements)] % (i, i) + b"\n")
    f.write(b".\nq")
PY

measure() {
  local name=$1 file=$2
  local bytes lines rss
  bytes=$(stat -c %s "$file")
  lines=$(($(tr -cd '\n' <"$file" | wc -c) + 1))
  /usr/bin/time -v "$program" <"$file" >/dev/null 2>"$work/time.txt"
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
  printf '%-34s %12d bytes %9d input lines   peak RSS %8d kB (%d MiB)\n' \
    "$name" "$bytes" "$lines" "$rss" $((rss / 1024))
}

echo "program: $program"
measure "one line, realistic tokens" "$work/long_tokens.txt"
measure "one line, one long string literal" "$work/long_literal.txt"
measure "one line, one unrecognised token" "$work/long_unknown.txt"
measure "many realistic lines" "$work/many_lines.txt"
