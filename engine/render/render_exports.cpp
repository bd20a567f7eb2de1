// The C exports of offline rendering: TaktorRender writes the loaded song into a .mid or .wav
// file through the exporters, TaktorRenderCancel ends a running render from any thread.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "engine/api/export_guard.h"
#include "engine/engine_state.h"
#include "engine/play/play_control.h"
#include "engine/render/audio_encoding.h"
#include "engine/render/cut_fade.h"
#include "engine/render/mid_export.h"
#include "engine/render/output_length.h"
#include "engine/render/song_view.h"
#include "engine/render/wav_export.h"
#include "platform/caller_memory.h"
#include "platform/memory_check.h"
#include "platform/midi/synth/builtin_synth_device.h"
#include "taktor/taktor_ex.h"

namespace taktor::render {
namespace {

constexpr uint32_t kDefaultMaxMs = 20 * 60 * 1000;
constexpr uint32_t kDefaultProgressMs = 100;

// Set by TaktorRenderCancel and by a progress callback that asks to cancel; cleared when a render
// starts.
std::atomic<bool> g_cancel{false};

OfflineOptions RenderOptionsOf(const TaktorRenderOptions& o) {
  OfflineOptions r;
  r.resets = (o.flags & TAKTOR_RENDER_RESETS) != 0;
  r.resetMask[0] = o.resetMask[0];
  r.resetMask[1] = o.resetMask[1];
  r.maxUs = int64_t{o.maxMs != 0 ? o.maxMs : kDefaultMaxMs} * 1000;
  r.maxTicks = o.maxTicks;
  r.maxMessages = o.maxMessages;
  r.controlFiles = (o.flags & TAKTOR_RENDER_NO_CONTROL_FILES) == 0;
  r.cancel = &g_cancel;
  return r;
}

// The length of the output, loop limit and cut included.
int64_t OutputLengthUs(const OfflineOptions& options) {
  const OfflineResult r = RenderWithoutOutput(options);
  return CutAtTime(r, options) ? options.maxUs : r.end.timeUs;
}

AudioContainer ContainerOf(uint16_t format) {
  switch (format) {
    case TAKTOR_RENDER_FLAC:
      return AudioContainer::kFlac;
    case TAKTOR_RENDER_OGG:
      return AudioContainer::kVorbis;
    case TAKTOR_RENDER_OPUS:
      return AudioContainer::kOpus;
    default:
      return AudioContainer::kWav;
  }
}

uint32_t Ms(int64_t us) {
  return static_cast<uint32_t>(std::clamp<int64_t>((us + 500) / 1000, 0, UINT32_MAX));
}

void SetProgress(const TaktorRenderOptions& o, OfflineOptions& render) {
  if (o.progress == nullptr) {
    return;
  }
  const uint32_t totalMs = Ms(OutputLengthUs(render));
  render.progressIntervalMs = o.progressIntervalMs != 0 ? o.progressIntervalMs : kDefaultProgressMs;
  render.progress = [&o, totalMs](int64_t doneUs) {
    // The render reads on a little past its last message, where the length ends.
    if (o.progress(o.progressUser, std::min(Ms(doneUs), totalMs), totalMs) != 0) {
      g_cancel.store(true, std::memory_order_relaxed);
    }
  };
}

void CopyError(const std::string& error, TaktorRenderResult& result) {
  const size_t n = std::min(error.size(), sizeof result.error - 1);
  std::memcpy(result.error, error.data(), n);
  result.error[n] = '\0';
}

// The render once the arguments are checked. The exporters read the loaded song when given no
// song path.
// The song ticks of the options' start and end: the start into `render`, the end as a bound on
// its ticks. 0, ERR_OUT_OF_RANGE (a start the song does not reach) or ERR_BAD_PARAMETER (an
// end not after the start). An end the song does not reach leaves the song's end.
int16_t ApplyStartAndEnd(const TaktorRenderOptions& o, OfflineOptions& render) {
  const auto position = [](uint16_t unit, uint32_t value) {
    return engine::SongPosition{static_cast<engine::PositionUnit>(unit), value};
  };
  uint32_t start = 0;
  if (o.start != 0 && !engine::FindSongTick(position(o.startUnit, o.start), start)) {
    return ERR_OUT_OF_RANGE;
  }
  uint32_t end = 0;
  if (o.end != 0 && engine::FindSongTick(position(o.endUnit, o.end), end)) {
    if (end <= start) {
      return ERR_BAD_PARAMETER;
    }
    const uint32_t ticks = end - start;
    render.maxTicks = render.maxTicks != 0 ? std::min(render.maxTicks, ticks) : ticks;
  }
  render.startTick = start;
  return 0;
}

int16_t Render(const char* outPath, const TaktorRenderOptions& o, TaktorRenderResult& result) {
  engine::StopPlayback();
  engine::WaitUntilStopped();
  OfflineOptions render = RenderOptionsOf(o);
  if (const int16_t bounds = ApplyStartAndEnd(o, render); bounds != 0) {
    return bounds;
  }
  SetProgress(o, render);
  const uint64_t maxBytes = o.maxBytes != 0 ? o.maxBytes : uint64_t{2} << 30;
  OfflineResult rendered;
  bool written = false;
  std::string error;
  if (o.format != TAKTOR_RENDER_MID) {
    WavOptions wav;
    wav.container = ContainerOf(o.format);
    if (wav.container == AudioContainer::kOpus) {
      wav.sampleRate = 48000;  // the only rate of Opus files
    }
    wav.soundfont = o.soundfont != nullptr ? o.soundfont : "";
    wav.fadeSeconds = o.fadeSeconds;
    wav.maxBytes = maxBytes;
    wav.limit = (o.flags & TAKTOR_RENDER_NO_LIMITER) == 0;
    wav.sampleRate = o.sampleRate != 0 ? o.sampleRate : wav.sampleRate;
    wav.synth.gainDb = o.gainDb;
    WavExportResult r = ExportWav("", outPath, render, wav);
    rendered = r.render;
    written = r.written;
    error = r.error;
  } else {
    MidOptions mid;
    mid.mergePorts = (o.flags & TAKTOR_RENDER_MERGE_PORTS) != 0;
    mid.maxBytes = maxBytes;
    mid.fadeSeconds = o.fadeSeconds;
    MidExportResult r = ExportMid("", outPath, render, mid);
    rendered = r.render;
    written = r.written;
    error = written ? "" : "cannot write " + r.error;
  }
  result.endMs = Ms(rendered.end.timeUs);
  result.cut = rendered.cut ? 1 : 0;
  if (rendered.code != 0) {
    return rendered.code;
  }
  if (g_cancel.load(std::memory_order_relaxed)) {
    return ERR_RENDER_CANCELLED;
  }
  if (!written) {
    CopyError(error, result);
    return ERR_RENDER_WRITE;
  }
  return 0;
}

}  // namespace
}  // namespace taktor::render

