# Runs the installed programs of PREFIX (bin/, lib/taktor/, share/) from a folder of their
# own and checks what they write. Sourced by the install and package tests.
check_installed() {
  local prefix=$1 version=$2 work
  work=$(mktemp -d)
  (
    set -e
    cd "$work"
    export TAKTOR_CONFIG_DIR=$work/config
    for program in taktor-cli make-demo-song taktor; do
      out=$("$prefix/bin/$program" --version)
      [ "$out" = "$program $version" ] || { echo "$program --version said '$out'"; exit 1; }
    done
    "$prefix/bin/make-demo-song" demo.rcp
    info=$("$prefix/bin/taktor-cli" info demo.rcp)
    grep -q 'title: *夜明けのテーマ' <<<"$info" || { echo "info said: $info"; exit 1; }
    "$prefix/bin/taktor-cli" export demo.rcp -o demo.mid
    [ "$(head -c 4 demo.mid)" = MThd ] || { echo "the export is no MIDI file"; exit 1; }
    for file in lib/taktor/libTaktorEx.so lib/taktor/libTaktorPlatform.so lib/taktor/librdSMPU.so \
                share/man/man1/taktor-cli.1 share/bash-completion/completions/taktor-cli \
                share/doc/taktor/README.md share/applications/taktor.desktop \
                share/mime/packages/taktor.xml share/icons/hicolor/scalable/apps/taktor.svg \
                share/icons/hicolor/32x32/apps/taktor.xpm; do
      [ -f "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
    done
    # Nothing but the programs in bin/: no test program, no benchmark.
    [ "$(ls "$prefix/bin" | sort | tr '\n' ' ')" = "make-demo-song taktor taktor-cli " ] ||
      { echo "bin/ holds: $(ls "$prefix/bin")"; exit 1; }
    bash -n "$prefix/share/bash-completion/completions/taktor-cli"
    # The man page is well-formed roff that names every command.
    for command in play devices info export; do
      grep -q "^\.B $command\$" "$prefix/share/man/man1/taktor-cli.1" ||
        { echo "the man page lacks $command"; exit 1; }
    done
  )
  local status=$?
  rm -rf "$work"
  return $status
}
