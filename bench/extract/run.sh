#!/usr/bin/env bash
# Extraction and start-up side by side, in one run and one Wine prefix:
#  - `QovoStub.exe --extract --silent --path` with one package of MiB (default
#    256) against the floor (a plain program that writes the same bytes and
#    reads them back) and an NSIS installer of the same payload (stored,
#    silent); times are medians of ROUNDS rotating runs (default 5), process
#    start included; peak private memory is the largest anonymous resident
#    set (RssAnon) seen while each program runs;
#  - `QovoStub.exe --silent --version` against a no-op program without a C
#    runtime, medians of 3 x ROUNDS rotating runs.
#   [BENCH_STUB=<stub.exe>] [ROUNDS=n] bench/extract/run.sh [MiB]
# NSIS comes from the Debian package nsis (apt-get install nsis); without
# makensis the NSIS column is left out.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
mib=${1:-256}
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-$top/build/bench-extract}
mkdir -p "$work"
pkg="$work/payload.cab"
if [ ! -f "$pkg" ] || [ "$(stat -c %s "$pkg")" -ne $((mib * 1048576)) ]; then
  head -c $((mib * 1048576)) /dev/urandom > "$pkg"
fi

# BENCH_STUB: a stub built elsewhere around the same package (to compare
# two trees); by default this tree's stub is built.
if [ -z "${BENCH_STUB:-}" ]; then
  cmake -S "$top" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" \
        "-DQOVO_PACKAGES=any=$pkg" >/dev/null
  cmake --build "$work/build" --target QovoStub >/dev/null
fi
i686-w64-mingw32-g++-posix -O2 -static -municode -Wl,--large-address-aware -o "$work/writeread.exe" "$top/bench/extract/writeread.cpp"
# The no-op program: nothing but its own entry point and ExitProcess.
printf '%s\n' '__declspec(dllimport) void __stdcall ExitProcess(unsigned uExitCode);' \
              'void NoOpEntry(void) { ExitProcess(0); }' > "$work/noop.c"
i686-w64-mingw32-gcc -Os -nostdlib -nostartfiles -Wl,-e,_NoOpEntry -Wl,--subsystem,windows \
                     -o "$work/noop.exe" "$work/noop.c" -lkernel32

nsis=""
if command -v makensis >/dev/null; then
  cat > "$work/payload.nsi" <<EOF
Unicode true
Name "Payload"
OutFile "$work/nsis-payload.exe"
SetCompress off
SilentInstall silent
RequestExecutionLevel user
InstallDir "\$TEMP\\nsis-payload"
Section
  SetOutPath "\$INSTDIR"
  File "$pkg"
SectionEnd
EOF
  if [ ! -f "$work/nsis-payload.exe" ] || [ "$work/nsis-payload.exe" -ot "$pkg" ]; then
    makensis -V1 "$work/payload.nsi" >/dev/null
  fi
  nsis="$work/nsis-payload.exe"
else
  echo "makensis not found: the NSIS column is left out (apt-get install nsis)"
fi

export WINEPREFIX="$work/build/wineprefix"
# Wine's services keep the prefix's server alive; it goes when the run does.
trap 'wineserver -k 2>/dev/null || true' EXIT
run() { "$top/tools/wine-run.sh" "$@" >/dev/null 2>&1; }
winpath() { echo "Z:${1//\//\\}"; }
stub=${BENCH_STUB:-$work/build/stubs/QovoStub.exe}
echo "stub: $(stat -c %s "$stub") bytes for a $(stat -c %s "$pkg")-byte package"
run cmd /c exit 0 || true   # a warm server for every program

cmd_stub=("$stub" --extract --silent --path "$(winpath "$work/out-stub")")
cmd_floor=("$work/writeread.exe" "$(winpath "$pkg")" "$(winpath "$work/out-floor/payload.cab")")
cmd_nsis=("$nsis" /S "/D=$(winpath "$work/out-nsis")")
extract_stub() { run "${cmd_stub[@]}"; }
extract_floor() { run "${cmd_floor[@]}"; }
extract_nsis() { run "${cmd_nsis[@]}"; }
clean() { rm -rf "$work/out-stub" "$work/out-floor" "$work/out-nsis"; mkdir -p "$work/out-floor"; }

