#!/usr/bin/env bash
# Song load times in the release build: generated worst cases and the fuzzers' song corpora
# (the checked-in seeds and what `scripts/fuzz.sh load_scan` collected), each beside a plain read
# of the same file.
#
#   bash bench/load/run.sh [build folder, default build/release] [more song files or folders...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
shift || true
if [ "$build" = build/release ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j4 --target load_bench >/dev/null
fi
songs=()
for folder in fuzz/corpus/load_scan fuzz/corpus/export build/fuzz/corpus/load_scan \
  build/fuzz/corpus/export; do
  [ -d "$folder" ] && songs+=("$folder")
done
exec "$build/bench/bin/load_bench" "${songs[@]}" "$@"
