/*
 * Copies what the engine holds of its loaded song into plain structs, one query at a time under
 * the session's client number. LoadedSongInfo asks for the song format first and takes a failure
 * there as no song loaded. The later property queries go unchecked: Word starts from 0 and the
 * text pointers from null, so a value the engine leaves unset stays at that.
 */
#include "cli/song_info.h"

#include "cli/engine_session.h"
#include "platform/text_fields.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

constexpr uint16_t kClient = EngineSession::kClient;

uint16_t Word(uint16_t id) {
  uint16_t value = 0;
  TaktorGetWord(kClient, id, &value);
  return value;
}

TrackInfo TrackOf(const TaktorTrackInfo& t) {
  TrackInfo track;
  track.present = t.present != 0;
  track.channelByte = t.channelByte;
  track.keyByte = t.keyByte;
  track.stepShift = t.stepShift;
  track.muted = t.muted != 0;
  track.comment = t.comment;
  track.eventCount = static_cast<int>(t.eventCount);
  return track;
}

}  // namespace

std::optional<SongInfo> LoadedSongInfo() {
  uint16_t format = 0;
  if (TaktorGetWord(kClient, PROP_SONG_FORMAT, &format) != 0) {
    return std::nullopt;
  }
  SongInfo song;
  song.rcp3 = format == TAKTOR_SONG_RCP3;
  song.trackCount = Word(PROP_TRACK_COUNT);
  const char* title = nullptr;
  const char* memo = nullptr;
  TaktorGetLong(kClient, PROP_TITLE, &title);
  TaktorGetLong(kClient, PROP_MEMO, &memo);
  if (title != nullptr) {
    song.title = platform::TrimField(title, Word(PROP_TITLE_SIZE));
  }
  if (memo != nullptr) {
    song.memoLines = platform::MemoLines(memo, Word(PROP_MEMO_LINE_SIZE));
  }
  song.timebase = Word(PROP_TIMEBASE);
  song.tempo = Word(PROP_SONG_TEMPO);
  song.playBias = static_cast<uint8_t>(Word(PROP_PLAY_BIAS));
  // Both halves of the time signature come in one word: 0x0608 gives 6 beats and unit 8.
  const uint16_t stored = Word(PROP_STORED_TIME_SIGNATURE);
  song.beatNumerator = static_cast<uint8_t>(stored >> 8);
  song.beatDenominator = static_cast<uint8_t>(stored & 0xFF);
  song.key = static_cast<uint8_t>(Word(PROP_KEY));
  song.portsUsed = Word(PROP_PORTS_USED);
  // The first track that cannot be read ends the walk, so `tracks` may hold fewer entries than
  // trackCount says.
  for (int t = 0; t < song.trackCount; ++t) {
    TaktorTrackInfo info{};
    if (TaktorGetTrackInfo(kClient, static_cast<uint16_t>(t), &info) != 0) {
      break;
    }
    song.tracks.push_back(TrackOf(info));
    song.endlessLoop = song.endlessLoop || info.loopsForever != 0;
  }
  return song;
}

std::vector<ControlFileInfo> LoadedControlFileInfo() {
  std::vector<ControlFileInfo> files;
  TaktorControlFileInfo info{};
  // The first index the engine refuses ends the list. `info` is reused for each call, so its texts
  // are copied into strings before the next one.
  for (uint16_t i = 0; TaktorGetControlFile(kClient, i, &info) == 0; ++i) {
    files.push_back(
        {info.gsd != 0, info.port == 0 ? 'A' : 'B', info.name, info.found != 0, info.refusal});
  }
  return files;
}

}  // namespace taktor::cli