# Seconds of one call, process start included. Each starts with nothing
# left to write back from the run before, which would otherwise compete
# with whichever program comes next.
timed() {
  local t0 t1
  sync
  t0=$(date +%s.%N)
  "$@" || echo "bench: $* failed" >&2
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}

# Largest RssAnon (kB) of the process while it runs; the Wine process keeps
# the shell's process id (wine-run.sh and wine exec it).
peak_anon() {
  local peak=0 key val rest
  "$top/tools/wine-run.sh" "$@" >/dev/null 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    while read -r key val rest; do
      if [ "$key" = "RssAnon:" ] && [ "$val" -gt "$peak" ]; then peak=$val; fi
    done < "/proc/$pid/status" 2>/dev/null || true
    sleep 0.002
  done
  wait "$pid" || true
  echo "$peak"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

progs=(stub floor)
[ -n "$nsis" ] && progs+=(nsis)
declare -A times
for ((i = 0; i < rounds; i++)); do
  clean
  for ((j = 0; j < ${#progs[@]}; j++)); do
    p=${progs[$(((i + j) % ${#progs[@]}))]}
    times[$p]+="$(timed "extract_$p") "
  done
  cmp -s "$pkg" "$work/out-stub/payload.cab" || { echo "QovoStub extracted something else"; exit 1; }
  if [ -n "$nsis" ]; then
    cmp -s "$pkg" "$work/out-nsis/payload.cab" || { echo "NSIS extracted something else"; exit 1; }
  fi
done

declare -A med peak
for p in "${progs[@]}"; do
  med[$p]=$(echo "${times[$p]}" | tr ' ' '\n' | grep . | median)
  clean
  declare -n cmd="cmd_$p"
  peak[$p]=$(peak_anon "${cmd[@]}")
  unset -n cmd
done
clean
floor_own=$("$top/tools/wine-run.sh" "${cmd_floor[@]}" 2>/dev/null | tr -d '\r' | awk '{ print $(NF - 1) }')
clean

echo "extraction of one $mib MiB package, median of $rounds rotating runs (process start included):"
printf '  %-34s %7.3f s   peak private %7.1f MB\n' "QovoStub --extract --silent --path" "${med[stub]}" "$(echo "${peak[stub]} / 1024" | bc -l)"
printf '  %-34s %7.3f s   peak private %7.1f MB   (its own write+read-back+compare: %s s)\n' "floor (writeread.exe)" "${med[floor]}" "$(echo "${peak[floor]} / 1024" | bc -l)" "$floor_own"
if [ -n "$nsis" ]; then
  printf '  %-34s %7.3f s   peak private %7.1f MB\n' "NSIS $(makensis -VERSION) stored, /S" "${med[nsis]}" "$(echo "${peak[nsis]} / 1024" | bc -l)"
fi
printf '  QovoStub / floor: %.2fx (goal <= 0.6)\n' "$(echo "${med[stub]} / ${med[floor]}" | bc -l)"
if [ -n "$nsis" ]; then
  printf '  QovoStub / NSIS:  %.2fx (goal <= 0.35)\n' "$(echo "${med[stub]} / ${med[nsis]}" | bc -l)"
fi

# Start-up: the version text needs the image loaded and the runtime up,
# nothing more.
start_stub=""
start_noop=""
for ((i = 0; i < 3 * rounds; i++)); do
  if ((i % 2)); then
    start_noop+="$(timed run "$work/noop.exe") "
    start_stub+="$(timed run "$stub" --silent --version) "
  else
    start_stub+="$(timed run "$stub" --silent --version) "
    start_noop+="$(timed run "$work/noop.exe") "
  fi
done
s=$(echo "$start_stub" | tr ' ' '\n' | grep . | median)
n=$(echo "$start_noop" | tr ' ' '\n' | grep . | median)
printf 'start-up, median of %d rotating runs: --silent --version %.3f s, no-op no-CRT exe %.3f s: %.2fx (goal <= 1.3)\n' \
       $((3 * rounds)) "$s" "$n" "$(echo "$s / $n" | bc -l)"
