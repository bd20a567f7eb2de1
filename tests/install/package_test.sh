#!/usr/bin/env bash
# cpack -G DEB, then the package unpacked into a scratch root (dpkg -x) runs from there.
set -euo pipefail
build=$1 version=$2
here=$(dirname "$0")
. "$here/installed_programs.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/taktor_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libfluidsynth3 librtmidi6 libasound2 libstdc++6; do
  case ", $depends" in
    *", $library "*|*", $library,"*|*", $library") ;;
    *) echo "Depends lacks $library: $depends"; exit 1 ;;
  esac
done
[ "$(dpkg-deb -f "$deb" Package)" = taktor ]
dpkg -x "$deb" "$scratch/root"
check_installed "$scratch/root/usr" "$version"
echo "$deb unpacked and ran"
