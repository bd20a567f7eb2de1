#!/usr/bin/env bash
# Runs one fuzz target for SECONDS (built with the `fuzz` preset first when needed):
#
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is one of load_scan, export, queue, settings. New inputs go to build/fuzz/corpus/TARGET
# (the checked-in seeds in fuzz/corpus/TARGET are only read); findings to build/fuzz/findings/.
# Fails on a crash, a leak, a timeout (10 s for one input) or a failed check. Further options go
# to libFuzzer as they stand, e.g. -jobs=4 -workers=4 -runs=10000000.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
case "$target" in
  load_scan | export) dict=rcp ;;
  queue | settings) dict=$target ;;
  *)
    echo "fuzz.sh: no fuzz target '$target' (load_scan, export, queue, settings)" >&2
    exit 2
    ;;
esac
if [ -z "${TAKTOR_FUZZ_NO_BUILD:-}" ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$(nproc)" >/dev/null
fi
root=$PWD
binary=$root/build/fuzz/bin/${target}_fuzzer
work=$root/build/fuzz/corpus/$target
findings=$root/build/fuzz/findings
logs=$root/build/fuzz/logs/$target
mkdir -p "$work" "$findings" "$logs"
cd "$logs"  # where the logs of -jobs go (fuzz-N.log)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -dict="$root/fuzz/dict/$dict.dict" -artifact_prefix="$findings/$target-" -print_final_stats=1 \
  "$@" "$work" "$root/fuzz/corpus/$target"
