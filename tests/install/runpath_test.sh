#!/usr/bin/env bash
# Every program and library of the project looks for libraries only in folders named relative to
# its own ($ORIGIN): an empty run path entry, or one relative to the working folder, would load a
# library planted in whatever folder the program runs in. Checked on the build tree's programs
# and libraries and on what `cmake --install` installs.
#
#   bash runpath_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
checked=0
check() {
  local file=$1 line entries entry
  line=$(readelf -d "$file" | grep -E '\((RUNPATH|RPATH)\)' || true)
  checked=$((checked + 1))
  [ -n "$line" ] || return 0  # none at all: only the system's folders
  entries=$(sed -E 's/.*\[(.*)\].*/\1/' <<<"$line")
  # An entry is empty when the list starts or ends with ':' or holds '::'.
  if [[ -z $entries || $entries == :* || $entries == *: || $entries == *::* ]]; then
    echo "$file: an empty run path entry (the working folder): [$entries]"
    failed=1
  fi
  IFS=: read -r -a parts <<<"$entries"
  for entry in "${parts[@]}"; do
    case $entry in
      '' | '$ORIGIN' | '$ORIGIN/'*) ;;
      *)
        echo "$file: run path entry '$entry' is not relative to the file's own folder"
        failed=1
        ;;
    esac
  done
}
for file in "$build"/bin/* "$prefix"/bin/* "$prefix"/lib/*/taktor/* "$prefix"/lib/taktor/*; do
  [ -f "$file" ] || continue
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  check "$file"
done
[ "$checked" -ge 6 ] || { echo "only $checked programs and libraries found"; exit 1; }
exit "$failed"
