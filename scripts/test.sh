#!/usr/bin/env bash
# Every test: formatting, the optimised build the programs ship as, the whole suite under the address and undefined behaviour sanitizers,
# and the concurrency tests under the thread sanitizer. JOBS (else CMAKE_BUILD_PARALLEL_LEVEL,
# else one per processor) sets how many jobs build and test side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}

bash scripts/check-format.sh
# The folders' include graph: a new cycle between folders fails.
bash scripts/include-graph.sh >/dev/null

# The optimised build that scripts/demo.sh and the package use: at -O2 a template left
# undefined in a header links in the debug builds below and not here.
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
# clang-tidy's checks (.clang-tidy) on the files that changed; any finding fails.
JOBS=$jobs bash scripts/tidy.sh build/release

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --preset asan -j"$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target concurrency_tests
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --preset tsan -j"$jobs"

# Every fuzz target for 30 seconds, side by side; any crash, leak, timeout or failed check fails.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
fuzz_logs=build/fuzz/test-logs
mkdir -p "$fuzz_logs"
fuzz_pids=()
fuzz_targets=(load_scan export queue settings)
for target in "${fuzz_targets[@]}"; do
  TAKTOR_FUZZ_NO_BUILD=1 bash scripts/fuzz.sh "$target" 30 >"$fuzz_logs/$target.log" 2>&1 &
  fuzz_pids+=($!)
done
fuzz_failed=0
for i in "${!fuzz_targets[@]}"; do
  if ! wait "${fuzz_pids[$i]}"; then
    echo "fuzz target ${fuzz_targets[$i]} failed:" >&2
    tail -n 40 "$fuzz_logs/${fuzz_targets[$i]}.log" >&2
    fuzz_failed=1
  else
    grep -E '^Done [0-9]+ runs' "$fuzz_logs/${fuzz_targets[$i]}.log" | sed "s/^/fuzz ${fuzz_targets[$i]}: /"
  fi
done
[ "$fuzz_failed" -eq 0 ]
