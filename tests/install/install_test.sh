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
# Without the MIDI back ends' library the program's own devices are still listed, and the list
# says why the system's ports are not.
rm "$prefix"/lib/*/taktor/libTaktorBackends.so "$prefix"/lib/taktor/libTaktorBackends.so 2>/dev/null || true
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
(cd "$work" && TAKTOR_CONFIG_DIR=$work "$prefix/bin/taktor-cli" devices >list.txt 2>list.err) ||
  { echo "devices failed without libTaktorBackends.so: $(cat "$work/list.err")"; exit 1; }
grep -q "^1	MIDI Recorder\$" "$work/list.txt" || { echo "devices said: $(cat "$work/list.txt")"; exit 1; }
for system in ALSA JACK; do
  grep -q "libTaktorBackends.so.*: no $system MIDI ports are listed" "$work/list.err" ||
    { echo "no reason for the missing $system ports: $(cat "$work/list.err")"; exit 1; }
done
# The build's program folder holds programs and libraries, no test program.
if ls "$build/bin" | grep -E '_tests?$'; then
  echo "test programs in $build/bin"
  exit 1
fi
echo "installed and ran from $prefix"
