/*
 * Builds a description of the loaded song from the engine's song block and track slots, without
 * changing either. LoadedSong reads the header and then views each slot; a track's event count
 * limits the scan for endless loops, and one endless track marks the whole song. SendsOnPortB
 * works on a finished view alone. The views read the engine's global state, so the song must stay
 * loaded while LoadedSong runs.
 */
#include "engine/render/song_view.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/song/event_commands.h"
#include "engine/song/song_header.h"
#include "engine/song/track_events.h"
#include "engine/song/track_ports.h"
#include "platform/text_fields.h"

namespace taktor::render {
namespace {

using engine::g_engine;

// The last event is left out of the count: 40 bytes after the header at 4 bytes per event give 10
// - 1 = 9. The size test comes first because the unsigned subtraction would wrap on a shorter
// slot.
int EventCount(const engine::TrackSlot& slot) {
  const size_t header = engine::TrackHeaderSize();
  return slot.size > header ? static_cast<int>((slot.size - header) / g_engine.eventSize) - 1 : 0;
}

// True when the track holds a loop end of count 0 after a loop start.
bool LoopsForEver(const engine::TrackSlot& slot) {
  const int events = EventCount(slot);
  const uint8_t* event = slot.pointer + engine::TrackHeaderSize();
  bool open = false;
  for (int i = 0; i < events; ++i, event = engine::NextEvent(event)) {
    const engine::TrackEvent e = engine::ReadEvent(event);
    if (e.command == engine::command::kLoopStart) {
      open = true;
    } else if (e.command == engine::command::kLoopEnd && e.step == 0 && open) {
      // In a loop end, `step` holds the repeat count, and 0 means without end. An end with no
      // start before it is passed over.
      return true;
    }
  }
  return false;
}

TrackView ViewTrack(const engine::TrackSlot& slot) {
  TrackView view;
  // An empty slot keeps the view's defaults; everything below reads through the pointer.
  if (slot.pointer == nullptr) {
    return view;
  }
  const engine::TrackHeaderFields fields = engine::ReadTrackHeader(slot.pointer);
  view.present = true;
  view.channelByte = fields.channel;
  view.keyByte = fields.key;
  view.stepShift = fields.stepShift;
  view.muted = (fields.mode & 1) != 0;
  view.comment =
      platform::TrimField(reinterpret_cast<const char*>(fields.name), engine::kTrackNameSize);
  view.eventCount = EventCount(slot);
  view.ports = engine::TrackPorts(slot.pointer, slot.size);
  view.loopsForEver = LoopsForEver(slot);
  return view;
}

}  // namespace

std::optional<SongView> LoadedSong() {
  if (g_engine.songBlock == nullptr) {
    return std::nullopt;
  }
  const engine::SongBlock& block = *g_engine.songBlock;
  const engine::HeaderText text = engine::SongHeaderText(block);
  SongView song;
  song.rcp3 = block.format == engine::SONG_FORMAT_RCP3;
  song.trackCount = block.trackCount;
  song.title = platform::TrimField(reinterpret_cast<const char*>(text.title), text.titleSize);
  song.memoLines = platform::MemoLines(reinterpret_cast<const char*>(text.memo), text.memoLineSize);
  song.timebase = g_engine.timebase;
  song.tempo = engine::HeaderTempo(block);
  song.playBias = static_cast<uint8_t>(engine::HeaderPlayBias(block));
  song.beatNumerator = engine::HeaderBeats(block);
  song.beatDenominator = engine::HeaderBeatUnit(block);
  song.key = engine::HeaderKey(block);
  // Empty slots are added as well, so an index into `tracks` equals the slot number.
  for (int t = 0; t < block.trackCount; ++t) {
    song.tracks.push_back(ViewTrack(block.trackSlots[t]));
    song.endlessLoop = song.endlessLoop || song.tracks.back().loopsForEver;
  }
  song.controlFileOnB = engine::NamesControlFileForPortB(block);
  return song;
}

// A control file for port B is enough by itself. Otherwise a present track with events must have
// bit 1 set in its port mask: 2 or 3 counts, 1 doesn't.
bool SendsOnPortB(const SongView& song) {
  return song.controlFileOnB ||
         std::any_of(song.tracks.begin(), song.tracks.end(), [](const TrackView& t) {
           return t.present && t.eventCount > 0 && (t.ports & 2) != 0;
         });
}

}  // namespace taktor::render