using taktor::engine::g_engine;
using taktor::engine::IsClient;
using taktor::engine::LockedExport;

extern "C" TAKTOR_API int16_t TaktorRender(uint16_t client, const char* outPath,
                                           const TaktorRenderOptions* options,
                                           TaktorRenderResult* result) {
  return LockedExport(ERR_RENDER_WRITE, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    // The caller's options, path and soundfont name are read once, in steps that fail instead
    // of faulting; the result is written so at the end.
    TaktorRenderOptions o{};
    std::string path;
    std::string soundfont;
    constexpr size_t kMostPath = 4096;
    if (options == nullptr || !taktor::platform::IsWritablePointer(result, sizeof *result) ||
        !taktor::platform::CopyFromCaller(&o, options, sizeof o) ||
        taktor::platform::CopyStringFromCaller(outPath, kMostPath, &path) !=
            taktor::platform::StringRead::kRead ||
        (o.soundfont != nullptr &&
         taktor::platform::CopyStringFromCaller(o.soundfont, kMostPath, &soundfont) !=
             taktor::platform::StringRead::kRead)) {
      return ERR_BAD_POINTER;
    }
    o.soundfont = soundfont.c_str();
    if (o.structSize != sizeof o || o.format < TAKTOR_RENDER_MID || o.format > TAKTOR_RENDER_OPUS ||
        (o.sampleRate != 0 && !taktor::render::IsWavSampleRate(o.sampleRate)) ||
        o.startUnit > TAKTOR_POSITION_MEASURE || o.endUnit > TAKTOR_POSITION_MEASURE ||
        !(o.gainDb >= taktor::platform::kMinGainDb && o.gainDb <= taktor::platform::kMaxGainDb)) {
      return ERR_BAD_PARAMETER;
    }
    if (g_engine.songBlock == nullptr) {
      return ERR_NO_SONG;
    }
    TaktorRenderResult out{};
    taktor::render::g_cancel.store(false, std::memory_order_relaxed);
    const int16_t code = taktor::render::Render(path.c_str(), o, out);
    return taktor::platform::CopyToCaller(result, &out, sizeof out) ? code : ERR_BAD_POINTER;
  });
}

extern "C" TAKTOR_API int16_t TaktorRenderCancel(uint16_t client) {
  if (!IsClient(client)) {
    return ERR_BAD_HANDLE;
  }
  taktor::render::g_cancel.store(true, std::memory_order_relaxed);
  return 0;
}

extern "C" TAKTOR_API uint16_t TaktorRenderFormatOf(const char* extension) {
  return taktor::engine::GuardedExport(0, [&]() -> int16_t {
    if (extension == nullptr) {
      return 0;
    }
    const std::string ext = extension;
    if (ext == ".mid") {
      return TAKTOR_RENDER_MID;
    }
    taktor::render::AudioContainer container = taktor::render::AudioContainer::kWav;
    if (!taktor::render::ContainerForExtension(ext, &container)) {
      return 0;
    }
    switch (container) {
      case taktor::render::AudioContainer::kFlac:
        return TAKTOR_RENDER_FLAC;
      case taktor::render::AudioContainer::kVorbis:
        return TAKTOR_RENDER_OGG;
      case taktor::render::AudioContainer::kOpus:
        return TAKTOR_RENDER_OPUS;
      default:
        return TAKTOR_RENDER_WAV;
    }
  });
}
