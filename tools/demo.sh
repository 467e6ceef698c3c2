#!/usr/bin/env bash
# The main job: build QovoStub.exe around the demo product, install the demo
# silently under Wine, and show that Windows now has it. The last line names
# the stub it built. On a machine that cannot run 32-bit x86 programs (nor
# Wine's 32-bit loader), the stub is the 64-bit build of the same code, run
# under 64-bit Wine, and the script says so.
#
#   tools/demo.sh     (BUILD_DIR: the build trees, default build/ here)
case ${1:-} in -h | --help) sed -n '/^#!/d;/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
here=$PWD
export BUILD_DIR=${BUILD_DIR:-$top/build}
. "$top/tools/lib-wine-env.sh"
preset=$(win_preset)
if [ "$preset" != win-i686 ]; then
  echo "== this machine cannot run 32-bit x86 programs: the demo runs the 64-bit build of QovoStub.exe"
fi
build=$BUILD_DIR/$preset
cd "$top"
mkdir -p "$build"
log="$build/demo-build.log"
echo "== building QovoStub.exe around the demo product (log: $log)"
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" --target QovoStub -j "$(nproc)"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "demo: the build failed; the whole log is $log" >&2
  exit 1
fi

export WINEPREFIX="$build/wineprefix"
run() { "$top/tools/wine-run.sh" "$@"; }
stub="$build/stubs/QovoStub.exe"
code='{6C1F0D3A-5E2B-4A7C-9D18-3B0E7F4A2C01}'
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"

echo "== $(run "$stub" --silent --version | tr -d '\r')"
# The product is a 64-bit one: its entry is in the 64-bit registry view.
query() { run reg query "$key" /reg:64 "$@" 2>/dev/null | tr -d '\r'; }
if query | grep -q DisplayName; then
  echo "== removing an earlier demo install first"
  run msiexec /x "$code" /qn || true
fi
echo "== QovoStub.exe --silent"
start=$(date +%s.%N)
set +e
run "$stub" --silent
rc=$?
set -e
printf '== exit code %d after %.1f s\n' "$rc" "$(echo "$(date +%s.%N) - $start" | bc)"
echo "== what the Windows Installer knows about the demo product"
query | grep -E 'DisplayName|DisplayVersion|Publisher|InstallLocation' || echo "   (not installed)"
echo "== installed files"
ls -l "$WINEPREFIX/drive_c/Program Files/Qovolane Demo/" 2>/dev/null | sed 1d || echo "   (none)"
echo "== the stub it built: $(realpath --relative-base="$here" "$stub")"
exit $rc
