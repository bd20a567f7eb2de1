#!/usr/bin/env bash
# cmake --install into a scratch prefix; the installed programs run from elsewhere.
set -euo pipefail
build=$1 version=$2
here=$(dirname "$0")
. "$here/installed_programs.sh"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
check_installed "$prefix" "$version"
# The build's program folder holds programs and libraries, no test program.
if ls "$build/bin" | grep -E '_tests?$'; then
  echo "test programs in $build/bin"
  exit 1
fi
echo "installed and ran from $prefix"
