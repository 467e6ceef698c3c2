#!/usr/bin/env bash
# Every size and speed figure of the stub in one run, each beside its goal:
#  - extraction of one package against the floor program and NSIS, peak
#    private memory and start-up (bench/extract/run.sh, under Wine);
#  - the stub's own code and data and the demo exe as shipped (signed)
#    (tools/size-report on the win-i686 build's QovoStub.exe);
#  - UTF-8 to UTF-16 into a caller's buffer and into a new one
#    (bench_utf16conv of the host-release build).
#   [ROUNDS=n] bench/run-all.sh [MiB]
# The raw outputs stay in $BUILD_DIR/bench-all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build}
out="$BUILD_DIR/bench-all"
mkdir -p "$out"
cd "$top"

echo "== building the host-release benchmarks and the win-i686 stub"
{ cmake --preset host-release && cmake --build --preset host-release --target bench_utf16conv \
  && cmake --preset win-i686 && cmake --build --preset win-i686 --target QovoStub; } >"$out/build.log" 2>&1 \
  || { cat "$out/build.log"; exit 1; }

stubs="$BUILD_DIR/win-i686/stubs"
tools/size-report "$stubs/QovoStub.exe" "$stubs/QovoStub.map" --top 15 | tee "$out/size.txt"
"$BUILD_DIR/host-release/bench/bench_utf16conv" --benchmark_min_time=0.5 --benchmark_format=csv \
  --benchmark_filter='BM_(Utf8ToUtf16|StrToUtf16Alloc)(Ascii/4096|Mixed/1048576)|BM_Ref' \
  >"$out/utf16conv.csv" 2>/dev/null
bench/extract/run.sh "${1:-256}" | tee "$out/extract.txt"

python3 - "$out" <<'EOF'
import csv, re, sys
out = sys.argv[1]
rows = []

def add(name, value, goal, met):
    rows.append((name, value, goal, "met" if met else "NOT met"))

size = open(f"{out}/size.txt").read()
cb_file = int(re.search(r": (\d+) bytes\n", size).group(1))
cb_own = int(re.search(r"stub code\+data[^:]*: (\d+) bytes", size).group(1))
add("stub code+data (signed exe)", f"{cb_own:,} B", "<= 92,160 B (90 KiB)", cb_own <= 92160)
add("demo exe, signed", f"{cb_file:,} B", "<= 131,072 B (128 KiB)", cb_file <= 131072)

speed = {}
with open(f"{out}/utf16conv.csv") as f:
    for line in f:
        if line.startswith('"BM_'):
            rec = next(csv.reader([line]))
            speed[rec[0]] = float(rec[5]) / 1e6
for bench, label, goal in [("BM_Utf8ToUtf16Ascii/4096", "UTF-8 to UTF-16, ASCII 4 KiB, caller's buffer", 4000),
                           ("BM_StrToUtf16AllocAscii/4096", "UTF-8 to UTF-16, ASCII 4 KiB, new buffer", 4000),
                           ("BM_Utf8ToUtf16Mixed/1048576", "UTF-8 to UTF-16, mixed 1 MiB, caller's buffer", 650),
                           ("BM_StrToUtf16AllocMixed/1048576", "UTF-8 to UTF-16, mixed 1 MiB, new buffer", 650)]:
    if bench in speed:
        add(label, f"{speed[bench]:,.0f} MB/s", f">= {goal:,} MB/s", speed[bench] >= goal)
for bench in sorted(b for b in speed if b.startswith("BM_Ref")):
    rows.append((bench[3:], f"{speed[bench]:,.0f} MB/s", "(reference loop)", ""))

ext = open(f"{out}/extract.txt").read()
m = re.search(r"QovoStub --extract.*?([\d.]+) s\s+peak private\s+([\d.]+) MB", ext)
if m:
    add("extraction, peak private memory", f"{float(m.group(2)):.1f} MB", "<= 8 MB", float(m.group(2)) <= 8)
for label, pattern, goal in [("extraction / floor program", r"QovoStub / floor:\s+([\d.]+)x", 0.6),
                             ("extraction / NSIS", r"QovoStub / NSIS:\s+([\d.]+)x", 0.35),
                             ("start-up / no-op exe", r"start-up.*: ([\d.]+)x", 1.3)]:
    m = re.search(pattern, ext)
    if m:
        add(label, f"{float(m.group(1)):.2f}x", f"<= {goal}x", float(m.group(1)) <= goal)

print("\nfigure                                           measured         goal")
for name, value, goal, verdict in rows:
    print(f"  {name:46} {value:>14}   {goal:24} {verdict}")
EOF
