// Load, preparation and scan of arbitrary song files (RCP of 18 or 36 tracks, RCP3.0) through
// TaktorLoad. Beyond running clean
// under the sanitizers, every run checks the loader against the file format: the result code a
// file must get, and on success a song that holds the file's header and tracks byte for byte,
// and a scan that ends as one that reads every event.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "engine/song/tempo_map.h"
#include "fuzz/engine_host.h"
#include "fuzz/fuzz_support.h"
#include "taktor/taktor_ex.h"

namespace taktor::fuzz {
namespace {

using engine::g_engine;
using engine::kHeaderSize;
using engine::kMaxTrackCount;

struct TrackSpan {
  size_t offset;
  uint32_t size;  // 0: an empty track after an editor's trailer or the end of the file
};

// Where a file's form keeps what the oracle needs.
struct Form {
  bool wide = false;  // RCP3.0
  int tracks = 18;
  size_t header = kHeaderSize;
  size_t trackHeader = engine::kTrackHeaderSize;
  size_t eventSize = 4;
};

bool IsTrailer(const uint8_t* data, size_t size, size_t at) {
  return size - at >= 4 && std::memcmp(data + at, "RCFW", 4) == 0;
}

// What the loader must answer for a file, and where its tracks lie when it loads.
int16_t ExpectedResult(const uint8_t* data, size_t size, Form& form,
                       TrackSpan (&tracks)[kMaxTrackCount]) {
  if (size < kHeaderSize) {
    return ERR_NOT_RCP;
  }
  if (engine::IsRcpSignature(data)) {
    form.tracks = data[engine::kTrackCountOffset] == 36 ? 36 : 18;
  } else if (engine::IsRcp3Signature(data)) {
    if (size < engine::kRcp3HeaderSize) {
      return ERR_NOT_RCP;
    }
    const uint16_t count = engine::ReadU16(data + 520);
    if (count != 18 && count != 36) {
      return ERR_NOT_RCP;
    }
    form = {true, count, engine::kRcp3HeaderSize, engine::kRcp3TrackHeaderSize, 6};
  } else {
    return ERR_NOT_RCP;
  }
  // The classic 18-track RCP file takes no trailer; the larger forms end their tracks there,
  // and at the end of a file cut short after a whole track.
  const bool trailerAllowed = form.wide || form.tracks == 36;
  const size_t fieldSize = form.wide ? 4 : 2;
  size_t at = form.header;
  for (int t = 0; t < form.tracks; ++t) {
    const int16_t cutShort = trailerAllowed && t > 0 ? 0 : ERR_FILE_READ;
    if (size - at < fieldSize) {
      return cutShort;
    }
    const uint32_t trackSize = form.wide ? engine::ReadU32(data + at) : engine::ReadU16(data + at);
    const uint32_t minSize = form.wide ? engine::kRcp3MinTrackSize : engine::kMinTrackSize;
    const uint32_t maxSize = form.wide ? engine::kRcp3MaxTrackSize : engine::kMaxTrackSize;
    if (trackSize < minSize || trackSize > maxSize ||
        (trackSize - form.trackHeader) % form.eventSize != 0) {
      if (trailerAllowed && IsTrailer(data, size, at)) {
        return 0;  // the rest are empty
      }
      return ERR_BAD_TRACK;
    }
    if (size - at < trackSize) {
      return cutShort;
    }
    const uint8_t last = data[at + trackSize - form.eventSize];
    if (last != 0xFE && last != 0xFF) {
      return ERR_BAD_TRACK;
    }
    tracks[t] = {at, trackSize};
    at += trackSize;
  }
  return 0;
}

void CheckLoadedSong(const uint8_t* data, const Form& form,
                     const TrackSpan (&tracks)[kMaxTrackCount]) {
  const engine::SongBlock* song = g_engine.songBlock;
  FUZZ_CHECK(song != nullptr, "a successful load leaves a song");
  FUZZ_CHECK(song->trackCount == form.tracks, "the song's track count");
  FUZZ_CHECK(std::memcmp(song->header, data, form.header) == 0, "the header byte for byte");
  // The link field of a same-measure event, which preparation fills in.
  const size_t linkAt = form.wide ? 4 : 2;
  for (int t = 0; t < form.tracks; ++t) {
    const engine::TrackSlot& slot = song->trackSlots[t];
    const TrackSpan& span = tracks[t];
    FUZZ_CHECK(slot.memory != nullptr && slot.pointer == slot.memory,
               "track " + std::to_string(t) + " is loaded and addressable");
    if (span.size == 0) {
      continue;  // an empty track after a trailer
    }
    // As in the file, but for the end of track written as FF (kept as FE) and the link
    // fields of same-measure events.
    std::vector<uint8_t> expected(data + span.offset, data + span.offset + span.size);
    expected[span.size - form.eventSize] = 0xFE;
    for (size_t at = form.trackHeader; at + form.eventSize <= span.size && expected[at] != 0xFE;
         at += form.eventSize) {
      if (expected[at] == 0xFC) {
        expected[at + linkAt] = slot.memory[at + linkAt];
        expected[at + linkAt + 1] = slot.memory[at + linkAt + 1];
      }
    }
    FUZZ_CHECK(std::memcmp(slot.memory, expected.data(), span.size) == 0,
               "track " + std::to_string(t) + " byte for byte");
  }

  uint16_t tempo = 0;
  const uint16_t headerTempo =
      form.wide ? engine::ReadU16(data + 524) : uint16_t{data[engine::kTempoOffset]};
  FUZZ_CHECK(TaktorGetWord(kClient, PROP_SONG_TEMPO, &tempo) == 0 && tempo == headerTempo,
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

// What the scan leaves that the song's length and playback start depend on: the length, the
// closing tempo, the tempo map (in ring A) and every track's length and end state.
std::vector<uint8_t> ScanOutcome() {
  std::vector<uint8_t> out;
  auto put = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  const uint64_t length = g_engine.songLengthUs;
  const uint32_t usPerTick = g_engine.usPerTick.load();
  const int16_t tempo[3] = {g_engine.tempoRatio.load(), g_engine.tempoTarget.load(),
                            g_engine.tempoStep.load()};
  const uint64_t live = g_engine.liveTrackMask.load();
  put(&length, sizeof length);
  put(&usPerTick, sizeof usPerTick);
  put(tempo, sizeof tempo);
  put(&live, sizeof live);
  put(g_engine.outputRing[0]->data, (engine::kTempoMapCapacity + 1) * engine::kTempoMapEntrySize);
  for (const engine::TrackState& t : engine::SongTracks()) {
    put(&t.lengthTicks, sizeof t.lengthTicks);
    put(&t.currentEvent, sizeof t.currentEvent);
    put(&t.sameMeasureReturn, sizeof t.sameMeasureReturn);
    put(&t.loopDepth, sizeof t.loopDepth);
    put(&t.active, sizeof t.active);
    put(&t.channel, sizeof t.channel);
    put(&t.errorCode, sizeof t.errorCode);
    for (int i = 0; i < t.loopDepth; ++i) {
      const engine::LoopFrame& f = t.loopStack[i];
      put(&f.loopStart, sizeof f.loopStart);
      put(&f.loopEnd, sizeof f.loopEnd);
      put(&f.savedReturn, sizeof f.savedReturn);
      put(&f.startTick, sizeof f.startTick);
      put(&f.remaining, sizeof f.remaining);
      put(&f.passStartTick, sizeof f.passStartTick);
      put(&f.passTempoChanges, sizeof f.passTempoChanges);
    }
  }
  return out;
}

// A scan that counted repeats at once must end as one that reads every event. Both are run
// again with a smaller event budget, so that reading every event stays quick.
void CheckCountedScan() {
  if (engine::ScanEventsCounted() == 0) {
    return;
  }
  engine::SetScanEventBudget(200000);
  engine::PrepareSong();
  engine::ScanSong();
  const std::vector<uint8_t> counted = ScanOutcome();
  engine::SetScanCountsRepeats(false);
  engine::PrepareSong();
  engine::ScanSong();
  const std::vector<uint8_t> read = ScanOutcome();
  engine::SetScanCountsRepeats(true);
  engine::SetScanEventBudget(0);
  FUZZ_CHECK(counted == read, "a scan that counts repeats ends as one that reads every event");
}

}  // namespace
}  // namespace taktor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace taktor::fuzz;
  OpenEngineOnce();
  const std::string path = WriteScratchFile("song.rcp", data, size);
  TrackSpan tracks[taktor::engine::kMaxTrackCount] = {};
  Form form;
  const int16_t expected = ExpectedResult(data, size, form, tracks);
  const int16_t result = TaktorLoad(kClient, path.c_str());
  FUZZ_CHECK(result == expected, "load result " + std::to_string(result) + ", the file calls for " +
                                     std::to_string(expected));
  if (result == 0) {
    CheckLoadedSong(data, form, tracks);
    CheckCountedScan();
  } else {
    FUZZ_CHECK(taktor::engine::g_engine.songBlock == nullptr, "a failed load leaves no song");
  }
  DropSong();
  return 0;
}
