// Load and a whole offline render of arbitrary song files into a Standard MIDI File, bounded by
// ticks and messages so that every run is short. Every file written is read back strictly:
// chunk sizes, event lengths and data bytes, the end of every track, the division, the tracks,
// and that the render kept to its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/render/mid_export.h"
#include "fuzz/engine_host.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/smf_check.h"
#include "taktor/taktor_ex.h"

namespace taktor::fuzz {
namespace {

constexpr uint32_t kMaxTicks = 3000;
constexpr uint64_t kMaxMessages = 3000;
// Beyond the bound: the rest of the block that reached it, the pre-roll, and a note-off for
// every note that may still sound.
constexpr size_t kMessagesBeyondBound = 1024 + 1024 + 2 * 16 * 128 * 255;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

// The reset choices come from a byte of the title, so that the fuzzer reaches both (and the
// track layout, below).
render::OfflineOptions Options(const uint8_t* data, size_t size) {
  render::OfflineOptions options;
  options.maxTicks = kMaxTicks;
  options.maxMessages = kMaxMessages;
  const uint8_t choice = size > 32 ? data[32] : 0;
  options.resets = (choice & 0x01) != 0;
  options.resetMask[0] =
      ((choice & 0x02) != 0 ? RESET_GS : 0) | ((choice & 0x04) != 0 ? RESET_ALL_CONTROLLERS : 0);
  options.resetMask[1] = (choice & 0x08) != 0 ? RESET_GM : 0;
  return options;
}

void CheckExport(const render::MidExportResult& result, const render::OfflineOptions& options,
                 const render::MidOptions& mid, const std::string& out) {
  FUZZ_CHECK(result.written, "a loaded song is exported: " + result.error);
  SmfSummary smf;
  std::string error;
  FUZZ_CHECK(CheckSmf(ReadFile(out), &smf, &error), "the file written: " + error);
  FUZZ_CHECK(smf.division == std::clamp<uint16_t>(result.render.timebase, 1, 0x7FFF),
             "the division is the song's timebase");
  // A conductor track, then one per port used (merged), or per port and song track used.
  const size_t most = mid.mergePorts ? 3 : 3 + engine::kTrackCount;
  FUZZ_CHECK(smf.tracks.size() >= 2 && smf.tracks.size() <= most,
             "a conductor track and the tracks used: " + std::to_string(smf.tracks.size()));
  FUZZ_CHECK(smf.tracks[0].channelMessages == 0 && smf.tracks[0].exclusives == 0,
             "the conductor track holds no messages");
  // Song tick T is output tick preRollTicks + T at most; the cut releases notes one tick on.
  const uint64_t tickBound = uint64_t{result.render.preRollTicks} + options.maxTicks + 1;
  size_t messages = 0;
  for (const SmfTrackSummary& track : smf.tracks) {
    FUZZ_CHECK(options.maxTicks == 0 || track.lastTick <= tickBound,
               "a track ends at tick " + std::to_string(track.lastTick) + ", beyond the bound " +
                   std::to_string(tickBound));
    messages += track.channelMessages + track.exclusives;
  }
  FUZZ_CHECK(options.maxMessages == 0 || messages <= options.maxMessages + kMessagesBeyondBound,
             std::to_string(messages) + " messages, beyond the bound");
}

}  // namespace
}  // namespace taktor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace taktor::fuzz;
  OpenEngineOnce();
  const std::string song = WriteScratchFile("song.rcp", data, size);
  const std::string out = ScratchFolder() + "/song.mid";
  std::remove(out.c_str());
  const taktor::render::OfflineOptions options = Options(data, size);
  taktor::render::MidOptions mid;
  mid.mergePorts = size > 32 && (data[32] & 0x10) != 0;
  const taktor::render::MidExportResult result = taktor::render::ExportMid(song, out, options, mid);
  if (result.render.code == 0) {
    CheckExport(result, options, mid, out);
  } else {
    FUZZ_CHECK(!result.written && !Exists(out), "a song that does not load writes no file");
  }
  DropSong();
  return 0;
}
