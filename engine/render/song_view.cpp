#include "engine/render/song_view.h"

#include "engine/engine_state.h"
#include "engine/render/song_text.h"

namespace taktor::render {
namespace {

using engine::g_engine;

constexpr size_t kCommentOffset = 8;
constexpr size_t kCommentSize = 36;
constexpr size_t kBeatNumeratorOffset = 450;
constexpr size_t kBeatDenominatorOffset = 451;
constexpr size_t kKeyOffset = 452;

int EventCount(const uint8_t* track) {
  const uint16_t size = engine::ReadU16(track);
  return size >= engine::kMinTrackSize ? static_cast<int>((size - engine::kTrackHeaderSize) / 4) - 1
                                       : 0;
}

// True when the track holds a loop end of count 0 after a loop start.
bool LoopsForEver(const uint8_t* track) {
  const int events = EventCount(track);
  const uint8_t* event = track + engine::kTrackHeaderSize;
  bool open = false;
  for (int i = 0; i < events; ++i, event += 4) {
    if (event[0] == 0xF9) {
      open = true;
    } else if (event[0] == 0xF8 && event[1] == 0 && open) {
      return true;
    }
  }
  return false;
}

TrackView ViewTrack(const uint8_t* track) {
  TrackView view;
  if (track == nullptr) {
    return view;
  }
  view.present = true;
  view.channelByte = track[4];
  view.keyByte = track[5];
  view.stepShift = static_cast<int8_t>(track[6]);
  view.muted = (track[7] & 1) != 0;
  view.comment = TrimField(reinterpret_cast<const char*>(track) + kCommentOffset, kCommentSize);
  view.eventCount = EventCount(track);
  return view;
}

}  // namespace

std::optional<SongView> LoadedSong() {
  if (g_engine.songBlock == nullptr) {
    return std::nullopt;
  }
  const uint8_t* header = g_engine.songBlock->header;
  const char* text = reinterpret_cast<const char*>(header);
  SongView song;
  song.title = TrimField(text + engine::kTitleOffset, engine::kTitleSize);
  song.memoLines = MemoLines(text + engine::kMemoOffset);
  song.timebase = g_engine.timebase;
  song.tempo = header[engine::kTempoOffset];
  song.playBias = header[engine::kPlayBiasOffset];
  song.beatNumerator = header[kBeatNumeratorOffset];
  song.beatDenominator = header[kBeatDenominatorOffset];
  song.key = header[kKeyOffset];
  for (int t = 0; t < engine::kTrackCount; ++t) {
    const uint8_t* track = g_engine.songBlock->trackSlots[t].pointer;
    song.tracks.push_back(ViewTrack(track));
    song.endlessLoop = song.endlessLoop || (track != nullptr && LoopsForEver(track));
  }
  return song;
}

}  // namespace taktor::render
