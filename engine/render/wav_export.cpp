#include "engine/render/wav_export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/render/cut_fade.h"
#include "engine/render/output_length.h"
#include "engine/render/song_view.h"
#include "engine/song/song_loader.h"
#include "platform/audio/peak_limiter.h"
#include "platform/audio/soundfont.h"
#include "platform/audio/synth_renderer.h"
#include "platform/cp932_to_utf8.h"
#include "platform/formats/wav_writer.h"
#include "platform/log.h"

namespace taktor::render {
namespace {

constexpr size_t kBufferFrames = 1 << 15;  // frames collected before they go to the file
constexpr size_t kTailChunkFrames = 4096;  // the decay is checked for silence this often
constexpr int kSilence = 16;               // peak below which a stretch counts as silent
constexpr uint64_t kMaxDecaySeconds = 5;

uint64_t FrameAt(int64_t timeUs, uint32_t rate) {
  if (timeUs <= 0) {
    return 0;
  }
  return (static_cast<uint64_t>(timeUs) * rate + 500000) / 1000000;
}

// Feeds the messages to one synth per port (port B's only once it is used). Before a message
// is applied, the audio up to its sample is rendered in one stretch straight into the output
// buffer; the buffer goes to the file when full.
class WavSink : public OfflineSink {
 public:
  WavSink(platform::WavWriter& file, const std::vector<std::string>& soundfonts, int64_t maxUs,
          const WavOptions& options)
      : file_(file),
        soundfonts_(soundfonts),
        synthOptions_(options.synth),
        rate_(options.sampleRate),
        limiter_(options.sampleRate) {
    cutFrame_ = FrameAt(maxUs, rate_);
    uint64_t fade = static_cast<uint64_t>(options.fadeSeconds * rate_);
    fadeStart_ = fade < cutFrame_ ? cutFrame_ - fade : 0;
    fadeFrames_ = fade;
    if (!options.limit) {
      limiter_ = platform::PeakLimiter(rate_, HUGE_VALF);
    }
  }

  bool Open(std::string& error) {
    if (!synth_[0].Open(soundfonts_, rate_, synthOptions_)) {
      error = synth_[0].Error();
      return false;
    }
    return true;
  }

  void Message(int port, OfflinePosition at, const uint8_t* msg, size_t n, bool) override {
    RenderTo(FrameAt(at.timeUs, rate_));
    if (port == 1 && !secondTried_) {
      // Silent until now, so nothing is missed. A synth that does not open is not tried again
      // (it would load the SoundFont anew for every message).
      secondTried_ = true;
      synth_[1].Open(soundfonts_, rate_, synthOptions_);
      second_.resize(kBufferFrames * 2);
    }
    synth_[port].Send(msg, n);
  }

  void TickLength(OfflinePosition, uint64_t) override {}

  bool Stopped() const override { return writeFailed_; }

  uint64_t Frames() const { return frame_; }
  int PeakVoices() const { return peakVoices_; }

  // Renders the synths' decay after the last message until they fall silent (at most a few
  // seconds); after a cut at the time bound with a fade, up to the end of the fade. Then writes
  // what is left in the buffer.
  bool Finish(bool cut) {
    if (cut && fadeFrames_ > 0) {
      RenderTo(cutFrame_);
    } else {
      uint64_t limit = frame_ + kMaxDecaySeconds * rate_;
      while (frame_ < limit) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kTailChunkFrames, limit - frame_));
        if (Peak(Render(n)) < kSilence) {
          break;
        }
      }
    }
    Flush();
    return !writeFailed_;
  }

 private:
  void RenderTo(uint64_t target) {
    while (frame_ < target && !writeFailed_) {
      Render(static_cast<size_t>(std::min<uint64_t>(kBufferFrames, target - frame_)));
    }
  }

  struct Stretch {
    const int16_t* samples;
    size_t frames;
  };

  // Renders up to `frames` frames (less when the buffer fills first) of both ports, mixed, at
  // the end of the buffer. The mix is made in floating point and goes through the limiter
  // before it becomes 16 bits, so that a loud passage is turned down instead of clipped.
  Stretch Render(size_t frames) {
    frames = std::min(frames, kBufferFrames - buffered_);
    int16_t* out = buffer_.data() + 2 * buffered_;
    const size_t count = 2 * frames;
    float* mix = mix_.data();
    synth_[0].RenderFloat(mix, frames);
    peakVoices_ = std::max(peakVoices_, synth_[0].ActiveVoices() + synth_[1].ActiveVoices());
    if (synth_[1].IsOpen()) {
      synth_[1].RenderFloat(second_.data(), frames);
      for (size_t i = 0; i < count; ++i) {
        mix[i] += second_[i];
      }
    }
    if (fadeFrames_ > 0 && frame_ + frames > fadeStart_) {
      for (size_t i = 0; i < count; ++i) {
        mix[i] = static_cast<float>(mix[i] * Gain(frame_ + i / 2));
      }
    }
    limiter_.ProcessTo16(mix, out, frames);
    buffered_ += frames;
    frame_ += frames;
    if (buffered_ == kBufferFrames) {
      Flush();
      // The stretch stays readable: the buffer is only overwritten by the next Render.
    }
    return {out, frames};
  }

  void Flush() {
    if (buffered_ > 0 && !file_.Write(buffer_.data(), buffered_)) {
      writeFailed_ = true;
    }
    buffered_ = 0;
  }

  static int Peak(Stretch s) {
    int peak = 0;
    for (size_t i = 0; i < 2 * s.frames; ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(s.samples[i])));
    }
    return peak;
  }

  double Gain(uint64_t frame) const {
    if (frame < fadeStart_) {
      return 1.0;
    }
    if (frame >= cutFrame_) {
      return 0.0;
    }
    return static_cast<double>(cutFrame_ - frame) / static_cast<double>(cutFrame_ - fadeStart_);
  }

  platform::WavWriter& file_;
  std::vector<std::string> soundfonts_;
  platform::SynthOptions synthOptions_;
  uint32_t rate_;
  platform::SynthRenderer synth_[2];
  std::vector<int16_t> buffer_ = std::vector<int16_t>(kBufferFrames * 2);
  std::vector<float> mix_ = std::vector<float>(kBufferFrames * 2);  // one stretch, before limiting
  std::vector<float> second_;  // port B's samples before they are mixed in
  platform::PeakLimiter limiter_;
  bool secondTried_ = false;
  size_t buffered_ = 0;  // frames in buffer_ not yet written
  uint64_t frame_ = 0;   // frames rendered so far
  int peakVoices_ = 0;
  bool writeFailed_ = false;
  uint64_t cutFrame_ = 0;
  uint64_t fadeStart_ = 0;
  uint64_t fadeFrames_ = 0;
};

}  // namespace

