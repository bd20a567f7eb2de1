#!/usr/bin/env bash
# Compares the .mid and .wav exports of two builds of taktor-cli byte for byte:
#   scripts/compare-exports.sh OLD_BIN NEW_BIN SONG_FOLDER...
# Every .rcp file under the folders is exported by both builds, as a MIDI file (plain, and with
# the GS and GM resets) and as a WAV file; any difference is listed and makes the exit status 1.
# MIDI files that differ in their bytes are compared once more as the messages they hold
# (NEW_BIN/smf-messages): an encoding alone (running status) is counted, not a difference.
# A song that one build refuses must be refused by the other with the same message. The synth
# renders with several threads, whose mixing order can (rarely) move the last bit of a sample:
# a WAV that differs is exported once more by both builds and counted as unstable, not as a
# difference, when the second exports agree.
set -euo pipefail
old=$1
new=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
songs=0
differ=0
unstable=0
reencoded=0
run_both() {  # song, output name, options...: 0 when both builds wrote the same
  local song=$1 out=$2
  shift 2
  local a=0 b=0
  rm -f "$work/old-$out" "$work/new-$out"
  "$old/taktor-cli" export "$song" -o "$work/old-$out" "$@" >"$work/old.txt" 2>&1 || a=$?
  "$new/taktor-cli" export "$song" -o "$work/new-$out" "$@" >"$work/new.txt" 2>&1 || b=$?
  if [ "$a" != "$b" ] || ! cmp -s "$work/old.txt" "$work/new.txt"; then
    echo "DIFFERENT result: $song $out $*"
    return 2
  fi
  # A refused song leaves no file to compare (older builds may have left a partial one).
  if [ "$a" = 0 ] && ! cmp -s "$work/old-$out" "$work/new-$out"; then
    if [ "${out##*.}" = mid ] && [ -x "$new/smf-messages" ] &&
      "$new/smf-messages" "$work/old-$out" >"$work/old-messages.txt" &&
      "$new/smf-messages" "$work/new-$out" >"$work/new-messages.txt" &&
      cmp -s "$work/old-messages.txt" "$work/new-messages.txt"; then
      reencoded=$((reencoded + 1))
      return 0
    fi
    return 1
  fi
  return 0
}
export_both() {  # song, output name, options...
  local r=0
  run_both "$@" || r=$?
  if [ "$r" = 1 ] && [ "${2##*.}" = wav ]; then
    if run_both "$@"; then
      echo "unstable (equal on a second run): $*"
      unstable=$((unstable + 1))
      r=0
    fi
  fi
  if [ "$r" != 0 ]; then
    [ "$r" = 1 ] && echo "DIFFERENT bytes: $*"
    differ=$((differ + 1))
  fi
  rm -f "$work/old-$2" "$work/new-$2"
}
while IFS= read -r -d '' song; do
  songs=$((songs + 1))
  export_both "$song" plain.mid
  export_both "$song" resets.mid --gs --gm --all-controllers
  export_both "$song" song.wav --max-minutes 3
done < <(find "$@" -name '*.rcp' -print0 | sort -z)
echo "$songs songs compared, $differ exports differ, $unstable WAV exports unstable," \
  "$reencoded MIDI files encoded otherwise with the same messages"
[ "$differ" = 0 ]
