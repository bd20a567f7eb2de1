/*
 * Finds out which of the 32 channels strike notes by rendering the loaded song to a scratch MIDI
 * file, then fills a batch export with one solo render per such channel. ScanChannels reads the
 * song open in the engine while PlanStems puts the given path into the entries, so both must be
 * the same song.
 */
#include "cli/stems_export.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/engine_session.h"
#include "cli/result_text.h"
#include "platform/regular_file.h"
#include "player/core/channels/channel_usage.h"
#include "player/core/channels/instrument_names.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

// A rendered song's .mid is far below this.
constexpr size_t kMaxScanBytes = size_t{256} << 20;

// The song rendered to a .mid with one track per port, read back for its channels.
bool ScanChannels(std::array<player::ChannelUse, 32>& use) {
  char folder[] = "/tmp/taktor-stems-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::fprintf(stderr, "taktor-cli export: cannot make a temporary folder for the scan\n");
    return false;
  }
  const std::string path = std::string(folder) + "/scan.mid";
  TaktorRenderOptions options{};
  options.structSize = sizeof options;
  options.format = TAKTOR_RENDER_MID;
  options.flags = TAKTOR_RENDER_MERGE_PORTS;
  TaktorRenderResult result{};
  const int16_t rendered = TaktorRender(EngineSession::kClient, path.c_str(), &options, &result);
  std::string bytes;
  platform::FileRefusal refusal{};
  const bool read =
      rendered == 0 && platform::ReadRegularFile(path.c_str(), kMaxScanBytes, &bytes, &refusal);
  // Removed before the outcome is tested, so that a failed scan is cleaned up too; the file goes
  // first because rmdir takes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
  if (!read) {
    std::fprintf(stderr, "taktor-cli export: the song's channels could not be read: %s\n",
                 rendered != 0 ? ResultText(rendered).c_str() : "the scan was not readable");
    return false;
  }
  use = player::ReadChannelUse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

std::string ChannelTag(int index) {
  char tag[8];
  // Index 15 gives A16 and index 16 gives B01.
  std::snprintf(tag, sizeof tag, "%c%02d", index < 16 ? 'A' : 'B', index % 16 + 1);
  return tag;
}

bool PlanStems(const std::string& song, BatchExport& stems) {
  std::array<player::ChannelUse, 32> use{};
  if (!ScanChannels(use)) {
    return false;
  }
  for (int c = 0; c < 32; ++c) {
    if (!use[c].notes) {
      continue;
    }
    const std::string name =
        player::FileNamePart(player::InstrumentName(use[c].program, use[c].bankMsb, use[c].drums));
    const std::string tag = ChannelTag(c);
    // songs, targets and songOptions grow together: each stem adds one entry to all three.
    stems.songs.push_back(song);
    // No separator is added, so `folder` must already end in a slash and `extension` begin with
    // its dot.
    stems.targets.push_back(stems.folder + tag + "-" + name + stems.extension);
    // Here the number has no leading zero: index 25 is B10, and index 0 is A1 though its file says
    // A01.
    stems.songOptions.push_back({"--solo", std::string(1, tag[0]) + std::to_string(c % 16 + 1)});
  }
  stems.noun = "stems";
  return true;
}

}  // namespace taktor::cli
