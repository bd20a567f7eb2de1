#!/usr/bin/env bash
# Every program answers --help and --version and refuses unknown options, without writing a
# file named after an option.
set -uo pipefail
bin=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export TAKTOR_CONFIG_DIR=$work/config
failed=0
# program | arguments | exit status | text expected on stdout (or, with !, on stderr)
while IFS='|' read -r program args status text; do
  out=$("$bin/$program" $args 2>"$work/err")
  got=$?
  err=$(cat "$work/err")
  if [ "$got" != "$status" ]; then
    echo "FAIL: $program $args: exit $got, not $status ($err)"; failed=1
  fi
  case $text in
    !*) grep -qF -- "${text#!}" <<<"$err" || { echo "FAIL: $program $args: stderr '$err'"; failed=1; } ;;
    *) grep -qF -- "$text" <<<"$out" || { echo "FAIL: $program $args: stdout '$out'"; failed=1; } ;;
  esac
  if [ -n "$(ls -A "$work" | grep -v '^err$')" ]; then
    echo "FAIL: $program $args left: $(ls -A "$work")"; failed=1
    find "$work" -mindepth 1 ! -name err -exec rm -rf {} +
  fi
done <<EOF2
make-demo-song|--help|0|usage: make-demo-song
make-demo-song|-h|0|usage: make-demo-song
make-demo-song|--version|0|make-demo-song $version
make-demo-song|--bogus|2|!unknown option --bogus
make-demo-song||2|!a file to write is needed
make-demo-song|a.rcp b.rcp|2|!one file at a time
taktor-cli|--version|0|taktor-cli $version
taktor-cli|--help|0|usage: taktor-cli
taktor-cli|--bogus|2|!unknown command
taktor-cli|play --version|0|taktor-cli $version
taktor-cli|devices --version|0|taktor-cli $version
taktor-cli|info --version|0|taktor-cli $version
taktor-cli|export --version|0|taktor-cli $version
taktor-cli|--verbose export x.rcp -o x.mid --version|0|taktor-cli $version
EOF2
exit $failed
