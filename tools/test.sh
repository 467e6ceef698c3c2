#!/usr/bin/env bash
# Builds both configurations and runs every test, through the CMake workflow
# presets (CMakePresets.json): host-asan, the host suites natively under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every
# fuzz target over its seed corpus; win-i686, the Windows suites and the
# end-to-end tests of QovoStub.exe under Wine with an X display. The builds
# go to $BUILD_DIR/<preset> (default: build/ here).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
start=$(date +%s)
cd "$top"
. "$top/tools/lib-wine-env.sh"

status=0
# The host workflow and the fuzz smoke run beside the Windows workflow (the
# Windows tests spend most of their time waiting on Wine); their output
# follows at the end.
mkdir -p "$BUILD_DIR"
host_log="$BUILD_DIR/host-asan.log"
echo "== host (sanitizers on) and fuzz smoke (20 s per target), in the background: $host_log"
{ cmake --workflow --preset host-asan && FUZZ_PARALLEL=${FUZZ_PARALLEL:-8} "$top/tools/fuzz.sh" 20; } >"$host_log" 2>&1 &
host_pid=$!

echo "== Windows (i686-w64-mingw32), tests under Wine"
win="$BUILD_DIR/win-i686"
mkdir -p "$win"
wine_env_run "$top" "$win" cmake --workflow --preset win-i686 || status=1

host_status=0
wait "$host_pid" || host_status=1
echo "== host (sanitizers on) and fuzz smoke, status $host_status"
cat "$host_log"
[ "$host_status" = 0 ] || status=1

echo "== all tests finished in $(( $(date +%s) - start )) s, status $status"
exit $status
