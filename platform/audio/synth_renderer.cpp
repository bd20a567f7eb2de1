#include "platform/audio/synth_renderer.h"

#include <cmath>
#include <cstring>

#if defined(TAKTOR_HAVE_FLUIDSYNTH)
#include "platform/audio/fluid_library.h"
#include "platform/audio/module_messages.h"
#include "platform/audio/synth_effects.h"
#endif

namespace taktor::platform {

#if defined(TAKTOR_HAVE_FLUIDSYNTH)
namespace {

// FluidSynth's functions. Only called once Open has found the library: every other use needs
// the synth, the settings or the audio driver that Open made.
const FluidApi& F() {
  return *Fluid();
}

constexpr double kSynthGain = 0.4;
constexpr uint8_t kGsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// FluidSynth reports through its log; the renderer reports through Error() instead, so the log
// is kept quiet (a failing audio driver would otherwise print on every attempt).
void QuietLog(int, const char*, void*) {}
void SilenceFluidLog() {
  static const bool done = [] {
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      F().fluid_set_log_function(level, QuietLog, nullptr);
    }
    return true;
  }();
  (void)done;
}

// GM System On: F0 7E <device> 09 01 F7 (any device id, 7F = all).
bool IsGmSystemOn(const uint8_t* msg, size_t n) {
  return n == 6 && msg[1] == 0x7E && msg[3] == 0x09 && msg[4] == 0x01 && msg[5] == 0xF7;
}
// GS reset, for any device id (the third byte).
bool IsGsReset(const uint8_t* msg, size_t n) {
  if (n != sizeof(kGsReset)) {
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i != 2 && msg[i] != kGsReset[i]) {
      return false;
    }
  }
  return true;
}
}  // namespace
#endif

SynthRenderer::SynthRenderer() = default;
SynthRenderer::~SynthRenderer() {
  Close();
}

bool SynthRenderer::Open(const std::string& soundfont, double sampleRate,
                         const SynthOptions& options) {
  return Open(std::vector<std::string>{soundfont}, sampleRate, options);
}

bool SynthRenderer::Open(const std::vector<std::string>& soundfonts, double sampleRate,
                         const SynthOptions& options) {
  Close();
  error_.clear();
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  std::string why;
  if (Fluid(&why) == nullptr) {
    error_ = why;
    return false;
  }
  SilenceFluidLog();
  if (soundfonts.empty() || soundfonts.front().empty()) {
    error_ = "no SoundFont";
    return false;
  }
  // Only files that are SoundFonts reach the loader: handing it anything else makes the
  // libraries behind it print their own assertion messages.
  for (const std::string& soundfont : soundfonts) {
    if (!F().fluid_is_soundfont(soundfont.c_str())) {
      error_ = "not a SoundFont: " + soundfont;
      return false;
    }
  }
  settings_ = F().new_fluid_settings();
  if (!settings_) {
    error_ = "cannot create synth settings";
    return false;
  }
  if (F().fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate) != FLUID_OK) {
    error_ = "sample rate not supported";
    Close();
    return false;
  }
  // FluidSynth's default gain of 0.2 leaves a General MIDI arrangement around -27 dB RMS; 0.4
  // brings it to the level of a hardware module and still keeps headroom for dense songs.
  baseGain_ = kSynthGain * std::pow(10.0, options.gainDb / 20.0);
  if (F().fluid_settings_setnum(settings_, "synth.gain", baseGain_) != FLUID_OK) {
    error_ = "gain not supported";
    Close();
    return false;
  }
  if (F().fluid_settings_setint(settings_, "synth.threadsafe-api", options.threadSafe ? 1 : 0) !=
          FLUID_OK ||
      F().fluid_settings_setint(settings_, "synth.polyphony", options.polyphony) != FLUID_OK ||
      F().fluid_settings_setint(settings_, "synth.cpu-cores", options.cpuCores) != FLUID_OK) {
    error_ = "synth options not supported";
    Close();
    return false;
  }
  // FluidSynth renders its voices in parallel through OpenMP, whose team on this thread would
  // take one thread per processor: all but cpu-cores of them would only wait and spin.
  if (F().omp_set_num_threads != nullptr) {
    F().omp_set_num_threads(options.cpuCores);
  }
  synth_ = F().new_fluid_synth(settings_);
  if (!synth_) {
    error_ = "cannot create the synth";
    Close();
    return false;
  }
  for (const std::string& soundfont : soundfonts) {
    if (F().fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
      error_ = "cannot load SoundFont " + soundfont;
      Close();
      return false;
    }
  }
  sampleRate_ = sampleRate;
  ResetModule();
  return true;
#else
  (void)soundfonts;
  (void)sampleRate;
  error_ = "built without FluidSynth";
  return false;
#endif
}

