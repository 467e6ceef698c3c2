#!/usr/bin/env bash
# Builds both configurations and runs every test, through the CMake workflow
# presets (CMakePresets.json): host-asan, the host suites natively under
# AddressSanitizer and UndefinedBehaviorSanitizer; win-i686, the Windows
# suites and the end-to-end tests of QovoStub.exe under Wine with an X
# display. The builds go to $BUILD_DIR/<preset> (default: build/ here).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
start=$(date +%s)
cd "$top"

status=0
# The host workflow runs beside the Windows one (the Windows tests spend
# most of their time waiting on Wine); its output follows at the end.
mkdir -p "$BUILD_DIR"
host_log="$BUILD_DIR/host-asan.log"
echo "== host (sanitizers on), in the background: $host_log"
cmake --workflow --preset host-asan >"$host_log" 2>&1 &
host_pid=$!

echo "== Windows (i686-w64-mingw32), tests under Wine"
# Wine's desktop process keeps the display it first saw for as long as the
# server lives, so the server starts fresh inside the one X display that
# every Windows test of this run uses.
win="$BUILD_DIR/win-i686"
export WINEPREFIX="$win/wineprefix"
wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  cmake --workflow --preset win-i686
  rc=$?
  wineserver -k 2>/dev/null
  WINEPREFIX="$1/wineprefix32" wineserver -k 2>/dev/null
  exit $rc' _ "$win" || status=1

host_status=0
wait "$host_pid" || host_status=1
echo "== host (sanitizers on), status $host_status"
cat "$host_log"
[ "$host_status" = 0 ] || status=1

echo "== all tests finished in $(( $(date +%s) - start )) s, status $status"
exit $status
