# Shared by the scripts that build and run the Windows tests (source it).

# win_build TOP BUILD JOBS: configures and builds the i686 Windows
# configuration in BUILD/win.
win_build()
{
  cmake -S "$1" -B "$2/win" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$1/cmake/toolchain-i686-mingw.cmake" >/dev/null
  cmake --build "$2/win" -j "$3"
}

# wine_env_run TOP WINBUILD COMMAND...: runs COMMAND in one X display (Xvfb)
# with a fresh wineserver for WINBUILD/wineprefix, stops that server and the
# 32-bit prefix's afterwards, and returns COMMAND's status. Wine's desktop
# process keeps the display it first saw for as long as the server lives, so
# the server starts inside the display that every Windows test of the run
# uses.
wine_env_run()
{
  local top winbuild
  top=$(cd "$1" && pwd) && winbuild=$(cd "$2" && pwd) || return
  shift 2
  export WINEPREFIX="$winbuild/wineprefix"
  wineserver -k 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1/tools/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1
    winbuild=$2
    shift 2
    "$@"
    rc=$?
    wineserver -k 2>/dev/null
    WINEPREFIX="$winbuild/wineprefix32" wineserver -k 2>/dev/null
    exit $rc' _ "$top" "$winbuild" "$@"
}
