#!/usr/bin/env bash
# The main job: builds the two programs it needs, writes the bundled demo song, shows what it
# holds and plays it on the built-in synth. Where no audio output exists the synth writes the
# performance to taktor-out.wav in this folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target taktor-cli make-demo-song
bin=build/release/bin
"$bin/make-demo-song" build/release/demo.rcp
"$bin/taktor-cli" info build/release/demo.rcp
echo
"$bin/taktor-cli" play --port-a "Built-in Synth" build/release/demo.rcp
