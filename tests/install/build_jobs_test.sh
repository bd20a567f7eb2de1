#!/usr/bin/env bash
# scripts/build.sh builds with JOBS jobs, else CMAKE_BUILD_PARALLEL_LEVEL, else one per
# processor: a stand-in cmake on PATH records what it was asked.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$TAKTOR_CMAKE_LOG"
STANDIN
chmod +x "$scratch/bin/cmake"
cores=$(nproc)
# JOBS  CMAKE_BUILD_PARALLEL_LEVEL  expected -j
cases=(
  "3 - 3"
  "- 5 5"
  "2 7 2"
  "- - $cores"
)
for row in "${cases[@]}"; do
  read -r jobs level expected <<<"$row"
  log=$scratch/log
  : >"$log"
  (
    unset JOBS CMAKE_BUILD_PARALLEL_LEVEL
    [ "$jobs" = - ] || export JOBS=$jobs
    [ "$level" = - ] || export CMAKE_BUILD_PARALLEL_LEVEL=$level
    PATH=$scratch/bin:$PATH TAKTOR_CMAKE_LOG=$log bash "$source_dir/scripts/build.sh" asan
  )
  built=$(grep -- '--build' "$log")
  [ "$built" = "--build --preset asan -j$expected" ] ||
    { echo "JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$level: cmake $built"; exit 1; }
done
echo "build.sh takes its job count from JOBS, CMAKE_BUILD_PARALLEL_LEVEL, nproc"
