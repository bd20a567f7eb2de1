// The demo song bundled with Taktor: "夜明けのテーマ" (Theme of Dawn), an original piece of
// about 75 seconds for flute, strings, bass, electric piano and drums, written out by code.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace taktor::tools {

// Track layout of the demo song.
enum DemoTrack { kMelodyTrack = 0, kStringsTrack, kBassTrack, kPianoTrack, kDrumTrack };
constexpr int kDemoTrackCount = 5;

test::SongBuilder ComposeDemoSong();

}  // namespace taktor::tools
