#!/usr/bin/env bash
# The main job. For now: build both configurations and run the Windows build
# of the runtime tests under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build/win" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$build/win" -j "$(nproc)"
export WINEPREFIX="$build/win/wineprefix"
ctest --test-dir "$build/win" -j "$(nproc)" --output-on-failure
