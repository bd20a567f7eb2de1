#!/usr/bin/env bash
# The bash completion of taktor-cli, driven as bash drives it (COMP_WORDS, COMP_CWORD), with the
# built taktor-cli on PATH for the device names.
set -euo pipefail
bin=$1 completion=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH=$bin:$PATH TAKTOR_CONFIG_DIR=$scratch/config
export JACK_DEFAULT_SERVER=taktor-none-$$
# shellcheck source=/dev/null
. "$completion"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _taktor_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|'
}
failed=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "completing '$*': got '$got', want '$want'"
    failed=1
  fi
}
# Words typed (the last one being completed)          expected replies, sorted
expect "--port-a|--port-b|"                            taktor-cli --verbose play --p
expect "--port-a|--port-b|"                            taktor-cli play --p
expect "devices|"                                      taktor-cli --verbose de
expect "--verbose|--version|"                          taktor-cli --ver
expect "--rate|"                                       taktor-cli export song.rcp --ra
expect "44100|48000|96000|"                            taktor-cli export song.rcp --rate ""
expect "MIDI Mapper|MIDI Recorder|"                    taktor-cli --verbose play --port-a MIDI
expect "S-MPU MIDI Out A Port|S-MPU MIDI Out B Port|"  taktor-cli play --port-b S-
# Every name the list offers is a device's name: never a line of the notes below the list.
names=$(complete_words taktor-cli play --port-a "")
listed=$(taktor-cli devices 2>/dev/null | grep -P '^-?[0-9][0-9A-Fa-fx]*\t' | cut -f2 | sort |
         tr '\n' '|')
[ "$names" = "$listed" ] || { echo "offered '$names', the list holds '$listed'"; failed=1; }
[ "$failed" -eq 0 ]
echo "completion offers commands, options and device names"
