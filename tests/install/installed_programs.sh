# Runs the installed programs of PREFIX (bin/, lib/TRIPLET/taktor/, share/) from a folder of their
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
    libdir=
    for candidate in "$prefix"/lib/*/taktor "$prefix"/lib/taktor; do
      [ -d "$candidate" ] && libdir=${candidate#"$prefix"/}
    done
    [ -n "$libdir" ] || { echo "no lib/*/taktor in $prefix"; exit 1; }
    for file in "$libdir"/libTaktorEx.so "$libdir"/libTaktorPlatform.so "$libdir"/librdSMPU.so \
                "$libdir"/libTaktorBackends.so \
                share/man/man1/taktor-cli.1.gz share/man/man1/taktor.1.gz \
                share/man/man1/make-demo-song.1.gz share/bash-completion/completions/taktor-cli \
                share/doc/taktor/README.md share/doc/taktor/copyright share/doc/taktor/changelog.gz \
                share/applications/taktor.desktop \
                share/mime/packages/taktor.xml share/icons/hicolor/scalable/apps/taktor.svg \
                share/icons/hicolor/32x32/apps/taktor.xpm; do
      [ -f "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
    done
    # The MIDI back ends' library is loaded from beside the platform library by a device list,
    # and an export maps neither it nor the system's MIDI libraries.
    LD_DEBUG=files "$prefix/bin/taktor-cli" devices >devices.txt 2>devices.err
    grep -q "^0	Built-in Synth\$" devices.txt || { echo "devices said: $(cat devices.txt)"; exit 1; }
    grep -q "file=$prefix/$libdir/libTaktorBackends.so .*dynamically loaded" devices.err ||
      { echo "a device list did not load $libdir/libTaktorBackends.so"; exit 1; }
    LD_DEBUG=files "$prefix/bin/taktor-cli" export demo.rcp -o again.mid 2>export.err
    if grep -E 'file=[^ ]*(libTaktorBackends|libjack|libasound|librtmidi)' export.err; then
      echo "an export loaded the libraries above"
      exit 1
    fi
    # Nothing but the programs in bin/: no test program, no benchmark.
    [ "$(ls "$prefix/bin" | sort | tr '\n' ' ')" = "make-demo-song taktor taktor-cli " ] ||
      { echo "bin/ holds: $(ls "$prefix/bin")"; exit 1; }
    bash -n "$prefix/share/bash-completion/completions/taktor-cli"
    # The man pages are well-formed roff; taktor-cli's names every command.
    for command in play devices info export; do
      zcat "$prefix/share/man/man1/taktor-cli.1.gz" | grep -q "^\.B $command\$" ||
        { echo "the man page lacks $command"; exit 1; }
    done
    for page in taktor-cli taktor make-demo-song; do
      problems=$(zcat "$prefix/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 MANWIDTH=80 \
                 groff -man -Tutf8 -ww -z 2>&1)
      [ -z "$problems" ] || { echo "$page.1: $problems"; exit 1; }
    done
    # The changelog's latest entry is this version.
    head_line=$(zcat "$prefix/share/doc/taktor/changelog.gz" | head -n 1)
    [ "$head_line" = "taktor ($version) unstable; urgency=medium" ] ||
      { echo "changelog begins: $head_line"; exit 1; }
  )
  local status=$?
  rm -rf "$work"
  return $status
}
