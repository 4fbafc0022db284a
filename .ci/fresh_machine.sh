#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every shell block of the README (each ```sh block) as a new user
# would, exactly as written, in a fresh Debian 12 root that holds only
# build-essential, cmake and git (and not the file program), on a clone of
# this checkout, on two cores (FRESH_CPUS, default the first two this
# process may use):
#   - the first block, the program alone, gets a short dialogue on
#     standard input and must show it to its final prompt;
#   - every other block but the package one, in the README's order, in the
#     same root (the test command, the playground, the install and the
#     pkg-config consumer);
#   - the package block in a second fresh root of its own, so that it
#     starts without the file program and must install what it needs; then
#     the three packages it made are checked with lintian -I --pedantic (no
#     tag at all), their manual page formatted, and, installed, the program
#     run and the library used through pkg-config and CMake.
# Each block's time is printed, for the README.
#
# Needs root (debootstrap, chroot, mount) and debootstrap. The base root is
# made once, from the mirror this machine's apt uses, and kept as a tar file
# (FRESH_BASE, default /tmp/lexer-fresh-debian12.tar) for later runs.
set -euo pipefail
checkout="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${FRESH_BASE:-/tmp/lexer-fresh-debian12.tar}"
root="$(mktemp -d /tmp/lexer-fresh-root.XXXXXX)"
deb_root="$(mktemp -d /tmp/lexer-fresh-deb-root.XXXXXX)"
logs="${FRESH_LOGS:-$root.logs}"
mkdir -p "$logs"
# The first two cores of those this process may use ("0-3,8" and the like).
first_two_cpus() {
  local list part i out=()
  list=$(taskset -pc $$ | sed 's/.*: //')
  IFS=, read -ra parts <<<"$list"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
      for ((i = ${part%-*}; i <= ${part#*-}; i++)); do out+=("$i"); done
    else
      out+=("$part")
    fi
  done
  local IFS=,
  echo "${out[*]:0:2}"
}
cpus="${FRESH_CPUS:-$(first_two_cpus)}"

cleanup() {
  local r
  for r in "$root" "$deb_root"; do
    umount "$r/proc" "$r/dev" 2>/dev/null || true
    rm -rf "$r"
  done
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

# A root from the base, with /proc and /dev, a clone of this checkout, and
# without the file program, whatever the base holds.
prepare_root() {
  local r="$1"
  [ -e "$r/etc/os-release" ] || tar -C "$r" -xf "$base"
  mount -t proc proc "$r/proc"
  mount --bind /dev "$r/dev"
  git clone -q "$checkout" "$r/home/user/project"
  # The root trusts the certificate authorities this machine trusts, so
  # that HTTPS (npm's registry) works from it wherever it works from here,
  # behind a proxy of the site's too; a later update of the store keeps
  # the local ones.
  if [ -d /usr/local/share/ca-certificates ]; then
    cp -r /usr/local/share/ca-certificates/. "$r/usr/local/share/ca-certificates/"
  fi
  if [ -s /etc/ssl/certs/ca-certificates.crt ]; then
    cp /etc/ssl/certs/ca-certificates.crt "$r/etc/ssl/certs/ca-certificates.crt"
  fi
  if chroot "$r" dpkg-query -W -f='${Status}' file 2>/dev/null | grep -q "install ok installed"; then
    chroot "$r" env DEBIAN_FRONTEND=noninteractive apt-get purge -y file >/dev/null
  fi
  if chroot "$r" bash -c 'command -v file' >/dev/null; then
    echo "the fresh root has the file program"; exit 1
  fi
}
prepare_root "$root"
prepare_root "$deb_root"

# The README's shell blocks, one file each, in its order.
awk -v dir="$root/home/user" '
  /^```sh$/ && !inside { inside = 1; n++; file = sprintf("%s/block%02d.sh", dir, n); printf "" > file; next }
  /^```$/ && inside { inside = 0; close(file); next }
  inside { print > file }' "$checkout/README.md"
mapfile -t blocks < <(ls "$root/home/user"/block*.sh)
[ "${#blocks[@]}" -ge 2 ] || { echo "the README has fewer than two shell blocks"; exit 1; }
package_block=$(grep -l 'cpack -G DEB' "${blocks[@]}" | head -n 1 || true)
[ -n "$package_block" ] || { echo "the README has no block that makes the Debian packages"; exit 1; }
cp "$package_block" "$deb_root/home/user/package-block.sh"

printf 'x = "a b" ; // c\n.\nq\n' >"$root/home/user/dialogue.txt"
status=0
# run_block ROOT FILE INPUT LOG: the block as written, from the clone's top
# folder, stopping at its first failing line, on the chosen cores.
run_block() {
  local r="$1" file="$2" input="$3" log="$4" start end
  echo "block $(basename "$file"):"
  sed 's/^/    /' "$file"
  start=$(date +%s.%N)
  if chroot "$r" taskset -c "$cpus" bash -e -c "cd /home/user/project; source '${file#"$r"}'" \
      <"$input" >"$log" 2>&1; then
    end=$(date +%s.%N)
    printf '  passed in %s s on cores %s (log: %s)\n' "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')" "$cpus" "$log"
  else
    echo "  FAILED (log: $log); its last lines:"
    tail -n 15 "$log" | sed 's/^/    /'
    status=1
  fi
}

k=0
for file in "${blocks[@]}"; do
  k=$((k + 1))
  [ "$file" = "$package_block" ] && continue
  input=/dev/null
  [ "$k" -eq 1 ] && input="$root/home/user/dialogue.txt"
  run_block "$root" "$file" "$input" "$logs/block$k.log"
  # The first block must have shown the dialogue through to the final prompt.
  if [ "$k" -eq 1 ] && ! grep -q "Press Q to quit" "$logs/block$k.log"; then
    echo "  the first block did not run the dialogue to its end"
    status=1
  fi
done

echo "the package block, in a fresh root without the file program:"
run_block "$deb_root" "$deb_root/home/user/package-block.sh" /dev/null "$logs/package-block.log"
cat >"$deb_root/home/user/package.sh" <<'PACKAGE'
set -euo pipefail
cd /home/user
src=/home/user/project
# The checker's own tools, after the block has run.
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  pkg-config lintian man-db >/dev/null
# The three packages the block made and installed, and no other.
ls "$src"/build-deb/*.deb
debs=("$src"/build-deb/lexer_*.deb "$src"/build-deb/liblexer1_*.deb "$src"/build-deb/liblexer-dev_*.deb)
[ "$(ls "$src"/build-deb/*.deb | wc -l)" -eq 3 ] || { echo "the block made other packages too"; exit 1; }
lintian -I --pedantic --fail-on error,warning,info,pedantic "${debs[@]}" | tee lintian.out
[ ! -s lintian.out ] || { echo "lintian has tags"; exit 1; }
echo "lintian -I --pedantic: no tag"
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
# A consumer built against liblexer-dev with the flags pkg-config gives,
# plain paths...
pkg-config --cflags --libs lexer
if pkg-config --cflags --libs lexer | grep -q '/\.\./'; then
  echo "pkg-config gives paths with /../ in them"; exit 1
fi
c++ -std=c++17 "$src/tests/e2e/consumer/main.cpp" $(pkg-config --cflags --libs lexer) -o consumer
./consumer >consumer.out
cmp "$src/tests/e2e/consumer/expected_output.txt" consumer.out
# ...and one that finds the CMake package.
cmake -S "$src/tests/e2e/consumer" -B /home/user/consumer-build -DCMAKE_BUILD_TYPE=Release
cmake --build /home/user/consumer-build
/home/user/consumer-build/bin/lexer_consumer >consumer-cmake.out
cmp "$src/tests/e2e/consumer/expected_output.txt" consumer-cmake.out
echo "the installed packages work"
PACKAGE
echo "the Debian packages: checked with lintian, installed, run, and used through pkg-config and CMake"
if chroot "$deb_root" bash /home/user/package.sh </dev/null >"$logs/package.log" 2>&1; then
  echo "  passed (log: $logs/package.log)"
else
  echo "  FAILED (log: $logs/package.log); its last lines:"
  tail -n 15 "$logs/package.log" | sed 's/^/    /'
  status=1
fi
exit "$status"
