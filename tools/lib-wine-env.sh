# Shared by the scripts that build and run the Windows tests: source it from
# bash, then call its functions.
#
#   . tools/lib-wine-env.sh
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  sed -n '/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"
  case ${1:-} in -h | --help) exit 0 ;; *) exit 2 ;; esac
fi

# wine_runs_32bit: true when Wine's 32-bit loader starts here. It is a
# 32-bit x86 program, which some virtual machines cannot run at all.
wine_runs_32bit()
{
  /usr/lib/wine/wine --version >/dev/null 2>&1
}

# win_preset: the Windows configuration whose programs Wine runs here:
# win-i686, or win-x86_64 (the same code for 64 bits) where the 32-bit
# loader cannot start.
win_preset()
{
  if wine_runs_32bit; then echo win-i686; else echo win-x86_64; fi
}

# win_build TOP PRESET: configures and builds the Windows configuration
# PRESET in $BUILD_DIR/PRESET (BUILD_DIR must be exported).
win_build()
{
  (cd "$1" && cmake --preset "$2" >/dev/null && cmake --build --preset "$2")
}

# wine_env_run TOP WINBUILD COMMAND...: runs COMMAND in one X display (Xvfb)
# with a fresh wineserver for WINBUILD/wineprefix, stops that server and
# those of the 32-bit and the display-less prefix afterwards, and returns
# COMMAND's status. Wine's desktop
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
    winbuild=$2
    shift 2
    "$@"
    rc=$?
    wineserver -k 2>/dev/null
    WINEPREFIX="$winbuild/wineprefix32" wineserver -k 2>/dev/null
    WINEPREFIX="$winbuild/wineprefix-nodisplay" wineserver -k 2>/dev/null
    exit $rc' _ "$top" "$winbuild" "$@"
}