void SynthRenderer::Close() {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  StopAudio();
  if (synth_) {
    F().delete_fluid_synth(synth_);
  }
  if (settings_) {
    F().delete_fluid_settings(settings_);
  }
#endif
  synth_ = nullptr;
  settings_ = nullptr;
  sampleRate_ = 0;
}

void SynthRenderer::Send(const uint8_t* msg, size_t n) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  if (!synth_ || n == 0 || msg[0] < 0x80) {
    return;
  }
  const uint8_t status = msg[0];
  if (status >= 0xF0) {
    if (status == 0xF0) {
      SendSysEx(msg, n);
    } else if (status == 0xFF) {
      F().fluid_synth_system_reset(synth_);
    }
    return;  // other system messages mean nothing to a sound module
  }
  const int channel = status & 0x0F;
  const size_t needed = ((status & 0xE0) == 0xC0) ? 2 : 3;  // Cn and Dn carry one data byte
  if (n < needed) {
    return;
  }
  const int d1 = msg[1] & 0x7F;
  const int d2 = needed == 3 ? (msg[2] & 0x7F) : 0;
  switch (status & 0xF0) {
    case 0x80:
      F().fluid_synth_noteoff(synth_, channel, d1);
      break;
    case 0x90:
      if (d2 == 0) {
        F().fluid_synth_noteoff(synth_, channel, d1);
      } else {
        F().fluid_synth_noteon(synth_, channel, d1, d2);
      }
      break;
    case 0xA0:
      F().fluid_synth_key_pressure(synth_, channel, d1, d2);
      break;
    case 0xB0:
      if (d1 >= 0x7C) {
        // Omni off/on, mono and poly on: a module's parts keep receiving on their own channels,
        // and each of these ends the channel's notes. FluidSynth instead regroups its channels
        // around a "basic channel" and turns the rest deaf (the drum channel among them after a
        // reset's Omni Off), so only the notes-off part is passed on.
        F().fluid_synth_cc(synth_, channel, 0x7B, 0);
        break;
      }
      F().fluid_synth_cc(synth_, channel, d1, d2);
      break;
    case 0xC0:
      F().fluid_synth_program_change(synth_, channel, d1);
      break;
    case 0xD0:
      F().fluid_synth_channel_pressure(synth_, channel, d1);
      break;
    case 0xE0:
      F().fluid_synth_pitch_bend(synth_, channel, d1 | (d2 << 7));
      break;
  }
#else
  (void)msg;
  (void)n;
#endif
}

void SynthRenderer::SendSysEx(const uint8_t* msg, size_t n) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  if (n < 2 || msg[n - 1] != 0xF7) {
    return;
  }
  if (IsGsReset(msg, n) || IsGmSystemOn(msg, n)) {
    // A module answering either message returns to its power-on state: every channel's program,
    // bank, controllers and pitch bend, the drum channel on 10 alone, the effects and the master
    // volume, and no sound left playing.
    F().fluid_synth_system_reset(synth_);
    ResetModule();
    return;
  }
  // FluidSynth 2.3 reads none of the GS data sets or the master volume: they are applied here.
  class Visitor : public ModuleParameterVisitor {
   public:
    explicit Visitor(SynthRenderer* renderer) : renderer_(renderer) {}
    void GsParameter(uint32_t address, uint8_t value) override {
      renderer_->ApplyGsParameter(address, value);
    }
    void MasterVolume(int value) override { renderer_->SetMasterVolume(value / 16383.0); }

   private:
    SynthRenderer* renderer_;
  } visitor(this);
  if (ReadModuleMessage(msg, n, visitor)) {
    return;
  }
  // Everything else (tuning, GS parameters FluidSynth knows) goes to FluidSynth, without the
  // F0 and F7 framing.
  int handled = 0;
  F().fluid_synth_sysex(synth_, reinterpret_cast<const char*>(msg + 1), static_cast<int>(n - 2),
                        nullptr, nullptr, &handled, 0);
#else
  (void)msg;
  (void)n;
#endif
}

void SynthRenderer::ResetModule() {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  SetMasterVolume(1.0);
  ApplyGsParameter(kGsReverbMacro, kGsDefaultReverbMacro);
  ApplyGsParameter(kGsReverbLevel, kGsDefaultEffectLevel);
  ApplyGsParameter(kGsChorusMacro, kGsDefaultChorusMacro);
  ApplyGsParameter(kGsChorusLevel, kGsDefaultEffectLevel);
#endif
}

void SynthRenderer::SetMasterVolume(double share) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  F().fluid_synth_set_gain(synth_, static_cast<float>(baseGain_ * share));
#else
  (void)share;
#endif
}

