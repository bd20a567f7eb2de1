#!/usr/bin/env bash
# taktor-cli and its standard streams: "-" reads a song from standard input, "--" ends the
# options, "-oFILE" gives -o its value, and output that cannot be written fails the command.
set -uo pipefail
bin=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export TAKTOR_CONFIG_DIR=$scratch/config TMPDIR=$scratch/tmp JACK_DEFAULT_SERVER=taktor-none-$$
mkdir -p "$TMPDIR"
"$bin/make-demo-song" demo.rcp
cp demo.rcp ./-dash.rcp
failed=0
# input | arguments | exit status | text expected on stdout (or, with !, on stderr) | file made
while IFS='|' read -r input args status text made; do
  out=$(eval "\"$bin/taktor-cli\" $args" <"$input" 2>"$scratch/err")
  got=$?
  err=$(cat "$scratch/err")
  if [ "$got" != "$status" ]; then
    echo "FAIL: taktor-cli $args < $input: exit $got, not $status ($err)"; failed=1
  fi
  case $text in
    !*) grep -qF -- "${text#!}" <<<"$err" || { echo "FAIL: $args: stderr '$err'"; failed=1; } ;;
    *) grep -qF -- "$text" <<<"$out" || { echo "FAIL: $args: stdout '$out'"; failed=1; } ;;
  esac
  if [ -n "$made" ] && [ "$(head -c 4 "$made" 2>/dev/null)" != MThd ]; then
    echo "FAIL: $args: no MIDI file $made"; failed=1
  fi
  rm -f out*.mid
  if [ -n "$(ls -A "$TMPDIR")" ]; then
    echo "FAIL: $args left in TMPDIR: $(ls -A "$TMPDIR")"; failed=1
  fi
done <<'CASES'
demo.rcp|info -|0|夜明けのテーマ|
demo.rcp|export - -o out.mid|0||out.mid
demo.rcp|export -oout1.mid -|0||out1.mid
/dev/null|export -oout2.mid demo.rcp|0||out2.mid
/dev/null|info -- -dash.rcp|0|夜明けのテーマ|
/dev/null|info -dash.rcp|2|!unknown option -dash.rcp|
/dev/null|info -|1|!refused|
/dev/null|info demo.rcp >/dev/full|1|!taktor-cli: cannot write to standard output: No space left on device|
/dev/null|devices >/dev/full|1|!cannot write to standard output|
/dev/null|--help >/dev/full|1|!cannot write to standard output|
/dev/null|export demo.rcp -o - --format mid >/dev/full|1|!/dev/stdout|
CASES
[ "$failed" -eq 0 ] && echo "standard input, --, -oFILE and write errors as they should be"
exit $failed
