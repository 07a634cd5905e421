#!/usr/bin/env bash
# Builds GDB with its Z80 target from Debian's own source package, for the debugging
# server's test against a client this project did not write. Debian's packaged GDB has
# no Z80 target. The result is kept in the build folder: only a clean build pays for it.
#
#   tools/gdb_z80.sh BUILD_DIR [JOBS]
#
# Leaves BUILD_DIR/gdb-z80/gdb; says why and exits 1 when it cannot.
set -euo pipefail
build=$(realpath -m "${1:?build directory}")
jobs=${2:-4}
out=$build/gdb-z80
gdb=$out/gdb
if [ -x "$gdb" ]; then
  echo "GDB with the Z80 target: $gdb"
  exit 0
fi
root=0
[ "$(id -u)" = 0 ] && root=1

# What GDB's build needs beside the C++ toolchain.
need=(dpkg-dev libgmp-dev libexpat1-dev)
missing=()
for p in "${need[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ $root = 0 ]; then
    echo "Building GDB needs these Debian packages: ${missing[*]}"; exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The source through apt, which checks it against the archive's signed index. Without
# a source line for the archive the configured one is given one, as root only.
work=$out/src
rm -rf "$work" && mkdir -p "$work"
# apt fetches as its own user where it may write.
[ $root = 1 ] && chown _apt "$work" 2>/dev/null || true
if ! (cd "$work" && apt-get source --download-only gdb >/dev/null 2>&1); then
  if [ $root = 0 ]; then
    echo "apt has no source package of gdb (no deb-src line), and only root may add one"; exit 1
  fi
  list=/etc/apt/sources.list.d/debian.sources
  [ -f "$list" ] || { echo "no $list to take the archive's address from"; exit 1; }
  sed -n '/^Types: deb$/,/^$/p' "$list" | sed 's/^Types: deb$/Types: deb-src/' \
    > /etc/apt/sources.list.d/zilvart-deb-src.sources
  apt-get update >/dev/null
  (cd "$work" && apt-get source --download-only gdb >/dev/null)
fi
dsc=$(ls "$work"/gdb_*.dsc | head -1)
(cd "$work" && dpkg-source -x "$(basename "$dsc")" gdb >/dev/null)
src=$work/gdb

# The Z80 target's frame unwinder asks every register for its stack address, also the
# ones not saved on the stack, which trips an assertion at the first step: it is asked
# only of the saved ones, as later GDB releases do.
tdep=$src/gdb/z80-tdep.c
sed -i 's/^\(    if (info->saved_regs\[i\]\)\.addr () > 0)$/\1.is_addr () \&\& info->saved_regs[i].addr () > 0)/' "$tdep"
grep -q 'is_addr () && info->saved_regs\[i\].addr () > 0' "$tdep" ||
  { echo "GDB's Z80 unwinder is not as expected: left as it is"; }

mkdir -p "$out/obj"
cd "$out/obj"
"$src/configure" --target=z80-unknown-elf --disable-nls --disable-sim --disable-werror \
  --disable-tui --without-python --without-guile --with-expat --without-debuginfod \
  --without-lzma --without-zstd --disable-source-highlight --disable-gprofng \
  --without-babeltrace --without-intel-pt --without-xxhash > "$out/configure.log" 2>&1 ||
  { echo "GDB's configure failed: $out/configure.log"; exit 1; }
make -j"$jobs" MAKEINFO=true all-gdb > "$out/make.log" 2>&1 ||
  { echo "GDB's build failed: $out/make.log"; exit 1; }
cp gdb/gdb "$gdb"
strip "$gdb" 2>/dev/null || true
rm -rf "$work" "$out/obj"
echo "GDB with the Z80 target: $gdb"
