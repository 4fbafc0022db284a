#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian or Ubuntu packages that are missing for a set of work:
#
#   bash .ci/install-deps.sh test   the build and the tests (the README's test command)
#   bash .ci/install-deps.sh web    the playground page alone (Emscripten, which
#                                   needs node-acorn): the README's playground line
#   bash .ci/install-deps.sh all    everything .ci/run does: also the sanitizers,
#                                   libFuzzer, libc++, 32-bit, MinGW-w64 with wine,
#                                   the benchmarks and their peer scanners, strace
#                                   for the benchmarks' count of write calls, the
#                                   WebAssembly build with node and Chromium, the
#                                   language server (nlohmann/json, Neovim) and the
#                                   editors' tests (Emacs with eglot), the
#                                   fresh-machine check, and lintian and man-db
#                                   for the checks of the Debian packages
#
# Runs apt-get as root, through sudo when not root. Packages already
# installed are left alone, and nothing is fetched when none is missing.
set -euo pipefail

set_name="${1:-test}"
case "$set_name" in
  test) ;;
  web) ;;
  all) ;;
  *) echo "usage: bash .ci/install-deps.sh [test|web|all]" >&2; exit 2 ;;
esac

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps.sh: no apt-get here; install CMake, a C++20 compiler and GoogleTest yourself" >&2
  exit 1
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "install-deps.sh: not root and no sudo; run it as root" >&2
    exit 1
  fi
fi

updated=no
# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$updated" = no ]; then
    "${as_root[@]}" apt-get update
    updated=yes
  fi
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# The playground page: CMake and make, and Emscripten with node-acorn, which
# it needs and does not pull in.
if [ "$set_name" = web ]; then
  install_missing cmake make emscripten node-acorn
  exit 0
fi

# The build, the tests (GoogleTest, with its sources in /usr/src/googletest
# for the builds that compile it themselves), the pkg-config consumer and
# the Debian package (dpkg-shlibdeps, and file, which CPack runs first).
install_missing cmake g++ make libgtest-dev googletest pkg-config dpkg-dev file

[ "$set_name" = all ] || exit 0

install_missing \
  ninja-build clang \
  g++-multilib \
  g++-mingw-w64-x86-64-posix wine64 \
  libbenchmark-dev flex re2c strace \
  debootstrap lintian man-db

# The big-endian build: clang targets s390x with Debian's cross libraries
# (g++-s390x-linux-gnu itself conflicts with g++-multilib), and qemu-user
# runs what it builds.
install_missing qemu-user binutils-s390x-linux-gnu libc6-dev-s390x-cross \
  libgcc-12-dev-s390x-cross libstdc++-12-dev-s390x-cross

# The clang runtime (libFuzzer, the sanitizers) and libc++ of the clang that
# is installed, whatever its version.
clang_major=$(clang -dumpversion | cut -d. -f1)
install_missing "libclang-rt-${clang_major}-dev" "libc++-${clang_major}-dev" "libc++abi-${clang_major}-dev"

# The WebAssembly build (Emscripten, which needs node-acorn), run under node,
# and the playground's browser test (npm, Chromium). node and npm may come
# from elsewhere than Debian (NodeSource's nodejs holds npm and conflicts
# with Debian's npm), so each is installed only when its command is missing.
install_missing emscripten node-acorn chromium
command -v node >/dev/null 2>&1 || install_missing nodejs
command -v npm >/dev/null 2>&1 || install_missing npm

# The language server: nlohmann/json to build it, Neovim for its editor
# test (its node client's modules come from lsp/test/node's lock file), and
# tmux for the picture of it in the README; Emacs with eglot for the Emacs
# mode's test (the VS Code extension's tests take node and npm, above).
install_missing nlohmann-json3-dev neovim tmux emacs-nox elpa-eglot
