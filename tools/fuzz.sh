#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan + UBSan) in their own
# build directory and runs each for the given number of seconds, several at
# once, starting from the seed corpus in fuzz/corpus/<target>/. Prints the
# executions and the rate per target; exits 1 when any target found
# something (its input is kept under <build>/fuzz/artifacts/<target>/).
#
#   tools/fuzz.sh [seconds] [target...]     (default 60 s, every target)
#   tools/fuzz.sh --seeded [seconds] [target...]
#       (default 20 s) builds each target with the fault planted for it in
#       fuzz/seeded-faults.cmake (in <build>/fuzz-seeded) and checks the
#       opposite: every target must find its fault in that time. Prints the
#       seconds each took; exits 1 when one found nothing.
#   FUZZ_PARALLEL=n   targets run at once (default 8)
case ${1:-} in -h | --help) sed -n '/^#!/d;/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seeded=0
if [ "${1:-}" = --seeded ]; then
  seeded=1
  shift
fi
build=${BUILD_DIR:-$top/build}/fuzz
[ $seeded = 1 ] && build=$build-seeded
seconds=${1:-$([ $seeded = 1 ] && echo 20 || echo 60)}
shift || true
parallel=${FUZZ_PARALLEL:-8}

cmake -S "$top" -B "$build" -G Ninja -DPRYX_FUZZ=ON -DPRYX_FUZZ_SEEDED=$([ $seeded = 1 ] && echo ON || echo OFF) \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j "$parallel"

if [ $# -gt 0 ]; then
  targets=("$@")
elif [ $seeded = 1 ]; then
  mapfile -t targets < <(sed -n 's/^pryx_fuzz_seed(\([a-z0-9]*\) .*/\1/p' "$top/fuzz/seeded-faults.cmake")
else
  targets=()
  for d in "$top"/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

run_one() {
  local t=$1 seconds=$2 build=$3 top=$4
  local work="$build/work/$t" art="$build/artifacts/$t/"
  rm -rf "$work" "$art"
  mkdir -p "$work" "$art"
  # The installer's command line takes long arguments (4096-byte buffers).
  local max_len=512
  [ "$t" = cmdline ] && max_len=8192
  local t0
  t0=$(date +%s%N)
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$art" \
      "$work" "$top/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 || true
  echo $(( ($(date +%s%N) - t0) / 1000000 )) >"$build/logs/$t.ms"
}
export -f run_one
mkdir -p "$build/logs"
start=$(date +%s)
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$top" || true

status=0
if [ $seeded = 1 ]; then
  printf '%-12s %10s  %s\n' target seconds result
  for t in "${targets[@]}"; do
    if ls "$build/artifacts/$t/" 2>/dev/null | grep -q .; then
      result="found: $(grep -m1 -E 'property failed|ERROR: [A-Za-z]*Sanitizer|ERROR: libFuzzer|runtime error' "$build/logs/$t.log" | cut -c1-100 || true)"
    else
      result="NOT FOUND (see $build/logs/$t.log)"
      status=1
    fi
    printf '%-12s %10s  %s\n' "$t" "$(awk '{ printf "%.1f", $1 / 1000 }' "$build/logs/$t.ms")" "$result"
  done
  echo "== seeded faults checked in $(( $(date +%s) - start )) s, status $status"
  exit $status
fi
printf '%-12s %12s %10s  %s\n' target execs exec/s result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  rate=-
  [ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ] && rate=$(( execs / secs ))
  if ls "$build/artifacts/$t/" 2>/dev/null | grep -q . || ! grep -q '^Done ' "$log"; then
    result="FINDING (see $log)"
    status=1
  else
    result=ok
  fi
  printf '%-12s %12s %10s  %s\n' "$t" "${execs:-?}" "$rate" "$result"
done
echo "== fuzzing finished in $(( $(date +%s) - start )) s, status $status"
exit $status
