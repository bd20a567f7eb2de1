#!/usr/bin/env bash
# Runs the JACK test programs (each starts JACK servers of its own) many times and counts the runs
# that failed, crashed or left files in /dev/shm:
#
#   bash scripts/jack-soak.sh [RUNS] [JOBS] [PRESET]
#
# RUNS runs of each program (100), JOBS at once (3: the tests measure real time, and a loaded
# machine makes their servers overrun), built with PRESET (asan) first. The output of a failed
# run is kept in build/PRESET/jack-soak/. Exits non-zero when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
jobs=${2:-3}
preset=${3:-asan}
programs=(devices_jack_test cli_jack_test)

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$jobs" --target "${programs[@]}" taktor-cli >/dev/null
build=$PWD/build/$preset
logs=$build/jack-soak
rm -rf "$logs"
mkdir -p "$logs"
export TAKTOR_TEST_BIN_DIR=$build/bin
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# One run: the program's exit status, then what it left in /dev/shm: entries of its servers'
# clients, whose names end in the test process's id, and of a server named after that id.
# Prints "PROGRAM RUN STATUS LEFT".
one_run() {
  local program=$1 run=$2 log=$logs/$1.$2.log status=0 pid left
  bash -c 'echo $$ >"$1.pid"; exec "$2"' _ "$log" "$build/tests/bin/$program" >"$log" 2>&1 ||
    status=$?
  pid=$(cat "$log.pid")
  rm -f "$log.pid"
  names=$(find /dev/shm -maxdepth 1 \( -name "*-${pid}" -o -name "*_taktor-test-${pid}_*" \) \
    2>/dev/null)
  left=$(grep -c . <<<"$names" || true)
  if [ "$status" -eq 0 ] && [ "$left" -eq 0 ]; then
    rm -f "$log"
  else
    echo "left in /dev/shm: $left" >>"$log"
    [ -z "$names" ] || echo "$names" >>"$log"
  fi
  echo "$program $run $status $left"
}
export -f one_run
export build logs

results=$logs/results
for program in "${programs[@]}"; do
  seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c 'one_run "$1" "$2"' _ "$program" {}
done >"$results"

failed_any=0
for program in "${programs[@]}"; do
  failed=$(awk -v p="$program" '$1 == p && $3 != 0' "$results" | wc -l)
  leaving=$(awk -v p="$program" '$1 == p && $4 != 0' "$results" | wc -l)
  # Failed runs whose every failed test failed to start its JACK server (the machine's registry
  # of servers was full): the environment's failures, not the tests'.
  no_server=0
  for log in "$logs/$program".*.log; do
    [ -e "$log" ] || continue
    tests_failed=$(grep -c -E '^\[  FAILED  \] [A-Za-z]+\.[A-Za-z]+ \(' "$log" || true)
    no_start=$(grep -c -E 'jackd exited at start|no JACK server slot came free' "$log" || true)
    if [ "$tests_failed" -gt 0 ] && [ "$tests_failed" -eq "$no_start" ]; then
      no_server=$((no_server + 1))
    fi
  done
  echo "$program: $failed of $runs runs failed ($no_server of them only because no JACK" \
    "server could be started), $leaving left files in /dev/shm ($preset)"
  [ "$failed" -eq 0 ] && [ "$leaving" -eq 0 ] || failed_any=1
done
# Which tests failed, and how often.
if [ "$failed_any" -ne 0 ]; then
  grep -h -E '^\[  FAILED  \] [A-Za-z]+\.[A-Za-z]+ \(' "$logs"/*.log 2>/dev/null |
    sed -E 's/ \([0-9]+ ms\)//' | sort | uniq -c || true
  grep -l -E 'AddressSanitizer|ThreadSanitizer|runtime error|SEGV' "$logs"/*.log 2>/dev/null |
    sed 's/^/sanitizer report or crash: /' || true
  echo "logs of the failed runs: $logs"
fi
exit "$failed_any"
