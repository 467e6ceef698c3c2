#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix: headless set-up,
# no Mono/Gecko prompts, a persistent wineserver so that each run starts fast.
# The prefix is WINEPREFIX if set, else <build>/wineprefix next to the program's
# build tree (found by walking up to CMakeCache.txt), else ~/.cache/qovo-wine.
#
#   tools/wine-run.sh PROGRAM [ARGUMENT...]
case ${1:-} in -h | --help) sed -n '/^#!/d;/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -u
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "${1:-.}")" 2>/dev/null && pwd || pwd)
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  if [ -f "$dir/CMakeCache.txt" ]; then WINEPREFIX="$dir/wineprefix"; else WINEPREFIX="$HOME/.cache/qovo-wine"; fi
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH="${WINEARCH:-win64}"
# Wine's usual loader starts both 32-bit and 64-bit programs, but is itself
# a 32-bit x86 program; on a machine that cannot run those, the 64-bit
# loader runs the 64-bit build's programs.
wine=wine
if [ -x /usr/lib/wine/wine64 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  wine=/usr/lib/wine/wine64
  export WINELOADER=$wine
fi
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-run: creating Wine prefix $WINEPREFIX" >&2
    "$wine" wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
) 9>"$WINEPREFIX.lock"
# Keep a server alive between test processes; it ends by itself when idle.
# When none runs yet, start it and Wine's own services with their output
# going nowhere: they outlive this run and would hold the caller's pipes.
socket="/tmp/.wine-$(id -u)/server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")/socket"
if [ ! -S "$socket" ]; then
  wineserver -p 30 </dev/null >/dev/null 2>&1 || true
  "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
fi
exec "$wine" "$@"
