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
case "$(dpkg-deb -f "$deb" Recommends)" in
  *fluid-soundfont-gs*) ;;
  *) echo "Recommends lacks a GS SoundFont: $(dpkg-deb -f "$deb" Recommends)"; exit 1 ;;
esac
# Private libraries: no maintainer script that runs ldconfig (none at all is needed).
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst postrm preinst prerm triggers; do
  [ ! -e "$scratch/control/$script" ] || { echo "the package has a $script"; exit 1; }
done
# Debian's own checks: no error and no warning, but for the maintainer's address while it is
# left at its default (a setting of the packaging, see packaging/package.cmake).
allowed='^$'
case "$(dpkg-deb -f "$deb" Maintainer)" in
  *"<taktor@localhost>") allowed='^[EW]: taktor: bogus-mail-host(-in-debian-changelog)? ' ;;
esac
command -v lintian >/dev/null || { echo "lintian is not installed (scripts/install-deps.sh installs it)"; exit 1; }
lintian_out=$(lintian "$deb" 2>/dev/null || true)
echo "$lintian_out"
if grep -E '^[EW]: ' <<<"$lintian_out" | grep -Ev "$allowed"; then
  echo "lintian found the faults above"
  exit 1
fi
dpkg -x "$deb" "$scratch/root"
check_installed "$scratch/root/usr" "$version"
echo "$deb unpacked and ran"
