#!/usr/bin/env bash
# Configures and builds one preset (default: release), with JOBS parallel jobs (else
# CMAKE_BUILD_PARALLEL_LEVEL, else one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$jobs"
