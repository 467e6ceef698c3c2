#!/usr/bin/env bash
# Builds both configurations and runs every test: the host suites natively
# (under AddressSanitizer and UndefinedBehaviorSanitizer), a short run of
# every fuzz target over its seed corpus, the Windows suites and the
# end-to-end tests of QovoStub.exe under Wine with an X display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
jobs=$(nproc)
start=$(date +%s)

echo "== host build (sanitizers on)"
cmake -S "$top" -B "$build/host" -G Ninja -DPRYX_SANITIZE=ON >/dev/null
cmake --build "$build/host" -j "$jobs"

echo "== Windows build (i686-w64-mingw32)"
cmake -S "$top" -B "$build/win" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$build/win" -j "$jobs"

status=0
echo "== host tests"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure || status=1

echo "== fuzz smoke (20 s per target, 8 at once)"
BUILD_DIR="$build" FUZZ_PARALLEL=${FUZZ_PARALLEL:-8} "$top/tools/fuzz.sh" 20 || status=1

echo "== Windows tests under Wine"
# Wine's desktop process keeps the display it first saw for as long as the
# server lives, so the server starts fresh inside the one X display that
# every Windows test of this run uses.
export WINEPREFIX="$build/win/wineprefix"
wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1/tools/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1
  ctest --test-dir "$2" -j "$3" --output-on-failure
  rc=$?
  wineserver -k 2>/dev/null
  WINEPREFIX="$2/wineprefix32" wineserver -k 2>/dev/null
  exit $rc' _ "$top" "$build/win" "$jobs" || status=1

echo "== all tests finished in $(( $(date +%s) - start )) s, status $status"
exit $status
