#include "engine/render/mid_export.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/song_view.h"
#include "platform/devices/smf_writer.h"

namespace taktor::render {
namespace {

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaSequenceName = 0x03;
constexpr uint8_t kMetaPort = 0x21;
constexpr uint32_t kMaxTempo = 0xFFFFFF;  // µs per quarter note in a tempo event

// Collects the render, because the file's division (the song's timebase) and the ports the
// song uses are known only once it has run.
class MidSink : public OfflineSink {
 public:
  void Message(int port, OfflinePosition at, const uint8_t* msg, size_t n, bool preRoll) override {
    Port& p = ports_[port];
    p.messages.push_back(
        {at.tick, static_cast<uint32_t>(p.bytes.size()), static_cast<uint32_t>(n)});
    p.bytes.insert(p.bytes.end(), msg, msg + n);
    if (!preRoll) {
      p.used = true;
    }
  }

  void TickLength(OfflinePosition at, uint32_t usPerTick) override {
    tempos_.push_back({at.tick, usPerTick});
  }

  // The conductor track's tempo events: a quarter note lasts timebase ticks of usPerTick, so
  // every tick of the file lasts exactly as long as in playback. A tempo event holds 24 bits;
  // quarters slower than that (a few beats per minute) are written as the slowest it can hold.
  void WriteTempos(platform::SmfWriter& smf, uint16_t timebase) const {
    for (const TempoChange& t : tempos_) {
      const uint64_t usPerQuarter = uint64_t{t.usPerTick} * timebase;
      smf.Tempo(0, t.tick, static_cast<uint32_t>(std::min<uint64_t>(usPerQuarter, kMaxTempo)));
    }
  }

  // One track per used port, A before B (port A alone when the song sends nothing at all).
  void WritePortTracks(platform::SmfWriter& smf) const {
    bool any = ports_[0].used || ports_[1].used;
    for (int p = 0; p < 2; ++p) {
      if (any ? !ports_[p].used : p != 0) {
        continue;
      }
      int track = smf.AddTrack();
      uint8_t portNumber = static_cast<uint8_t>(p);
      smf.Meta(track, 0, kMetaPort, &portNumber, 1);
      // Named, so that sequencers show which port a track is for.
      const std::string name = p == 0 ? "Port A" : "Port B";
      smf.Meta(track, 0, kMetaSequenceName, reinterpret_cast<const uint8_t*>(name.data()),
               name.size());
      const Port& port = ports_[p];
      for (const Stored& m : port.messages) {
        smf.Message(track, m.tick, port.bytes.data() + m.offset, m.length);
      }
    }
  }

 private:
  struct Stored {
    uint32_t tick;
    uint32_t offset;
    uint32_t length;
  };
  struct Port {
    std::vector<Stored> messages;
    std::vector<uint8_t> bytes;
    bool used = false;
  };
  struct TempoChange {
    uint32_t tick;
    uint32_t usPerTick;
  };
  Port ports_[2];
  std::vector<TempoChange> tempos_;
};

// Title as the sequence name, memo lines as text events: the song's own bytes.
void WriteSongTexts(platform::SmfWriter& smf, const SongView& song) {
  const std::string& title = song.title;
  smf.Meta(0, 0, kMetaSequenceName, reinterpret_cast<const uint8_t*>(title.data()), title.size());
  for (const std::string& line : song.memoLines) {
    smf.Meta(0, 0, kMetaText, reinterpret_cast<const uint8_t*>(line.data()), line.size());
  }
}

}  // namespace

MidExportResult ExportMid(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options) {
  MidExportResult result;
  MidSink sink;
  result.render = RenderOffline(songPath.c_str(), options, sink);
  if (result.render.code != 0) {
    return result;
  }
  platform::SmfWriter smf(result.render.timebase);
  smf.AddTrack();
  WriteSongTexts(smf, *LoadedSong());
  sink.WriteTempos(smf, result.render.timebase);
  sink.WritePortTracks(smf);
  result.written = smf.WriteFile(outPath, &result.error);
  return result;
}

}  // namespace taktor::render
