/*
 * Renders a song's MIDI messages through software synths into a 16-bit stereo WAV file. ExportWav
 * picks the SoundFont, creates the file and hands a WavSink to RenderOffline, which feeds it the
 * messages. The sink's frame counter is its clock: before a message reaches its synth, audio is
 * rendered and written up to that message's frame. Once the song is through, Tail adds the decay
 * or completes the fade, which has to happen before Finish is called on the file.
 */
#include "cli/wav_export.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/devices/soundfont.h"
#include "platform/devices/synth_renderer.h"
#include "platform/devices/wav_writer.h"

namespace taktor::cli {
namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr size_t kChunkFrames = 4096;
constexpr int kSilence = 16;  // peak below which a chunk counts as silent
constexpr uint64_t kMaxDecayFrames = kSampleRate * 5;

uint64_t FrameAt(int64_t timeUs) {
  if (timeUs <= 0) {
    return 0;
  }
  // Adding 500000 before the division rounds to the nearest frame: 1000 us gives 44600000 /
  // 1000000 = 44.
  return (static_cast<uint64_t>(timeUs) * kSampleRate + 500000) / 1000000;
}

// Feeds the messages to one synth per port (port B's only once it is used) and writes the
// mixed audio up to each message's sample before the message is applied.
class WavSink : public OfflineSink {
 public:
  // chunk_ has to stay declared above a_ and b_: members are built in declaration order, and both
  // take their size from it.
  WavSink(platform::WavWriter& file, const std::string& soundfont, int64_t maxUs,
          double fadeSeconds)
      : file_(file), soundfont_(soundfont), a_(chunk_.size()), b_(chunk_.size()) {
    cutFrame_ = FrameAt(maxUs);
    uint64_t fade = static_cast<uint64_t>(fadeSeconds * kSampleRate);
    // A 10 s fade before a 60 s cut starts at frame 2205000; a fade longer than the piece starts
    // at frame 0.
    fadeStart_ = fade < cutFrame_ ? cutFrame_ - fade : 0;
    fadeFrames_ = fade;
  }

  bool Open(std::string& error) {
    if (!synth_[0].Open(soundfont_, kSampleRate)) {
      error = synth_[0].Error();
      return false;
    }
    return true;
  }

  void Message(int port, OfflinePosition at, const uint8_t* msg, size_t n, bool) override {
    // Messages that fall on the same frame render nothing between them and so take effect
    // together.
    RenderTo(FrameAt(at.timeUs));
    if (port == 1 && !synth_[1].IsOpen()) {
      synth_[1].Open(soundfont_, kSampleRate);  // silent until now, so nothing is missed
    }
    synth_[port].Send(msg, n);
  }

  void TickLength(OfflinePosition, uint32_t) override {}

  uint64_t Frames() const { return frame_; }
  bool WriteFailed() const { return writeFailed_; }

  // Renders the synths' decay after the last message until they fall silent (at most a few
  // seconds); with a fade, up to the end of the fade.
  void Tail(bool cut) {
    if (cut && fadeFrames_ > 0) {
      RenderTo(cutFrame_);
      return;
    }
    uint64_t limit = frame_ + kMaxDecayFrames;
    while (frame_ < limit) {
      // The chunk found silent has already been written when the loop ends.
      if (RenderChunk(std::min<uint64_t>(kChunkFrames, limit - frame_)) < kSilence) {
        break;
      }
    }
  }

 private:
  void RenderTo(uint64_t target) {
    while (frame_ < target) {
      RenderChunk(std::min<uint64_t>(kChunkFrames, target - frame_));
    }
  }

  // Renders `frames` frames of both ports, mixed; returns the chunk's peak.
  int RenderChunk(uint64_t frames) {
    size_t count = static_cast<size_t>(frames) * 2;
    synth_[0].Render(a_.data(), frames);
    bool second = synth_[1].IsOpen();
    if (second) {
      synth_[1].Render(b_.data(), frames);
    }
    int peak = 0;
    for (size_t i = 0; i < count; ++i) {
      // The sum is held in an int, so two loud ports may exceed 16 bits here and are clipped after
      // the gain.
      int v = a_[i] + (second ? b_[i] : 0);
      v = static_cast<int>(v * Gain(frame_ + i / 2));
      v = std::clamp(v, -32768, 32767);
      chunk_[i] = static_cast<int16_t>(v);
      peak = std::max(peak, std::abs(v));
    }
    if (!file_.Write(chunk_.data(), static_cast<size_t>(frames))) {
      writeFailed_ = true;
    }
    frame_ += frames;
    return peak;
  }

  double Gain(uint64_t frame) const {
    // This test comes first because without a cut cutFrame_ is 0, and the next test would mute
    // every frame.
    if (fadeFrames_ == 0 || frame < fadeStart_) {
      return 1.0;
    }
    if (frame >= cutFrame_) {
      return 0.0;
    }
    // Linear ramp: with a fade from frame 2205000 to 2646000, frame 2425500 gets 220500 / 441000 =
    // 0.5.
    return static_cast<double>(cutFrame_ - frame) / static_cast<double>(cutFrame_ - fadeStart_);
  }

  platform::WavWriter& file_;
  std::string soundfont_;
  platform::SynthRenderer synth_[2];
  std::vector<int16_t> chunk_ = std::vector<int16_t>(kChunkFrames * 2);
  std::vector<int16_t> a_;
  std::vector<int16_t> b_;
  uint64_t frame_ = 0;
  bool writeFailed_ = false;
  uint64_t cutFrame_ = 0;
  uint64_t fadeStart_ = 0;
  uint64_t fadeFrames_ = 0;
};

}  // namespace

WavExportResult ExportWav(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const WavOptions& wav) {
  WavExportResult result;
  std::string soundfont = platform::FindSoundFont(wav.soundfont);
  // A SoundFont named by the caller is never silently replaced by another one that was found.
  if (!wav.soundfont.empty() && soundfont != wav.soundfont) {
    result.error = "SoundFont not found: " + wav.soundfont;
    return result;
  }
  if (soundfont.empty()) {
    result.error = "no General MIDI SoundFont found (give one with --soundfont)";
    return result;
  }
  platform::WavWriter file;
  if (!file.Create(outPath, kSampleRate, 2)) {
    result.error = "cannot create " + outPath;
    return result;
  }
  auto sink = std::make_unique<WavSink>(file, soundfont, options.maxUs, wav.fadeSeconds);
  if (!sink->Open(result.error)) {
    return result;
  }
  result.render = RenderOffline(songPath.c_str(), options, *sink);
  if (result.render.code != 0) {
    return result;
  }
  sink->Tail(result.render.cut);
  result.frames = sink->Frames();
  // Finish stands first so that it runs even after an earlier write has failed.
  result.written = file.Finish() && !sink->WriteFailed();
  if (!result.written) {
    result.error = "write error on " + outPath;
  }
  return result;
}

}  // namespace taktor::cli
