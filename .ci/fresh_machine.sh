#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's first two command blocks as a new user would: in a fresh
# Debian 12 root that holds only build-essential, cmake and git, on a clone
# of this checkout. The first command gets a short dialogue on standard
# input; the second must set up what it needs and pass. Then, as a packager
# and a user of the packages would: builds the Debian packages lexer,
# liblexer1 and liblexer-dev there with CPack (the library shared, under
# /usr), checks them with lintian (no error, no warning), installs them with
# dpkg -i, checks the manual page, runs the installed program on a short
# dialogue, and builds and runs a program against the installed library,
# with the flags pkg-config gives and with the CMake package.
#
# Needs root (debootstrap, chroot, mount) and debootstrap. The base root is
# made once, from the mirror this machine's apt uses, and kept as a tar file
# (FRESH_BASE, default /tmp/lexer-fresh-debian12.tar) for later runs.
set -euo pipefail
checkout="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${FRESH_BASE:-/tmp/lexer-fresh-debian12.tar}"
root="$(mktemp -d /tmp/lexer-fresh-root.XXXXXX)"
logs="${FRESH_LOGS:-$root.logs}"
mkdir -p "$logs"

cleanup() {
  umount "$root/proc" "$root/dev" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

if [ ! -s "$base" ]; then
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  echo "making a fresh Debian 12 root from $mirror (log: $logs/debootstrap.log)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1
  cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
  chroot "$root" bash -c 'export DEBIAN_FRONTEND=noninteractive;
    apt-get update && apt-get install -y --no-install-recommends build-essential cmake git ca-certificates' \
    >>"$logs/debootstrap.log" 2>&1
  tar -C "$root" -cf "$base.part" . && mv "$base.part" "$base"
else
  tar -C "$root" -xf "$base"
fi

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
git clone -q "$checkout" "$root/home/user/project"

# The first line of each of the README's first two command blocks.
awk '/^```(sh|bash|console)?$/ && !inside {inside = 1; first = 1; next}
     /^```$/ && inside {inside = 0; next}
     inside && first {sub(/^\$ /, ""); print; first = 0; if (++n == 2) exit}' \
  "$checkout/README.md" >"$root/home/user/commands"
mapfile -t commands <"$root/home/user/commands"
[ "${#commands[@]}" -eq 2 ] || { echo "the README has no two command blocks"; exit 1; }

printf 'x = "a b" ; // c\n.\nq\n' >"$root/home/user/dialogue.txt"
status=0
for k in 0 1; do
  echo "command $((k + 1)): ${commands[$k]}"
  input=/dev/null
  [ "$k" -eq 0 ] && input="$root/home/user/dialogue.txt"
  if chroot "$root" bash -c "set -e; cd /home/user/project; ${commands[$k]}" \
      <"$input" >"$logs/command$((k + 1)).log" 2>&1; then
    echo "  passed (log: $logs/command$((k + 1)).log)"
  else
    echo "  FAILED (log: $logs/command$((k + 1)).log); its last lines:"
    tail -n 15 "$logs/command$((k + 1)).log" | sed 's/^/    /'
    status=1
  fi
done

# The first command must have shown the dialogue through to the final prompt.
if ! grep -q "Press Q to quit" "$logs/command1.log"; then
  echo "  the first command did not run the dialogue to its end"
  status=1
fi

# The Debian packages, built, checked with lintian, installed and used in
# the same root. pkg-config and file came with the second command; they are
# installed here if that one failed, and lintian with man-db for the checks.
cat >"$root/home/user/package.sh" <<'PACKAGE'
set -euo pipefail
cd /home/user
src=/home/user/project
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  pkg-config file lintian man-db >/dev/null
cmake -S "$src" -B deb-build -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DCMAKE_INSTALL_PREFIX=/usr -DLEXER_BUILD_TESTS=OFF
cmake --build deb-build -j"$(nproc)"
(cd deb-build && cpack -G DEB)
debs=(deb-build/lexer_*.deb deb-build/liblexer1_*.deb deb-build/liblexer-dev_*.deb)
ls -l "${debs[@]}"
lintian --fail-on error,warning "${debs[@]}"
echo "lintian: no error and no warning"
dpkg -i "${debs[@]}"
for package in lexer liblexer1 liblexer-dev; do
  dpkg -s "$package" | grep -E '^(Package|Version|Depends):'
done
[ "$(command -v lexer)" = /usr/bin/lexer ]
# The manual page, formatted without a warning.
man_warnings=$(man --warnings -l /usr/share/man/man1/lexer.1.gz 2>&1 >/dev/null)
[ -z "$man_warnings" ] || { echo "$man_warnings"; exit 1; }
man lexer | grep -q "Press Q to quit"
# The whole transcript of a short run, byte for byte.
lexer <"$src/tests/e2e/fixtures/short_run.in" >run.out
cat "$src/tests/e2e/sample_analysis.out" "$src/tests/e2e/fixtures/short_run.out" >run.expected
cmp run.expected run.out
# A consumer built against liblexer-dev with the flags pkg-config gives...
c++ -std=c++17 "$src/tests/e2e/consumer/main.cpp" $(pkg-config --cflags --libs lexer) -o consumer
./consumer >consumer.out
cmp "$src/tests/e2e/consumer/expected_output.txt" consumer.out
# ...and one that finds the CMake package.
cmake -S "$src/tests/e2e/consumer" -B consumer-build -DCMAKE_BUILD_TYPE=Release
cmake --build consumer-build
consumer-build/lexer_consumer >consumer-cmake.out
cmp "$src/tests/e2e/consumer/expected_output.txt" consumer-cmake.out
echo "the installed packages work"
PACKAGE
echo "the Debian packages: built, checked with lintian, installed with dpkg -i, run, and used through pkg-config and CMake"
if chroot "$root" bash /home/user/package.sh </dev/null >"$logs/package.log" 2>&1; then
  echo "  passed (log: $logs/package.log)"
else
  echo "  FAILED (log: $logs/package.log); its last lines:"
  tail -n 15 "$logs/package.log" | sed 's/^/    /'
  status=1
fi
exit "$status"
