#!/usr/bin/env bash
# The main job: builds the programs it needs, writes the bundled demo song and shows what it
# holds. Where a display exists the song plays in the player window `taktor` (which ends by
# itself after the song); otherwise it plays in the terminal on the built-in synth. Where no
# audio output exists the synth writes the performance to a new taktor-out-DATE-TIME.wav in
# this folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target taktor-cli make-demo-song
bin=build/release/bin
"$bin/make-demo-song" build/release/demo.rcp
"$bin/taktor-cli" info build/release/demo.rcp
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] &&
   cmake --build --preset release -j"$(nproc)" --target taktor >/dev/null; then
  echo "Playing in the taktor window; it closes by itself after the song."
  "$bin/taktor" build/release/demo.rcp
else
  "$bin/taktor-cli" play --port-a "Built-in Synth" build/release/demo.rcp
fi
