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
. "$top/tools/lib-wine-env.sh"

echo "== host build (sanitizers on)"
cmake -S "$top" -B "$build/host" -G Ninja -DPRYX_SANITIZE=ON >/dev/null
cmake --build "$build/host" -j "$jobs"

echo "== Windows build (i686-w64-mingw32)"
win_build "$top" "$build" "$jobs"

status=0
echo "== host tests"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure || status=1

echo "== fuzz smoke (20 s per target, 8 at once)"
BUILD_DIR="$build" FUZZ_PARALLEL=${FUZZ_PARALLEL:-8} "$top/tools/fuzz.sh" 20 || status=1

echo "== Windows tests under Wine"
wine_env_run "$top" "$build/win" ctest --test-dir "$build/win" -j "$jobs" --output-on-failure || status=1

echo "== all tests finished in $(( $(date +%s) - start )) s, status $status"
exit $status
