#include "platform/audio/synth_effects.h"

#include <algorithm>

namespace taktor::platform {
namespace {

// FluidSynth's default reverb level and chorus level, reached at the GS level 64.
constexpr double kReverbLevelAt64 = 0.9;
constexpr double kChorusLevelAt64 = 2.0;

// Room 1, Room 2, Room 3, Hall 1, Hall 2, Plate, Delay, Panning Delay.
constexpr ReverbSetting kReverbs[8] = {
    {0.05, 0.40, 0.40}, {0.08, 0.30, 0.45}, {0.12, 0.20, 0.50}, {0.16, 0.10, 0.50},
    {0.20, 0.00, 0.50}, {0.30, 0.00, 0.80}, {0.50, 0.60, 0.30}, {0.50, 0.60, 1.00},
};
// Chorus 1..4, Feedback Chorus, Flanger, Short Delay, Short Delay (feedback).
constexpr ChorusSetting kChoruses[8] = {
    {3, 0.40, 4.0},  {3, 0.30, 6.0}, {3, 0.30, 8.0}, {3, 0.50, 12.0},
    {4, 0.30, 10.0}, {2, 0.15, 2.0}, {1, 0.10, 1.0}, {2, 0.10, 1.5},
};

int Macro(int macro) {
  return std::clamp(macro, 0, 7);
}

}  // namespace

ReverbSetting GsReverb(int macro) {
  return kReverbs[Macro(macro)];
}

ChorusSetting GsChorus(int macro) {
  return kChoruses[Macro(macro)];
}

double GsReverbLevel(int level) {
  return std::min(1.0, kReverbLevelAt64 * std::clamp(level, 0, 127) / kGsDefaultEffectLevel);
}

double GsChorusLevel(int level) {
  return kChorusLevelAt64 * std::clamp(level, 0, 127) / kGsDefaultEffectLevel;
}

}  // namespace taktor::platform
