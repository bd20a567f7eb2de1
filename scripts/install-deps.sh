#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian 12 machine.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  librtmidi-dev libfluidsynth-dev libsndfile1-dev libasound2-dev timgm6mb-soundfont fluid-soundfont-gs
  jackd2 libjack-jackd2-dev
  qt6-base-dev qt6-base-dev-tools dbus libglib2.0-bin playerctl libgl-dev xvfb xauth xdotool imagemagick fonts-ipafont-gothic libfontconfig-dev
  clang libfuzzer-14-dev fakeroot dpkg-dev lintian groff-base
  timidity time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  # jackd2 asks about real-time priority; answer once, non-interactively.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo_cmd debconf-set-selections
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
