// How fast the built-in synth renders, as a multiple of real time, under the settings that
// matter for speed: frames per render call (64 as an audio driver asks, 4096 as the .wav export
// renders between messages), render threads and polyphony. For each setting, first silence with
// no events (the fixed cost of mixing, reverb and chorus), then a dense stream of notes on all
// 16 channels, in the same process.
//
//   synth_render_bench [soundfont] [seconds of audio per run, default 20]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/soundfont.h"
#include "platform/audio/synth_renderer.h"

namespace {

using taktor::platform::SynthOptions;
using taktor::platform::SynthRenderer;
constexpr double kRate = 44100;
constexpr size_t kNoteFrames = 64;  // the note stream's time grid

// A new note every `kNoteEvery` grid steps on each channel, each held for `kHold` steps: the
// grid has 44100 / 64 = 689 steps a second, so 16 * 689 / 64 = 172 notes a second, each held
// for 0.37 s, with well over a hundred voices sounding.
constexpr int kNoteEvery = 64;
constexpr int kHold = 256;

struct Setting {
  const char* name;
  size_t blockFrames;  // frames per render call
  SynthOptions synth;
};

// Renders `audioSeconds` and returns the speed as a multiple of real time. With `notes`, the
// stream's messages go in at their grid step and the audio between two steps that carry
// messages is rendered in calls of at most `blockFrames` frames.
double Run(const std::string& soundfont, const Setting& setting, double audioSeconds, bool notes) {
  SynthRenderer synth;
  if (!synth.Open(soundfont, kRate, setting.synth)) {
    std::fprintf(stderr, "%s\n", synth.Error().c_str());
    std::exit(1);
  }
  for (uint8_t ch = 0; ch < 16; ++ch) {
    const uint8_t program[2] = {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(ch * 8)};
    synth.Send(program, 2);
  }
  const size_t steps = static_cast<size_t>(audioSeconds * kRate / kNoteFrames);
  std::vector<int16_t> out(std::max(setting.blockFrames, kNoteFrames * kNoteEvery) * 2);
  std::vector<uint8_t> pendingOff[kHold];
  const auto start = std::chrono::steady_clock::now();
  size_t due = 0;  // frames to render before the next messages
  auto render = [&] {
    while (due > 0) {
      const size_t n = std::min(due, setting.blockFrames);
      synth.Render(out.data(), n);
      due -= n;
    }
  };
  for (size_t s = 0; s < steps; ++s) {
    std::vector<uint8_t>& offs = pendingOff[s % kHold];
    const bool starts = s % kNoteEvery == 0;
    if (notes && (starts || !offs.empty())) {
      render();
      for (size_t i = 0; i + 1 < offs.size(); i += 2) {
        const uint8_t off[3] = {static_cast<uint8_t>(0x80 | offs[i]), offs[i + 1], 0x40};
        synth.Send(off, 3);
      }
      offs.clear();
      for (uint8_t ch = 0; starts && ch < 16; ++ch) {
        const uint8_t key = static_cast<uint8_t>(36 + (s / kNoteEvery * 7 + ch * 5) % 60);
        const uint8_t on[3] = {static_cast<uint8_t>(0x90 | ch), key, 100};
        synth.Send(on, 3);
        offs.push_back(ch);
        offs.push_back(key);
      }
    }
    due += kNoteFrames;
  }
  render();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(steps * kNoteFrames) / kRate / wall;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wanted = argc > 1 ? argv[1] : "/usr/share/sounds/sf2/TimGM6mb.sf2";
  const std::string soundfont = taktor::platform::FindSoundFont(wanted);
  const double audioSeconds = argc > 2 ? std::atof(argv[2]) : 20.0;
  if (soundfont.empty()) {
    std::fprintf(stderr, "no SoundFont found\n");
    return 1;
  }
  const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  const SynthOptions realTime;  // as the built-in synth device plays
  SynthOptions offline = realTime;
  offline.threadSafe = false;
  SynthOptions threads = offline;
  threads.cpuCores = cores;
  SynthOptions fewer = threads;
  fewer.polyphony = 128;
  const Setting settings[] = {
      {"64-frame calls, 256 voices, 1 thread", 64, realTime},
      {"4096-frame calls, 256 voices, 1 thread", 4096, offline},
      {"4096-frame calls, 256 voices, threads", 4096, threads},
      {"4096-frame calls, 128 voices, threads", 4096, fewer},
  };
  std::printf("SoundFont: %s, %.0f Hz, %.1f s of audio per run, %d threads where threads\n",
              soundfont.c_str(), kRate, audioSeconds, cores);
  std::printf("%-40s %12s %12s %8s\n", "setting", "silence", "dense", "cost");
  Run(soundfont, settings[0], 1.0, true);  // warm up
  for (const Setting& setting : settings) {
    const double silence = Run(soundfont, setting, audioSeconds, false);
    const double dense = Run(soundfont, setting, audioSeconds, true);
    std::printf("%-40s %10.1f x %10.1f x %8.2f\n", setting.name, silence, dense, silence / dense);
  }
  return 0;
}
