// The GS reverb and chorus types (macros) and send levels as FluidSynth's reverb and chorus
// settings. A GS module's power-on effects (Hall 2 and Chorus 3, both at level 64) are
// FluidSynth's own defaults, so that a song that sets no effect sounds as it always did; the
// other types are placed around them (smaller rooms, a brighter plate, sparse delays).
#pragma once

namespace taktor::platform {

struct ReverbSetting {
  double roomSize, damping, width;
};
struct ChorusSetting {
  int voices;
  double speedHz, depthMs;
};

constexpr int kGsDefaultReverbMacro = 4;
constexpr int kGsDefaultChorusMacro = 2;
constexpr int kGsDefaultEffectLevel = 64;

// Macro 0..7 (values above 7 are taken as 7).
ReverbSetting GsReverb(int macro);
ChorusSetting GsChorus(int macro);
// FluidSynth's reverb level (0..1) and chorus level (0..10) for a GS level 0..127.
double GsReverbLevel(int level);
double GsChorusLevel(int level);

}  // namespace taktor::platform
