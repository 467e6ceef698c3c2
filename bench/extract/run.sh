#!/usr/bin/env bash
# Extraction speed: `QovoStub.exe --extract --silent --path` with one
# 256 MiB package against the floor, a plain program that writes the same
# bytes and reads them back, in the same run and the same Wine prefix.
#   bench/extract/run.sh [MiB]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
mib=${1:-256}
work=${BENCH_DIR:-$top/build/bench-extract}
mkdir -p "$work"
pkg="$work/payload.cab"
if [ ! -f "$pkg" ] || [ "$(stat -c %s "$pkg")" -ne $((mib * 1048576)) ]; then
  head -c $((mib * 1048576)) /dev/urandom > "$pkg"
fi

cmake -S "$top" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" \
      "-DQOVO_PACKAGES=any=$pkg" >/dev/null
cmake --build "$work/build" --target QovoStub >/dev/null
i686-w64-mingw32-g++-posix -O2 -static -municode -o "$work/writeread.exe" "$top/bench/extract/writeread.cpp"

export WINEPREFIX="$work/build/wineprefix"
run() { "$top/tools/wine-run.sh" "$@"; }
winpath() { echo "Z:${1//\//\\}"; }
stub="$work/build/stubs/QovoStub.exe"
echo "stub size: $(stat -c %s "$stub") bytes for a $(stat -c %s "$pkg")-byte package"
run cmd /c exit 0 >/dev/null 2>&1   # a warm server and page cache for both

for i in 1 2 3; do
  rm -rf "$work/out-stub" "$work/out-floor"
  mkdir -p "$work/out-floor"
  t0=$(date +%s.%N)
  run "$stub" --extract --silent --path "$(winpath "$work/out-stub")" >/dev/null
  t1=$(date +%s.%N)
  run "$work/writeread.exe" "$(winpath "$pkg")" "$(winpath "$work/out-floor/payload.cab")" >/dev/null
  t2=$(date +%s.%N)
  cmp -s "$pkg" "$work/out-stub/payload.cab" || { echo "extracted file differs"; exit 1; }
  printf 'run %d: QovoStub --extract %.3f s, write+read-back floor %.3f s (both with process start)\n' \
         "$i" "$(echo "$t1 - $t0" | bc)" "$(echo "$t2 - $t1" | bc)"
done