void SynthRenderer::ApplyGsParameter(uint32_t address, uint8_t value) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  constexpr int kAllGroups = -1;
  switch (address) {
    case kGsMasterVolume:
      SetMasterVolume(value / 127.0);
      return;
    case kGsReverbMacro: {
      const ReverbSetting r = GsReverb(value);
      F().fluid_synth_set_reverb_group_roomsize(synth_, kAllGroups, r.roomSize);
      F().fluid_synth_set_reverb_group_damp(synth_, kAllGroups, r.damping);
      F().fluid_synth_set_reverb_group_width(synth_, kAllGroups, r.width);
      return;
    }
    case kGsReverbLevel:
      F().fluid_synth_set_reverb_group_level(synth_, kAllGroups, GsReverbLevel(value));
      return;
    case kGsChorusMacro: {
      const ChorusSetting c = GsChorus(value);
      F().fluid_synth_set_chorus_group_nr(synth_, kAllGroups, c.voices);
      F().fluid_synth_set_chorus_group_speed(synth_, kAllGroups, c.speedHz);
      F().fluid_synth_set_chorus_group_depth(synth_, kAllGroups, c.depthMs);
      return;
    }
    case kGsChorusLevel:
      F().fluid_synth_set_chorus_group_level(synth_, kAllGroups, GsChorusLevel(value));
      return;
  }
  // Part parameters: 40 1P xx.
  if ((address & 0xFFF000) != 0x401000) {
    return;
  }
  const int channel = GsPartChannel(static_cast<int>((address >> 8) & 0x0F));
  switch (address & 0xFF) {
    case kGsPartRhythm:
      SetRhythmPart(channel, value != 0);
      break;
    case kGsPartLevel:
      F().fluid_synth_cc(synth_, channel, 7, value);
      break;
    case kGsPartPan:
      F().fluid_synth_cc(synth_, channel, 10, value == 0 ? 64 : value);
      break;
  }
#else
  (void)address;
  (void)value;
#endif
}

void SynthRenderer::SetRhythmPart(int channel, bool drums) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  // The part's program is chosen again, from the drum sets or the instruments: the same number
  // picks the drum set, as a later program change would.
  int soundfont = 0, bank = 0, program = 0;
  F().fluid_synth_get_program(synth_, channel, &soundfont, &bank, &program);
  F().fluid_synth_set_channel_type(synth_, channel,
                                   drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
  if (!drums) {
    F().fluid_synth_cc(synth_, channel, 0, 0);
  }
  F().fluid_synth_program_change(synth_, channel, program);
#else
  (void)channel;
  (void)drums;
#endif
}

namespace {

// Renders `frames` interleaved stereo frames with FluidSynth's `write` (write_s16 or
// write_float), which takes at most an int's worth of frames per call; silence where it fails or
// no synth is open.
template <typename Sample, typename Write>
void RenderChunks(::_fluid_synth_t* synth, Sample* out, size_t frames, Write write) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  if (synth != nullptr) {
    constexpr size_t kChunk = 1 << 16;
    while (frames > 0) {
      const size_t n = frames < kChunk ? frames : kChunk;
      if (write(synth, static_cast<int>(n), out, 0, 2, out, 1, 2) != FLUID_OK) {
        std::memset(out, 0, n * 2 * sizeof(Sample));
      }
      out += 2 * n;
      frames -= n;
    }
    return;
  }
#else
  (void)synth;
  (void)write;
#endif
  std::memset(out, 0, frames * 2 * sizeof(Sample));
}

}  // namespace

void SynthRenderer::Render(int16_t* interleavedStereo, size_t frames) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  const auto write = synth_ ? F().fluid_synth_write_s16 : nullptr;
#else
  const void* write = nullptr;
#endif
  RenderChunks(synth_, interleavedStereo, frames, write);
}

void SynthRenderer::RenderFloat(float* interleavedStereo, size_t frames) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  const auto write = synth_ ? F().fluid_synth_write_float : nullptr;
#else
  const void* write = nullptr;
#endif
  RenderChunks(synth_, interleavedStereo, frames, write);
}

int SynthRenderer::ActiveVoices() const {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  if (synth_) {
    return F().fluid_synth_get_active_voice_count(synth_);
  }
#endif
  return 0;
}

bool SynthRenderer::StartAudio(const std::string& driver) {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  StopAudio();
  if (!synth_) {
    return false;
  }
  if (F().fluid_settings_setstr(settings_, "audio.driver", driver.c_str()) != FLUID_OK) {
    error_ = "audio driver " + driver + " not available";
    return false;
  }
  if (driver == "jack") {
    F().fluid_settings_setint(settings_, "audio.jack.autoconnect", 1);
  }
  audio_ = F().new_fluid_audio_driver(settings_, synth_);
  if (!audio_) {
    error_ = "audio driver " + driver + " does not open";
    return false;
  }
  return true;
#else
  (void)driver;
  return false;
#endif
}

void SynthRenderer::StopAudio() {
#if defined(TAKTOR_HAVE_FLUIDSYNTH)
  if (audio_) {
    F().delete_fluid_audio_driver(audio_);
  }
#endif
  audio_ = nullptr;
}

}  // namespace taktor::platform
