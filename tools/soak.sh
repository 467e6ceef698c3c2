#!/usr/bin/env bash
# Runs every Windows suite and end-to-end test (the Windows build's whole
# ctest, under Wine) ROUNDS times in a row, each round with as many tests at
# once as there are processors, and prints per round what passed and what
# failed. Exits 1 when any round had a failure. Each round's full output is
# kept in <build>/soak/round-K.log.
#
#   tools/soak.sh [rounds]     (default 10; BUILD_DIR as for tools/test.sh)
case ${1:-} in -h | --help) sed -n '/^#!/d;/^[^#]/q;/^$/q;s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
rounds=${1:-10}
jobs=$(nproc)
. "$top/tools/lib-wine-env.sh"
preset=$(win_preset)
win=$BUILD_DIR/$preset

if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/soak.sh [rounds]  (rounds: a positive number, not '$rounds')" >&2
  exit 2
fi

echo "== Windows build ($preset)"
win_build "$top" "$preset"

logs="$win/soak"
mkdir -p "$logs"
bad_rounds=0
for ((k = 1; k <= rounds; k++)); do
  log="$logs/round-$k.log"
  rc=0
  wine_env_run "$top" "$win" ctest --test-dir "$win" -j "$jobs" --output-on-failure >"$log" 2>&1 || rc=$?
  # ctest's summary: "NN% tests passed, F tests failed out of T"; tests that
  # skipped themselves are in the "did not run" list and count as neither.
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    echo "round $k: no test summary (exit status $rc), see $log"
    bad_rounds=$((bad_rounds + 1))
    continue
  fi
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$log" | grep -c ' - ' || true)
  echo "round $k: $((total - failed - skipped)) passed, $failed failed ($skipped skipped)"
  if [ "$failed" -ne 0 ] || [ "$rc" -ne 0 ]; then
    bad_rounds=$((bad_rounds + 1))
    sed -n '/^The following tests FAILED:/,/^Errors/p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' \
      | sed -E 's/^[[:space:]]+[0-9]+ - /  failed: /' || true
  fi
done

echo "== $((rounds - bad_rounds)) of $rounds rounds green (logs in $logs)"
[ "$bad_rounds" -eq 0 ]
