// How fast the built-in synth renders, as a multiple of real time: first silence with no events
// (the fixed cost of mixing and effects), then a dense stream of notes on all 16 channels, in the
// same process, and the ratio of the two.
//
//   synth_render_bench [soundfont] [seconds of audio per run]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/devices/soundfont.h"
#include "platform/devices/synth_renderer.h"

namespace {

using taktor::platform::SynthRenderer;
constexpr double kRate = 44100;
constexpr size_t kBlock = 64;  // frames per render call, as an audio driver would ask

// A new note every `kNoteEveryBlocks` blocks on each channel, each held for `kHoldBlocks` blocks:
// about 16 * 86 / 8 = 170 notes a second, with well over a hundred voices sounding.
constexpr int kNoteEveryBlocks = 8;
constexpr int kHoldBlocks = 64;

struct Result {
  double seconds;  // wall-clock time
  double audio;    // seconds of audio rendered
};

Result Run(SynthRenderer& synth, double audioSeconds, bool notes) {
  const size_t blocks = static_cast<size_t>(audioSeconds * kRate / kBlock);
  std::vector<int16_t> out(kBlock * 2);
  std::vector<uint8_t> pendingOff[kHoldBlocks];
  const auto start = std::chrono::steady_clock::now();
  for (size_t b = 0; b < blocks; ++b) {
    if (notes) {
      std::vector<uint8_t>& offs = pendingOff[b % kHoldBlocks];
      for (size_t i = 0; i + 1 < offs.size(); i += 2) {
        const uint8_t off[3] = {static_cast<uint8_t>(0x80 | offs[i]), offs[i + 1], 0x40};
        synth.Send(off, 3);
      }
      offs.clear();
      if (b % kNoteEveryBlocks == 0) {
        for (uint8_t ch = 0; ch < 16; ++ch) {
          const uint8_t key = static_cast<uint8_t>(36 + (b / kNoteEveryBlocks * 7 + ch * 5) % 60);
          const uint8_t on[3] = {static_cast<uint8_t>(0x90 | ch), key, 100};
          synth.Send(on, 3);
          offs.push_back(ch);
          offs.push_back(key);
        }
      }
    }
    synth.Render(out.data(), kBlock);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, static_cast<double>(blocks * kBlock) / kRate};
}

void Programs(SynthRenderer& synth) {
  for (uint8_t ch = 0; ch < 16; ++ch) {
    const uint8_t program[2] = {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(ch * 8)};
    synth.Send(program, 2);
  }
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
  SynthRenderer synth;
  if (!synth.Open(soundfont, kRate)) {
    std::fprintf(stderr, "%s\n", synth.Error().c_str());
    return 1;
  }
  Programs(synth);
  Run(synth, 1.0, false);  // warm up
  const Result silence = Run(synth, audioSeconds, false);
  const Result dense = Run(synth, audioSeconds, true);
  const double silenceSpeed = silence.audio / silence.seconds;
  const double denseSpeed = dense.audio / dense.seconds;
  std::printf("SoundFont: %s, %.0f Hz, %.1f s of audio per run, %zu-frame blocks\n",
              soundfont.c_str(), kRate, audioSeconds, kBlock);
  std::printf("silence (no events):   %8.1f x real time\n", silenceSpeed);
  std::printf("dense notes (16 ch):   %8.1f x real time\n", denseSpeed);
  std::printf("dense / silence cost:  %8.2f\n", silenceSpeed / denseSpeed);
  return 0;
}
