// Load, preparation and scan of arbitrary song files through TaktorLoad. Beyond running clean
// under the sanitizers, every run checks the loader against the file format: the result code a
// file must get, and on success a song that holds the file's header and tracks byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/song/song_loader.h"
#include "fuzz/engine_host.h"
#include "fuzz/fuzz_support.h"
#include "taktor/taktor_ex.h"

namespace taktor::fuzz {
namespace {

using engine::g_engine;
using engine::kHeaderSize;
using engine::kTrackCount;

struct TrackSpan {
  size_t offset;
  uint16_t size;
};

// What the loader must answer for a file, and where its tracks lie when it loads.
int16_t ExpectedResult(const uint8_t* data, size_t size, TrackSpan (&tracks)[kTrackCount]) {
  if (size < kHeaderSize || !engine::IsRcpSignature(data)) {
    return ERR_NOT_RCP;
  }
  size_t at = kHeaderSize;
  for (TrackSpan& track : tracks) {
    if (size - at < 2) {
      return ERR_FILE_READ;
    }
    const uint16_t trackSize = engine::ReadU16(data + at);
    if (trackSize < engine::kMinTrackSize || trackSize > engine::kMaxTrackSize ||
        trackSize % 4 != 0) {
      return ERR_BAD_TRACK;
    }
    if (size - at < trackSize) {
      return ERR_FILE_READ;
    }
    const uint8_t last = data[at + trackSize - 4];
    if (last != 0xFE && last != 0xFF) {
      return ERR_BAD_TRACK;
    }
    track = {at, trackSize};
    at += trackSize;
  }
  return 0;
}

void CheckLoadedSong(const uint8_t* data, const TrackSpan (&tracks)[kTrackCount]) {
  const engine::SongBlock* song = g_engine.songBlock;
  FUZZ_CHECK(song != nullptr, "a successful load leaves a song");
  FUZZ_CHECK(std::memcmp(song->header, data, kHeaderSize) == 0, "the header byte for byte");
  for (int t = 0; t < kTrackCount; ++t) {
    const engine::TrackSlot& slot = song->trackSlots[t];
    const TrackSpan& span = tracks[t];
    FUZZ_CHECK(slot.memory != nullptr && slot.pointer == slot.memory,
               "track " + std::to_string(t) + " is loaded and addressable");
    // As in the file, but for the end of track written as FF (kept as FE) and the link
    // fields (bytes 2-3) of same-measure events, which preparation fills in.
    std::vector<uint8_t> expected(data + span.offset, data + span.offset + span.size);
    expected[span.size - 4u] = 0xFE;
    for (size_t at = engine::kTrackHeaderSize; at + 4 <= span.size && expected[at] != 0xFE;
         at += 4) {
      if (expected[at] == 0xFC) {
        expected[at + 2] = slot.memory[at + 2];
        expected[at + 3] = slot.memory[at + 3];
      }
    }
    FUZZ_CHECK(std::memcmp(slot.memory, expected.data(), span.size) == 0,
               "track " + std::to_string(t) + " byte for byte");
  }

  uint16_t tempo = 0;
  FUZZ_CHECK(
      TaktorGetWord(kClient, PROP_SONG_TEMPO, &tempo) == 0 && tempo == data[engine::kTempoOffset],
      "the song tempo is the header's");
  const char* title = nullptr;
  FUZZ_CHECK(TaktorGetLong(kClient, PROP_TITLE, &title) == 0 &&
                 title == reinterpret_cast<const char*>(song->header + engine::kTitleOffset),
             "the title points into the loaded header");
  uint32_t value = 0;
  FUZZ_CHECK(TaktorGetLong(kClient, PROP_SONG_LENGTH_MS, &value) == 0, "the length reads");
  FUZZ_CHECK(TaktorGetLong(kClient, PROP_ELAPSED_MS, &value) == 0 && value == 0,
             "nothing played after a load");
  uint16_t word = 0;
  FUZZ_CHECK(TaktorGetWord(kClient, PROP_CURRENT_TEMPO, &word) == 0, "the current tempo reads");
  FUZZ_CHECK(TaktorStatus(kClient) == PLAY_STOPPED, "a load leaves the song stopped");
}

}  // namespace
}  // namespace taktor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace taktor::fuzz;
  OpenEngineOnce();
  const std::string path = WriteScratchFile("song.rcp", data, size);
  TrackSpan tracks[taktor::engine::kTrackCount] = {};
  const int16_t expected = ExpectedResult(data, size, tracks);
  const int16_t result = TaktorLoad(kClient, path.c_str());
  FUZZ_CHECK(result == expected, "load result " + std::to_string(result) + ", the file calls for " +
                                     std::to_string(expected));
  if (result == 0) {
    CheckLoadedSong(data, tracks);
  } else {
    FUZZ_CHECK(taktor::engine::g_engine.songBlock == nullptr, "a failed load leaves no song");
  }
  DropSong();
  return 0;
}
