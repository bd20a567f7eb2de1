#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) on the source files that changed, and fails on any
# finding. `bash scripts/tidy.sh [BUILD_FOLDER]`, after that folder is built (its
# compile_commands.json, and the window's generated sources); build/release by default.
#
# What changed: the files that differ (committed or not) from where this branch left main
# (origin/main, else the local main). On main itself, or where neither exists (a fresh clone
# in CI), the files the last TAKTOR_TIDY_COMMITS commits touched (10 by default; on a shallow
# clone, as many as it holds). A changed header brings the source file of the same name.
# TAKTOR_TIDY_ALL=1 checks every file. JOBS sets how many run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
commits=${TAKTOR_TIDY_COMMITS:-10}
database="$build/compile_commands.json"
[ -f "$database" ] || { echo "tidy: no $database; build $build first" >&2; exit 1; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || { echo "tidy: clang-tidy missing" >&2; exit 1; }

# The commit the changes are counted from; empty means every file.
base_commit() {
  local head ref base
  head=$(git rev-parse HEAD)
  for ref in origin/main main; do
    base=$(git merge-base HEAD "$ref" 2>/dev/null) || continue
    [ "$base" != "$head" ] && { echo "$base"; return; }
  done
  local depth
  depth=$(git rev-list --count HEAD)
  if [ "$depth" -gt "$commits" ]; then
    git rev-parse "HEAD~$commits"
  elif [ "$(git rev-parse --is-shallow-repository)" = true ] && [ "$depth" -gt 1 ]; then
    git rev-list --max-parents=0 HEAD | head -n 1  # the oldest commit a shallow clone holds
  fi
}

# The project's sources that the build compiles, one a line, as absolute paths.
compiled=$(python3 -c 'import json,sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' "$database")

if [ "${TAKTOR_TIDY_ALL:-0}" = 1 ]; then
  changed=$(git ls-files -- '*.c' '*.cpp' '*.h')
else
  base=$(base_commit)
  if [ -z "$base" ]; then
    changed=$(git ls-files -- '*.c' '*.cpp' '*.h')
  else
    changed=$(git diff --name-only --diff-filter=d "$base" -- '*.c' '*.cpp' '*.h')
  fi
fi

files=()
while IFS= read -r f; do
  [ -n "$f" ] || continue
  for candidate in "$f" "${f%.h}.cpp" "${f%.h}.c"; do
    if grep -qxF "$PWD/$candidate" <<<"$compiled"; then
      files+=("$PWD/$candidate")
    fi
  done
done <<<"$changed"
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u | sed '/^$/d')
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no changed source files"
  exit 0
fi

echo "tidy: ${#files[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
folders='(bench|cli|drivers|engine|fuzz|platform|player|tests|tools)'
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet --header-filter="^$PWD/$folders/" \
    >"$log" 2>/dev/null || status=$?
if [ "$status" -ne 0 ] || grep -qE '(warning|error):' "$log"; then
  grep -E -A3 '(warning|error):' "$log" >&2 || cat "$log" >&2
  echo "tidy: findings above (status $status)" >&2
  exit 1
fi
echo "tidy: clean"
