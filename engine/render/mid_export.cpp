#include "engine/render/mid_export.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/render/cut_fade.h"
#include "engine/render/song_view.h"
#include "engine/song/song_loader.h"
#include "engine/song_clock.h"
#include "platform/formats/smf_writer.h"

namespace taktor::render {
namespace {

using engine::g_engine;
using engine::MessageOrigin;

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaSequenceName = 0x03;
constexpr uint8_t kMetaChannelPrefix = 0x20;
constexpr uint8_t kMetaPort = 0x21;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;
constexpr uint32_t kMaxTempo = 0xFFFFFF;  // µs per quarter note in a tempo event
constexpr int kNoTrack = -1;

void PutText(platform::SmfWriter& smf, int track, uint8_t type, const std::string& text) {
  smf.Meta(track, 0, type, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The file's ticks a quarter: the song's timebase, within what a division can hold (1 to 32767;
// a song of timebase 0 plays with ticks of timebase 1). The tempo events use the same number,
// so every tick lasts as long as in playback whatever the division.
uint16_t FileDivision() {
  return std::clamp<uint16_t>(g_engine.timebase, 1, 0x7FFF);
}

// A tempo event holds the microseconds of `division` ticks of 3,840,000,000 / divisor µs each:
// the exact value rounded to the nearest microsecond (nothing else is rounded), within the 24
// bits of the event; slower quarters are written as the slowest.
uint32_t QuarterOf(uint64_t divisor, uint16_t division) {
  const engine::FineTime numerator = engine::FineTime{3840000000u} * division;
  const auto quarter = static_cast<uint64_t>((numerator + divisor / 2) / divisor);
  return static_cast<uint32_t>(std::clamp<uint64_t>(quarter, 1, kMaxTempo));
}

// The conductor's tempo events. A tempo event holds whole microseconds a quarter note, and the
// exact quarter seldom is whole: written as the nearest, the file would drift from playback by
// up to half a microsecond a quarter (80 us over ten minutes at 184 beats a minute). So the file's
// time is kept beside the exact one, and where they part by a quarter of a microsecond at a
// message, the quarter rounded the other way (the exact one's floor or ceiling) takes over: the
// file never strays further than that and the drift between two messages.
//
// Every message asks, so the divisions are made when the tick length or the quarter changes, and
// a message at a tick already looked at costs a comparison.
class TempoTrack {
 public:
  explicit TempoTrack(uint16_t division) : division_(division) {}

  // The tick length is 3,840,000,000 / divisor us from `tick` on.
  void Change(platform::SmfWriter& smf, uint32_t tick, uint64_t divisor) {
    Advance(tick);
    divisor_ = divisor;
    const engine::FineTime minute = engine::FineTime{kMinute} << engine::kFineShift;
    exactPerTick_ = minute / divisor;
    exactRest_ = static_cast<uint64_t>(minute % divisor);
    const engine::FineTime numerator = engine::FineTime{kMinute} * division_;
    floor_ = static_cast<uint64_t>(numerator / divisor);
    ceil_ = floor_ + (numerator % divisor == 0 ? 0 : 1);
    nearest_ = QuarterOf(divisor, division_);
    Write(smf, tick, Wanted(true));
    looked_ = false;
  }

  // A message goes out at `tick`.
  void At(platform::SmfWriter& smf, uint32_t tick) {
    if (divisor_ == 0 || (looked_ && tick <= tick_)) {
      return;
    }
    Advance(tick);
    const uint32_t wanted = Wanted(false);
    if (wanted != quarter_) {
      Write(smf, tick, wanted);
    }
    looked_ = true;  // the same question at this tick gets the same answer
  }

 private:
  // floor(n * (whole * d + rest) / d), the exact multiple of a tick's fine length.
  static engine::FineTime Ticks(uint64_t n, engine::FineTime whole, uint64_t rest, uint64_t d) {
    const engine::FineTime part = engine::FineTime{n} * rest;
    const engine::FineTime carried =
        (part >> 64) == 0 ? engine::FineTime{static_cast<uint64_t>(part) / d} : part / d;
    return engine::FineTime{n} * whole + carried;
  }

  void Advance(uint32_t tick) {
    if (divisor_ != 0 && tick > tick_) {
      const uint64_t ticks = tick - tick_;
      exact_ += Ticks(ticks, exactPerTick_, exactRest_, divisor_);
      file_ += Ticks(ticks, filePerTick_, fileRest_, division_);
    }
    tick_ = std::max(tick_, tick);
  }

  // The quarter to write: the nearest to the exact one while the file keeps to the exact time,
  // else the one rounded the other way.
  uint32_t Wanted(bool change) const {
    constexpr engine::FineTime kQuarterUs = engine::FineTime{1} << (engine::kFineShift - 2);
    uint64_t q = nearest_;
    if (file_ > exact_ + kQuarterUs) {
      q = floor_;  // the file is late: shorter quarters
    } else if (exact_ > file_ + kQuarterUs) {
      q = ceil_;
    } else if (!change && (quarter_ == floor_ || quarter_ == ceil_)) {
      q = quarter_;
    }
    return static_cast<uint32_t>(std::clamp<uint64_t>(q, 1, kMaxTempo));
  }

  void Write(platform::SmfWriter& smf, uint32_t tick, uint32_t quarter) {
    smf.Tempo(0, tick, quarter);
    quarter_ = quarter;
    const uint64_t fine = uint64_t{quarter} << engine::kFineShift;
    filePerTick_ = fine / division_;
    fileRest_ = fine % division_;
  }

  static constexpr uint64_t kMinute = 3840000000u;
  const uint16_t division_;
  uint64_t divisor_ = 0;
  uint32_t quarter_ = 0;
  uint32_t tick_ = 0;
  bool looked_ = false;  // At looked at tick_ since the last change
  engine::FineTime exact_ = 0;
  engine::FineTime file_ = 0;
  // Per tick of the exact clock and of the file's: whole fine units and the rest of a division.
  engine::FineTime exactPerTick_ = 0;
  uint64_t exactRest_ = 0;
  engine::FineTime filePerTick_ = 0;
  uint64_t fileRest_ = 0;
  // The exact quarter of the length in force rounded down, up and to the nearest.
  uint64_t floor_ = 0;
  uint64_t ceil_ = 0;
  uint64_t nearest_ = 0;
};

// The origins the interpreter announced for one port, oldest first: a queue that stays in one
// piece of memory (the interpreter is at most a ring's worth of messages ahead of the reader).
class OriginQueue {
 public:
  bool empty() const { return head_ == tags_.size(); }
  int front() const { return tags_[head_]; }
  void pop_front() {
    if (++head_ == tags_.size()) {
      tags_.clear();
      head_ = 0;
    }
  }
  void push_back(int tag) {
    if (head_ >= kCompactFrom && 2 * head_ >= tags_.size()) {
      tags_.erase(tags_.begin(), tags_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    tags_.push_back(tag);
  }

 private:
  static constexpr size_t kCompactFrom = 4096;
  std::vector<int> tags_;
  size_t head_ = 0;
};

// The time signature (numerator, a power-of-two denominator; else 4/4) and the key of the
// song's header.
void WriteSignatures(platform::SmfWriter& smf, const SongView& song) {
  uint8_t numerator = song.beatNumerator;
  uint8_t denominator = song.beatDenominator;
  int power = 0;
  while (power < 7 && (1 << power) < denominator) {
    ++power;
  }
  if (numerator == 0 || denominator == 0 || (1 << power) != denominator) {
    numerator = 4;
    power = 2;
  }
  const uint8_t clocks = static_cast<uint8_t>(std::max(96 >> power, 1));  // one beat
  const uint8_t time[4] = {numerator, static_cast<uint8_t>(power), clocks, 8};
  smf.Meta(0, 0, kMetaTimeSignature, time, sizeof time);
  const int accidentals = song.key & 0x0F;
  const int8_t sharps = static_cast<int8_t>(accidentals < 8 ? accidentals : -(accidentals - 8));
  const uint8_t key[2] = {static_cast<uint8_t>(std::clamp<int>(sharps, -7, 7)),
                          static_cast<uint8_t>((song.key & 0x10) ? 1 : 0)};
  smf.Meta(0, 0, kMetaKeySignature, key, sizeof key);
}

// Streams the render into the writer as it comes. Track 0 is the conductor; then, for each port,
// a track for what no song track wrote (the resets of the pre-roll), and one track per song
// track, or one track per port with the ports merged. Tracks that send nothing are left out.
// With a fade before the cut, the song's messages from the fade's start on wait until the render
// ends: only a render that was cut fades (a song that ends just before the cut does not).
class MidSink : public OfflineSink {
 public:
  MidSink(platform::SmfWriter& smf, const SongView& song, bool mergePorts, CutFade fade)
      : smf_(smf), merge_(mergePorts), fade_(fade) {
    std::fill(&fadeTrack_[0][0], &fadeTrack_[0][0] + sizeof fadeTrack_ / sizeof(int), kNoTrack);
    std::fill(&volume_[0][0], &volume_[0][0] + sizeof volume_, kNoVolume);
    std::fill(&noteTrack_[0][0][0], &noteTrack_[0][0][0] + sizeof noteTrack_, kNoTrack);
    std::fill(&channelTrack_[0][0], &channelTrack_[0][0] + sizeof channelTrack_, kNoTrack);
    smf_.AddTrack();
    PutText(smf_, 0, kMetaSequenceName, song.title);
    for (const std::string& line : song.memoLines) {
      PutText(smf_, 0, kMetaText, line);
    }
    WriteSignatures(smf_, song);
    for (int p = 0; p < 2; ++p) {
      portTrack_[p] = AddTrack(p == 0 ? "Port A" : "Port B", p, -1);
    }
    if (!merge_) {
      // A song track that may play on both ports gets a file track for each, named with its
      // port, so that every message sits on the port it goes to; the one it starts on first.
      for (size_t t = 0; t < song.tracks.size(); ++t) {
        const TrackView& view = song.tracks[t];
        const std::string name =
            view.comment.empty() ? "Track " + std::to_string(t + 1) : view.comment;
        const int home = (view.channelByte >> 4) & 1;
        const int channel = view.channelByte == 0xFF ? -1 : view.channelByte & 0x0F;
        const bool both = view.ports == 3;
        names_.push_back(name);
        songTrack_.push_back({kNoTrack, kNoTrack});
        for (int p : {home, 1 - home}) {
          if (p == home || both) {
            songTrack_.back()[p] = both ? AddTrack(name + (p == 0 ? " (port A)" : " (port B)"), p,
                                                   p == home ? channel : -1)
                                        : AddTrack(name, p, channel);
          }
        }
      }
      g_engine.messageOrigin.hook = &MidSink::Origin;
      g_engine.messageOrigin.user = this;
    }
  }
  ~MidSink() override { g_engine.messageOrigin = {}; }
  MidSink(const MidSink&) = delete;
  MidSink& operator=(const MidSink&) = delete;

  void Message(int port, OfflinePosition at, const uint8_t* msg, size_t n, bool preRoll) override {
    tempo_.At(smf_, at.tick);
    int track = portTrack_[port];
    if (!merge_ && !preRoll) {
      track = SongTrackFor(port, msg, n);
    }
    held_[track] = true;
    if (!preRoll) {
      used_[track] = true;
      portUsed_[port] = true;
    }
    if (!preRoll && fade_.On() && at.timeUs >= fade_.StartUs()) {
      Wait(port, track, at, msg, n);
      anchor_ = at;
      return;
    }
    anchor_ = at;
    smf_.Message(track, at.tick, msg, n);
    if (!preRoll) {
      NoteChannel(port, track, msg, n);
    }
  }

  void BlockEnd(int port, bool preRoll) override {
    if (merge_ || preRoll) {
      return;
    }
    // What the splitter did not hand over of this block (a malformed message) is dropped here,
    // so that the next block starts with its own origins.
    OriginQueue& tags = tags_[port];
    while (!tags.empty() && tags.front() != MessageOrigin::kBlockEnd) {
      tags.pop_front();
    }
    if (!tags.empty()) {
      tags.pop_front();
    }
  }

  void TickLength(OfflinePosition at, uint64_t divisor) override {
    tempo_.Change(smf_, at.tick, divisor);
    if (fade_.On()) {
      AddSteps(at.timeUs, at.tick);  // the steps due at the old tick length
    }
    anchor_ = at;
    divisor_ = divisor;
  }

  void ControlFileBlock(int port) override { controlSent_[port] = true; }

  bool Stopped() const override { return smf_.LimitReached(); }

  // Writes what waited for the render's end: faded when it was cut at `end`, else as it came.
  void WriteWaiting(bool cut, OfflinePosition end) {
    if (cut && fade_.On()) {
      AddSteps(INT64_MAX, end.tick);  // the steps left, the last at the cut
    }
    uint8_t level = CutFade::kFullLevel;
    for (const Waiting& w : waiting_) {
      if (w.step != 0) {
        if (cut) {
          level = FadeStep(w.step, w.tick);
        }
        continue;
      }
      uint8_t* msg = &waitingBytes_[w.offset];
      NoteChannel(w.port, w.track, msg, w.size);
      if (cut && IsVolume(msg, w.size)) {
        msg[2] = CutFade::Scaled(msg[2], level);
      }
      smf_.Message(w.track, w.tick, msg, w.size);
    }
    waiting_.clear();
    waitingBytes_.clear();
  }

  // Leaves out the tracks that sent nothing of the song, and the pre-roll of a port the song
  // does not use (port A's track stays when nothing at all was sent), unless it holds a control
  // file the song names for that port.
  void Finish() {
    const bool any = portUsed_[0] || portUsed_[1];
    for (int track = 1; track < smf_.TrackCount(); ++track) {
      bool keep = used_[track];
      for (int p = 0; p < 2; ++p) {
        if (track == portTrack_[p]) {
          keep = keep || (portUsed_[p] && (merge_ || held_[track])) || (!any && p == 0) ||
                 controlSent_[p];
        }
      }
      if (!keep) {
        smf_.Omit(track);
      }
    }
  }

 private:
  int AddTrack(const std::string& name, int port, int channel) {
    const int track = smf_.AddTrack();
    used_.push_back(false);
    held_.push_back(false);
    const uint8_t portNumber = static_cast<uint8_t>(port);
    smf_.Meta(track, 0, kMetaPort, &portNumber, 1);
    if (channel >= 0) {
      const uint8_t c = static_cast<uint8_t>(channel);
      smf_.Meta(track, 0, kMetaChannelPrefix, &c, 1);
    }
    PutText(smf_, track, kMetaSequenceName, name);
    return track;
  }

  // A message of the song, or a step of the fade (`step` 1 to CutFade::kSteps), held back.
  struct Waiting {
    int step;
    int port;
    int track;
    uint32_t tick;
    size_t offset;  // in waitingBytes_
    size_t size;
  };

  static bool IsVolume(const uint8_t* msg, size_t n) {
    return n >= 3 && (msg[0] & 0xF0) == 0xB0 && msg[1] == 7;
  }

  // The file track that last sent on each channel, and the volume it set.
  void NoteChannel(int port, int track, const uint8_t* msg, size_t n) {
    if (n == 0 || msg[0] < 0x80 || msg[0] >= 0xF0) {
      return;
    }
    fadeTrack_[port][msg[0] & 0x0F] = track;
    if (IsVolume(msg, n)) {
      volume_[port][msg[0] & 0x0F] = msg[2] & 0x7F;
    }
  }

  void Wait(int port, int track, OfflinePosition at, const uint8_t* msg, size_t n) {
    AddSteps(at.timeUs, at.tick);
    waiting_.push_back({0, port, track, at.tick, waitingBytes_.size(), n});
    waitingBytes_.insert(waitingBytes_.end(), msg, msg + n);
  }

  // The fade's steps due by `timeUs`, each at the tick its time falls on (at most `tick`).
  void AddSteps(int64_t timeUs, uint32_t tick) {
    for (; nextStep_ <= CutFade::kSteps && fade_.StepUs(nextStep_) <= timeUs; ++nextStep_) {
      waiting_.push_back(
          {nextStep_, 0, kNoTrack, std::min(TickAt(fade_.StepUs(nextStep_)), tick), 0, 0});
    }
  }

  // The output tick of `timeUs`, from the last position and tick length the render gave.
  uint32_t TickAt(int64_t timeUs) const {
    if (timeUs <= anchor_.timeUs || divisor_ == 0) {
      return anchor_.tick;
    }
    const long double ticks = static_cast<long double>(timeUs - anchor_.timeUs) *
                              static_cast<long double>(divisor_) / 3840000000.0L;
    return anchor_.tick + static_cast<uint32_t>(std::min<long double>(ticks, UINT32_MAX));
  }

  // Every channel the song used goes down to the step's level, where that changes its volume;
  // returns the level.
  uint8_t FadeStep(int step, uint32_t tick) {
    const uint8_t level = CutFade::StepLevel(step);
    const uint8_t before = CutFade::StepLevel(step - 1);
    for (int p = 0; p < 2; ++p) {
      for (int c = 0; c < 16; ++c) {
        if (fadeTrack_[p][c] == kNoTrack) {
          continue;
        }
        const uint8_t volume = volume_[p][c] != kNoVolume ? volume_[p][c] : kDefaultVolume;
        const uint8_t msg[3] = {static_cast<uint8_t>(0xB0 | c), 7, CutFade::Scaled(volume, level)};
        if (msg[2] != CutFade::Scaled(volume, before)) {
          smf_.Message(fadeTrack_[p][c], tick, msg, sizeof msg);
        }
      }
    }
    return level;
  }

  static void Origin(void* user, int port, int track) {
    static_cast<MidSink*>(user)->tags_[port].push_back(track);
  }

  // The song track of a message of the song: the one that wrote it; for a message of no track
  // (the fade, the release at a cut) the one that struck the note or last used the channel.
  int SongTrackFor(int port, const uint8_t* msg, size_t n) {
    int origin = kNoTrack;
    OriginQueue& tags = tags_[port];
    if (!tags.empty() && tags.front() != MessageOrigin::kBlockEnd) {
      origin = tags.front();
      tags.pop_front();
    }
    const int channel = msg[0] < 0xF0 ? msg[0] & 0x0F : -1;
    const bool note = n >= 3 && ((msg[0] & 0xF0) == 0x90 || (msg[0] & 0xF0) == 0x80);
    if (origin == kNoTrack && note) {
      origin = noteTrack_[port][channel][msg[1] & 0x7F];
    }
    if (origin == kNoTrack && channel >= 0) {
      origin = channelTrack_[port][channel];
    }
    if (origin < 0 || static_cast<size_t>(origin) >= songTrack_.size()) {
      return portTrack_[port];
    }
    if (channel >= 0) {
      channelTrack_[port][channel] = static_cast<int8_t>(origin);
      if (note) {
        noteTrack_[port][channel][msg[1] & 0x7F] = static_cast<int8_t>(origin);
      }
    }
    std::array<int, 2>& tracks = songTrack_[static_cast<size_t>(origin)];
    if (tracks[port] == kNoTrack) {
      // A port the track's events did not name (its messages reached it some other way): a
      // track of its own at the end, so the message still sits on its port.
      tracks[port] = AddTrack(
          names_[static_cast<size_t>(origin)] + (port == 0 ? " (port A)" : " (port B)"), port, -1);
    }
    return tracks[port];
  }

  platform::SmfWriter& smf_;
  TempoTrack tempo_{FileDivision()};
  const bool merge_;
  int portTrack_[2] = {};
  std::vector<std::array<int, 2>> songTrack_;  // the file's track of each song track per port
  std::vector<std::string> names_;             // the song tracks' names
  std::vector<bool> used_ = {true};            // the track holds messages of the song
  std::vector<bool> held_ = {true};            // the track holds messages
  bool portUsed_[2] = {false, false};
  bool controlSent_[2] = {false, false};  // a control file went to the port
  OriginQueue tags_[2];           // origins announced by the interpreter, per port, in ring order
  int8_t noteTrack_[2][16][128];  // the track that struck each note last
  int8_t channelTrack_[2][16];    // the track that last sent on each channel
  // The fade before a cut.
  static constexpr uint8_t kNoVolume = 0xFF;
  static constexpr uint8_t kDefaultVolume = 100;  // a channel's volume before the song sets one
  const CutFade fade_;
  OfflinePosition anchor_{};  // the last position the render gave
  uint64_t divisor_ = 0;      // the tick length there (see OfflineSink::TickLength)
  int nextStep_ = 1;
  std::vector<Waiting> waiting_;
  std::vector<uint8_t> waitingBytes_;
  int fadeTrack_[2][16];   // the file track that last sent on each channel
  uint8_t volume_[2][16];  // the volume the song last set there
};

// The spill file goes beside the target when its folder can be written (a file of the same disk),
// else to the system's temporary folder (a target such as /dev/stdout).
std::string SpillFolder(const std::string& outPath) {
  const size_t slash = outPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : outPath.substr(0, slash + 1);
  return access(folder.c_str(), W_OK) == 0 && folder.rfind("/dev/", 0) != 0 ? folder : "";
}

}  // namespace

MidExportResult ExportMid(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const MidOptions& mid) {
  MidExportResult result;
  // The song is loaded first, for the file's division and the tracks' names; with no path the
  // loaded song is exported.
  const int16_t loaded = songPath.empty() ? 0 : engine::LoadSong(songPath.c_str());
  if (loaded != 0) {
    result.render.code = loaded;
    return result;
  }
  const SongView song = *LoadedSong();
  platform::SmfWriter smf(FileDivision());
  smf.SetSizeLimit(mid.maxBytes);
  smf.SetSpillFolder(SpillFolder(outPath));
  MidSink sink(smf, song, mid.mergePorts,
               CutFade(options.maxUs, static_cast<int64_t>(mid.fadeSeconds * 1e6)));
  result.render = RenderLoadedSong(options, sink);
  if (result.render.code != 0) {
    return result;
  }
  if (result.render.stopped && !smf.LimitReached()) {
    result.error = outPath + ": the render was cancelled";
    return result;
  }
  sink.WriteWaiting(CutAtTime(result.render, options), result.render.end);
  sink.Finish();
  if (smf.LimitReached()) {
    result.error = outPath + ": the file would grow beyond " + std::to_string(mid.maxBytes) +
                   " bytes (--max-size)";
    return result;
  }
  result.written = smf.WriteFile(outPath, &result.error);
  return result;
}

}  // namespace taktor::render