bool IsWavSampleRate(uint32_t rate) {
  return rate == 44100 || rate == 48000 || rate == 96000;
}

platform::SynthOptions OfflineSynthOptions() {
  // Measured on a 4-minute General MIDI arrangement: 2 threads render it in 0.51 of one's wall
  // time for 1.09 of its CPU, 4 threads in 0.32 for 1.14, 8 threads in 0.28 for 1.46. Beyond 4
  // the threads cost more CPU than they save time.
  constexpr int kMaxRenderThreads = 4;
  platform::SynthOptions options;
  options.polyphony = 128;
  options.cpuCores =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxRenderThreads);
  options.threadSafe = false;
  return options;
}

namespace {

WavExportResult RenderWav(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const WavOptions& wav);

// The song's title and memo, decoded, as the tags of an encoded file.
AudioTags SongTags() {
  AudioTags tags;
  const std::optional<SongView> song = LoadedSong();
  if (!song) {
    return tags;
  }
  tags.title = platform::Cp932ToUtf8(song->title.data(), song->title.size());
  for (const std::string& line : song->memoLines) {
    if (!tags.comment.empty()) {
      tags.comment += "\n";
    }
    tags.comment += platform::Cp932ToUtf8(line.data(), line.size());
  }
  return tags;
}

}  // namespace

WavExportResult ExportWav(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const WavOptions& wav) {
  if (wav.container == AudioContainer::kWav) {
    return RenderWav(songPath, outPath, options, wav);
  }
  WavExportResult result;
  if (wav.container == AudioContainer::kOpus && wav.sampleRate != 48000) {
    result.error = "Opus files are 48000 Hz, not " + std::to_string(wav.sampleRate);
    return result;
  }
  const std::string rendered = BesideTarget(outPath, "render.wav");
  result = RenderWav(songPath, rendered, options, wav);
  if (result.written) {
    std::string error;
    result.written = EncodeAudioFile(rendered, outPath, wav.container, SongTags(), &error);
    if (!result.written) {
      result.error = "cannot write " + error;
    }
  }
  std::remove(rendered.c_str());
  return result;
}

namespace {

WavExportResult RenderWav(const std::string& songPath, const std::string& outPath,
                          const OfflineOptions& options, const WavOptions& wav) {
  WavExportResult result;
  if (!IsWavSampleRate(wav.sampleRate)) {
    result.error = "sample rate " + std::to_string(wav.sampleRate) + " is not supported";
    return result;
  }
  const platform::SoundFontChoice soundfonts = platform::ChooseSoundFonts(wav.soundfont);
  if (!soundfonts.missing.empty()) {
    // As the built-in synth says it in play.
    platform::Log(platform::LogLevel::kWarning, "SoundFont %s does not exist; using %s",
                  soundfonts.missing.c_str(), soundfonts.Describe().c_str());
  }
  if (soundfonts.files.empty()) {
    result.error = "no SoundFont found (give one with --soundfont)";
    return result;
  }
  if (!songPath.empty()) {
    result.render.code = engine::LoadSong(songPath.c_str());
    if (result.render.code != 0) {
      return result;
    }
  }
  // The samples go to the file as they are made, so whether the song reaches the cut that the
  // fade leads up to is found first, from its messages alone: a song that ends just before it
  // keeps its last seconds as they are.
  WavOptions shaped = wav;
  if (wav.fadeSeconds > 0 && !CutAtTime(RenderWithoutOutput(options), options)) {
    shaped.fadeSeconds = 0;
  }
  platform::WavWriter file;
  file.SetSizeLimit(wav.maxBytes);
  if (!file.Create(outPath, wav.sampleRate, 2)) {
    result.error = "cannot create " + file.Error();
    return result;
  }
  auto sink = std::make_unique<WavSink>(file, soundfonts.files, options.maxUs, shaped);
  if (!sink->Open(result.error)) {
    return result;
  }
  result.render = RenderLoadedSong(options, *sink);
  if (result.render.code != 0) {
    file.Abandon();
    return result;
  }
  bool complete = !result.render.stopped && sink->Finish(CutAtTime(result.render, options));
  result.frames = sink->Frames();
  result.peakVoices = sink->PeakVoices();
  if (!complete) {
    result.error = "cannot write " + file.Error();
    file.Abandon();
    return result;
  }
  result.written = file.Finish();
  if (!result.written) {
    result.error = "cannot write " + file.Error();
  }
  return result;
}

}  // namespace

}  // namespace taktor::render
