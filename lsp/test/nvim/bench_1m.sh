#!/bin/sh
# SPDX-License-Identifier: MIT
# bench_1m.sh - Neovim with lexer-lsp on the benchmarks' generated program
# (seed 42, the document of bench_lsp) of LINES lines, 1,000,000 unless
# told: from a letter or an Enter typed to the changed diagnostics handled
# in the editor, median and range over EDITS rounds (9 unless told). See
# bench_1m.lua for what is timed. It needs the bench build's server and
# program generator:
#
#   cmake --preset bench && cmake --build --preset bench --target lexer_lsp lexer_bench_generate_program
#   lsp/test/nvim/bench_1m.sh build-bench [LINES] [EDITS]
#
# NVIM names the editor (nvim on PATH unless set).
set -eu
usage="usage: bench_1m.sh BUILD_DIR [LINES] [EDITS]"
build=${1:?$usage}
lines=${2:-1000000}
edits=${3:-9}
nvim=${NVIM:-nvim}
here=$(cd "$(dirname "$0")" && pwd)
for program in "$build/bin/lexer-lsp" "$build/bin/generate_program"; do
  if [ ! -x "$program" ]; then
    echo "bench_1m.sh: $program is not built (see the top of this file)" >&2
    exit 2
  fi
done
command -v "$nvim" >/dev/null || { echo "bench_1m.sh: $nvim is not found" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bin/generate_program" $((lines * 40)) --seed 42 | head -n "$lines" > "$dir/program.lx"
"$nvim" --version | head -n 1
LEXER_LSP=$build/bin/lexer-lsp LEXER_BENCH_EDITS=$edits "$nvim" --headless --clean -u "$here/bench_1m.lua" "$dir/program.lx"
