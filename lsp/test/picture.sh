#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# picture.sh - the README's picture of lexer-lsp in Neovim, taken headless:
# Neovim runs inside tmux on a fixture, the pane is captured with its
# colours, written out as HTML and photographed by headless Chromium.
#
#   bash lsp/test/picture.sh BUILD_DIR [OUTPUT.png]
#
# Needs neovim, tmux, python3 and chromium (Debian packages of those names).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: picture.sh BUILD_DIR [OUTPUT.png]}" && pwd)
output=${2:-$here/../nvim.png}
work=$(mktemp -d)
trap 'tmux -L lexer-lsp-picture kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux -L lexer-lsp-picture -f /dev/null new-session -d -x 96 -y 11 \
  "env COLORTERM=truecolor TERM=tmux-256color LEXER_LSP=$build/bin/lexer-lsp nvim -u $here/init.lua \
     -c 'set number signcolumn=yes' $here/fixtures/sample.lx"
tmux -L lexer-lsp-picture set-option -g terminal-overrides ',*:RGB' >/dev/null
# The server's diagnostics and tokens come within a second; the wait is
# generous.
sleep 3
tmux -L lexer-lsp-picture capture-pane -e -p >"$work/pane.ansi"
python3 "$here/ansi_to_html.py" <"$work/pane.ansi" >"$work/pane.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
  --window-size=880,222 --screenshot="$output" "file://$work/pane.html" >/dev/null 2>&1
echo "wrote $output ($(wc -c <"$output") bytes)"
