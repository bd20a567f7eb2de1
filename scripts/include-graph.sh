#!/usr/bin/env bash
# The include graph of the project's folders: one line "FOLDER -> FOLDER ..." for every folder
# whose files include headers of other folders. Fails (status 1) when folders include each
# other in a cycle, and names the folders of the cycle. Reads the files git tracks.
set -euo pipefail
cd "$(dirname "$0")/.."
# Where the build finds headers besides the project's root.
include_dirs="engine/include drivers/smpu/include"
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
git ls-files -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' 2>/dev/null |
  awk -v dirs="$include_dirs" '
    BEGIN {
      n = split(dirs, roots, " ")
      while (("git ls-files" | getline f) > 0) tracked[f] = 1
    }
    function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
    {
      file = substr($0, 1, index($0, ":") - 1)
      inc = $0
      sub(/^[^"]*"/, "", inc)
      sub(/".*$/, "", inc)
      from = folder(file)
      target = ""
      if (inc in tracked) target = inc
      else if ((from "/" inc) in tracked) target = from "/" inc
      else for (i = 1; i <= n; i++) if ((roots[i] "/" inc) in tracked) { target = roots[i] "/" inc; break }
      if (target == "") next  # a system or generated header
      to = folder(target)
      if (to != from) print from, to
    }' | sort -u >"$edges"
awk '{ deps[$1] = deps[$1] " " $2 } END { for (f in deps) print f " ->" deps[f] }' "$edges" | sort
# Folders that include each other fail, and the folders of each cycle are named.
tsort "$edges" >/dev/null 2>"$edges.err" || true
status=0
members=""
report() {
  [ -z "$members" ] && return
  echo "include cycle between folders:$members" >&2
  status=1
  members=""
}
while IFS= read -r line; do
  case "$line" in
    *"input contains a loop"*) report ;;
    tsort:*) members="$members ${line#tsort: }" ;;
  esac
done <"$edges.err"
report
rm -f "$edges.err"
exit "$status"
