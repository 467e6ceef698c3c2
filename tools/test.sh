#!/usr/bin/env bash
# Builds both configurations and runs every test, through the CMake workflow
# presets (CMakePresets.json): host-asan, the host suites natively under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every
# fuzz target over its seed corpus; win-i686, the Windows suites and the
# end-to-end tests of QovoStub.exe under Wine with an X display. Wine runs
# 32-bit programs through a loader that is itself a 32-bit x86 program; on a
# machine that cannot run those (some virtual machines), the Windows suites
# and the end-to-end tests run from win-x86_64, the 64-bit build of the same
# code, under 64-bit Wine, and of win-i686 only what needs no Wine runs: the
# SDK and the checks of the 32-bit images. The builds go to
# $BUILD_DIR/<preset> (default: build/ here). The last lines are one summary:
# per suite (host, Windows, end-to-end, SDK, 32-bit images, fuzz smoke) how
# many test programs or fuzz targets passed and failed.
#
#   tools/test.sh
case ${1:-} in -h | --help) sed -n '/^#!/d;/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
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
i686_log="$BUILD_DIR/win-i686-nowine.log"
rm -f "$BUILD_DIR"/{host-asan,win-i686,win-x86_64}/ctest-junit.xml   # the summary reads this run's only
echo "== host (sanitizers on) and fuzz smoke (20 s per target), in the background: $host_log"
{ cmake --workflow --preset host-asan && FUZZ_PARALLEL=${FUZZ_PARALLEL:-8} "$top/tools/fuzz.sh" 20; } >"$host_log" 2>&1 &
host_pid=$!

preset=$(win_preset)
if [ "$preset" = win-i686 ]; then
  echo "== Windows (i686-w64-mingw32), tests under Wine"
else
  echo "== this machine cannot run 32-bit x86 programs, nor Wine's 32-bit loader:"
  echo "== the 32-bit build (win-i686) runs only what needs no Wine, in the background: $i686_log"
  # Every test of it that runs no Windows program: the SDK (but for the two
  # that start a stub) and the checks of the images. It yields the processors
  # to the Windows suites, whose end-to-end chain takes longest.
  { nice -n 10 cmake --preset win-i686 && nice -n 10 cmake --build --preset win-i686 --target qovo-checks-without-wine \
      && nice -n 10 ctest --preset win-i686 -R '^(sdk|e2e[.](sign|image)|nocrt[.]image)[.]' -LE wine; } \
    >"$i686_log" 2>&1 &
  i686_pid=$!
  echo "== Windows (x86_64-w64-mingw32, the same code built for 64 bits), tests under 64-bit Wine"
fi
win="$BUILD_DIR/$preset"
mkdir -p "$win"
wine_env_run "$top" "$win" cmake --workflow --preset "$preset" || status=1

if [ "$preset" = win-x86_64 ]; then
  i686_status=0
  wait "$i686_pid" || i686_status=1
  echo "== 32-bit build without Wine, status $i686_status"
  cat "$i686_log"
  [ "$i686_status" = 0 ] || status=1
fi
host_status=0
wait "$host_pid" || host_status=1
echo "== host (sanitizers on) and fuzz smoke, status $host_status"
cat "$host_log"
[ "$host_status" = 0 ] || status=1

# One line per suite from ctest's JUnit reports (CMakePresets.json) and the
# fuzz table in the host log; a suite whose report is missing did not run.
summary()
{
  python3 - "$BUILD_DIR" "$host_log" "$preset" <<'PY'
import os, re, sys
import xml.etree.ElementTree as ET

build, host_log, win = sys.argv[1], sys.argv[2], sys.argv[3]
windows = lambda n: n.split(".")[0] in ("win", "winunit", "wininst", "nocrt", "wine")
suites = [("host", "host-asan", lambda n: not n.startswith("sdk.")),
          ("Windows", win, windows),
          ("end-to-end", win, lambda n: n.startswith("e2e.")),
          ("SDK", None, lambda n: n.startswith("sdk."))]
if win != "win-i686":
    suites.append(("32-bit images", "win-i686", lambda n: not n.startswith("sdk.")))
reports = {}
for preset in ("host-asan", "win-i686", "win-x86_64"):
    path = os.path.join(build, preset, "ctest-junit.xml")
    if os.path.exists(path):
        reports[preset] = [(c.get("name"), c.get("status")) for c in ET.parse(path).getroot().iter("testcase")]
for label, preset, member in suites:
    presets = [preset] if preset else ["host-asan", "win-i686"]
    if not all(p in reports for p in presets):
        print(f"  {label:<13} not run (no test report: its configuration or build failed)")
        continue
    cases = [st for p in presets for name, st in reports[p] if member(name)]
    passed = sum(st == "run" for st in cases)
    skipped = sum(st in ("disabled", "notrun") for st in cases)
    line = f"  {label:<13} {passed} passed, {len(cases) - passed - skipped} failed"
    print(line + (f", {skipped} skipped" if skipped else "") + " (test programs)")
if win != "win-i686":
    print("  (Windows and end-to-end: the 64-bit build of the same code, under 64-bit Wine)")
with open(host_log, errors="replace") as f:
    rows = re.findall(r"^\S+ +\S+ +\S+  (ok|FINDING.*)$", f.read(), re.M)
if rows:
    ok = sum(r == "ok" for r in rows)
    print(f"  {'fuzz smoke':<13} {ok} passed, {len(rows) - ok} failed (targets)")
else:
    print(f"  {'fuzz smoke':<13} not run (the host suites failed first, or its build did)")
PY
}
echo "== all tests finished in $(( $(date +%s) - start )) s, status $status; per suite:"
summary
exit $status
