#include "engine/render/song_view.h"

#include "engine/engine_state.h"
#include "engine/render/song_text.h"

namespace taktor::render {
namespace {

using engine::g_engine;

constexpr size_t kCommentOffset = 8;
constexpr size_t kCommentSize = 36;

int EventCount(const uint8_t* track) {
  const uint16_t size = engine::ReadU16(track);
  return size >= engine::kMinTrackSize ? static_cast<int>((size - engine::kTrackHeaderSize) / 4) - 1
                                       : 0;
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
  for (int t = 0; t < engine::kTrackCount; ++t) {
    song.tracks.push_back(ViewTrack(g_engine.songBlock->trackSlots[t].pointer));
  }
  return song;
}

}  // namespace taktor::render
