#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian or Ubuntu packages that are missing for a set of work:
#
#   bash .ci/install-deps.sh test   the build and every test of it (the README's test
#                                   command): GoogleTest, Highway's headers for the
#                                   SIMD planes, pkg-config, the Debian
#                                   package tools and lintian, man, git, and for the
#                                   language server nlohmann/json, Neovim, node and npm,
#                                   and for the editors' tests Emacs with eglot
#   bash .ci/install-deps.sh deb    what cpack needs to make the Debian packages
#                                   (dpkg-dev, file): the README's package block
#   bash .ci/install-deps.sh web    the playground page alone (Emscripten, which
#                                   needs node-acorn): the README's playground line
#   bash .ci/install-deps.sh all    everything .ci/run does: also the sanitizers,
#                                   libFuzzer, libc++, 32-bit, MinGW-w64 with wine,
#                                   the benchmarks and their peer scanners, strace
#                                   for the benchmarks' count of write calls, the
#                                   WebAssembly build with node and Chromium, the
#                                   language server's picture (tmux) and the
#                                   fresh-machine check
#
# Runs apt-get as root, through sudo when not root (and says what is
# missing when neither). Packages already installed are left alone, and
# nothing is fetched when none is missing.
set -euo pipefail

set_name="${1:-test}"
case "$set_name" in
  test) ;;
  deb) ;;
  web) ;;
  all) ;;
  *) echo "usage: bash .ci/install-deps.sh [test|deb|web|all]" >&2; exit 2 ;;
esac

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps.sh: no apt-get here; install CMake, a C++20 compiler and GoogleTest yourself" >&2
  exit 1
fi

# Root runs apt-get itself, anyone else through sudo; without sudo, a
# user who is not root is told in one line what is missing.
as_root=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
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
  if [ "$(id -u)" -ne 0 ] && ((${#as_root[@]} == 0)); then
    echo "install-deps.sh: missing ${missing[*]}; not root and no sudo: run it as root, or install them" >&2
    exit 1
  fi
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

# The Debian packages: dpkg-shlibdeps, and file, which CPack runs first.
if [ "$set_name" = deb ]; then
  install_missing cmake g++ make dpkg-dev file
  exit 0
fi

# The build and every test the README's test command runs: GoogleTest (with
# its sources in /usr/src/googletest for the builds that compile it
# themselves), Highway (libhwy-dev: its headers, for the SIMD planes, which
# the tests hold to the standard path), the pkg-config consumer, the Debian packages and lintian's
# check of them, the manual pages (man-db), the FetchContent consumer (git),
# the language server (nlohmann/json) with its Neovim test and its node
# client, whose modules the test installs from its lock file with npm, and
# the editors' tests (Emacs with eglot; the VS Code extension's take node
# and npm too).
# node and npm may come from elsewhere than Debian (NodeSource's nodejs
# holds npm and conflicts with Debian's npm), so each is installed only when
# its command is missing.
install_missing cmake g++ make git libgtest-dev googletest libhwy-dev pkg-config dpkg-dev file \
  lintian man-db nlohmann-json3-dev neovim emacs-nox elpa-eglot
command -v node >/dev/null 2>&1 || install_missing nodejs
command -v npm >/dev/null 2>&1 || install_missing npm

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
# and the playground's browser test (Chromium; npm came with the test set).
install_missing emscripten node-acorn chromium

# tmux, for the picture of the language server in Neovim in the README.
install_missing tmux
