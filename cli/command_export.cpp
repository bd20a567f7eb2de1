// `taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [options]`: the song rendered offline by the
// interpreter of real-time playback, into a Standard MIDI File or a WAV file.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/arg_parse.h"
#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/export_progress.h"
#include "cli/option_table.h"
#include "cli/result_text.h"
#include "cli/usage.h"
#include "engine/render/mid_export.h"
#include "engine/render/song_view.h"
#include "engine/render/wav_export.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

using render::ExportMid;
using render::ExportWav;
using render::MidExportResult;
using render::OfflineOptions;
using render::OfflineResult;
using render::WavExportResult;
using render::WavOptions;

struct ExportArgs {
  std::string song;
  std::string out;
  OfflineOptions render;
  WavOptions wav;
  uint32_t mask = 0;
  uint16_t loops = 2;
  std::optional<uint16_t> fade;
  render::MidOptions mid;
  std::string format;  // ".mid" or ".wav": from --format, else from the extension of `out`
};

// "2G", "500M", "64K" or bytes; nothing outside 1 KiB to 4 GiB.
std::optional<uint64_t> ParseSize(const std::string& v) {
  uint64_t unit = 1;
  std::string digits = v;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'K':
      case 'k':
        unit = uint64_t{1} << 10;
        break;
      case 'M':
      case 'm':
        unit = uint64_t{1} << 20;
        break;
      case 'G':
      case 'g':
        unit = uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (unit != 1) digits.pop_back();
  }
  const auto n = ParseWholeInt(digits);
  if (!n || *n <= 0) return std::nullopt;
  const uint64_t bytes = static_cast<uint64_t>(*n) * unit;
  if (bytes < (uint64_t{1} << 10) || bytes > (uint64_t{4} << 30)) return std::nullopt;
  return bytes;
}

bool Fail(const std::string& message) {
  std::fprintf(stderr, "taktor-cli export: %s\n", message.c_str());
  return false;
}

bool Usage(const std::string& message) {
  UsageError(Command::kExport, message);
  return false;
}

// The longest cut: a whole day, far beyond any song, and well inside the render's range.
constexpr double kMaxMinutesLimit = 24 * 60;
// The shortest: three seconds, so that a cut is a length a listener can tell.
constexpr double kMinMinutesLimit = 0.05;

bool Parse(const Args& args, ExportArgs& e) {
  double maxMinutes = 20;
  std::string wavOnly;  // the last option given that only a WAV export uses
  std::string midOnly;  // the same for a MIDI export
  bool rateGiven = false;
  auto taken = [] { return std::string(); };
  std::vector<Option> table = {
      {"--output", "-o", true,
       [&](const std::string& v) {
         e.out = v;
         return taken();
       }},
      {"--resets", nullptr, false,
       [&](const std::string&) {
         e.render.resets = true;
         return taken();
       }},
      {"--max-minutes", nullptr, true,
       [&](const std::string& v) {
         auto n = ParseWholeNumber(v);
         if (!n || *n < kMinMinutesLimit || *n > kMaxMinutesLimit) {
           return "--max-minutes wants a number of minutes from 0.05 to 1440, not '" + v + "'";
         }
         maxMinutes = *n;
         return taken();
       }},
      {"--merge-ports", nullptr, false,
       [&](const std::string&) {
         e.mid.mergePorts = true;
         midOnly = "--merge-ports";
         return taken();
       }},
      {"--max-size", nullptr, true,
       [&](const std::string& v) {
         const auto bytes = ParseSize(v);
         if (!bytes) {
           return "--max-size wants a size from 1K to 4G (bytes, or with K, M or G), not '" + v +
                  "'";
         }
         e.mid.maxBytes = e.wav.maxBytes = *bytes;
         return taken();
       }},
      {"--format", nullptr, true,
       [&](const std::string& v) {
         render::AudioContainer container;
         if (v != "mid" && !render::ContainerForExtension("." + v, &container)) {
           return "--format wants mid, wav, flac, ogg or opus, not '" + v + "'";
         }
         e.format = "." + v;
         return taken();
       }},
      {"--no-control-files", nullptr, false,
       [&](const std::string&) {
         e.render.controlFiles = false;
         return taken();
       }},
      {"--soundfont", nullptr, true,
       [&](const std::string& v) {
         e.wav.soundfont = v;
         wavOnly = "--soundfont";
         return taken();
       }},
  };
  // Naming a reset asks for the pre-roll that sends it.
  table.push_back({"--rate", nullptr, true, [&](const std::string& v) {
                     const auto rate = ParseWholeInt(v);
                     if (!rate || *rate < 0 ||
                         !render::IsWavSampleRate(static_cast<uint32_t>(*rate))) {
                       return "--rate wants 44100, 48000 or 96000, not '" + v + "'";
                     }
                     e.wav.sampleRate = static_cast<uint32_t>(*rate);
                     wavOnly = "--rate";
                     rateGiven = true;
                     return taken();
                   }});
  std::optional<double> gainDb;
  AddGainOption(table, &gainDb);
  AddResetOptions(table, &e.mask, [&] { e.render.resets = true; });
  AddLoopOptions(table, &e.loops, &e.fade);
  const bool parsed = ParseOptions(Command::kExport, args, table, [&](const std::string& song) {
    if (!e.song.empty()) {
      return "one song at a time ('" + song + "' is one too many)";
    }
    e.song = song;
    return taken();
  });
  if (!parsed) {
    return false;
  }
  if (e.song.empty() || e.out.empty()) {
    return Usage("a song and -o OUT.mid|OUT.wav are needed");
  }
  if (e.out == "-") {
    e.out = "/dev/stdout";  // as other tools take "-"
  }
  std::string ext = LowerExtension(e.out);
  ext = ext == ".midi" ? ".mid" : ext;
  render::AudioContainer container = render::AudioContainer::kWav;
  const bool named = ext == ".mid" || render::ContainerForExtension(ext, &container);
  if (!e.format.empty() && named && ext != e.format) {
    return Usage("--format " + e.format.substr(1) + " does not match " + e.out);
  }
  if (e.format.empty() && !named) {
    return Usage(
        "the output must end in .mid, .wav, .flac, .ogg or .opus, or --format "
        "mid|wav|flac|ogg|opus must say which: " +
        e.out);
  }
  ext = e.format = e.format.empty() ? ext : e.format;
  // Every audio container is a WAV render first.
  if (ext != ".mid") {
    render::ContainerForExtension(ext, &e.wav.container);
    if (e.wav.container == render::AudioContainer::kOpus && !rateGiven) {
      e.wav.sampleRate = 48000;  // the only rate of Opus files
    }
    ext = ".wav";
  }
  if (gainDb) {
    e.wav.synth.gainDb = *gainDb;
    wavOnly = "--gain";
  }
  if (ext != ".wav" && !wavOnly.empty()) {
    return Usage(wavOnly + " applies to a WAV export only, not to " + e.out);
  }
  if (ext == ".wav" && !midOnly.empty()) {
    return Usage(midOnly + " applies to a MIDI export only, not to " + e.out);
  }
  e.render.maxUs = static_cast<int64_t>(maxMinutes * 60e6);
  // The fade of the loop limit also fades a WAV export out before a cut, as --help says: by
  // default over its 8 seconds.
  e.wav.fadeSeconds = e.fade.value_or(kDefaultFadeSeconds);
  e.render.resetMask[0] = e.render.resetMask[1] = e.mask;
  return true;
}

// Takes nothing: a render only for its length.
class NoSink : public render::OfflineSink {
 public:
  void Message(int, render::OfflinePosition, const uint8_t*, size_t, bool) override {}
  void TickLength(render::OfflinePosition, uint64_t) override {}
};

// The length of the render, loop limit and cut included: the messages alone are rendered, which
// takes a small part of the time the synth takes for the audio. A song that loops for ever with
// no limit on its passes ends at the cut.
int64_t RenderLength(const std::string& song, const OfflineOptions& options, uint16_t loops) {
  if (loops == 0 && TaktorLoad(EngineSession::kClient, song.c_str()) == 0) {
    const std::optional<render::SongView> view = render::LoadedSong();
    if (view && view->endlessLoop) {
      return options.maxUs;
    }
  }
  NoSink sink;
  const OfflineResult r = render::RenderOffline(song.c_str(), options, sink);
  return r.cut ? options.maxUs : r.end.timeUs;
}

}  // namespace

int RunExport(const Args& args) {
  if (WantsHelp(args)) {
    return PrintHelp(Command::kExport);
  }
  ExportArgs e;
  if (!Parse(args, e)) {
    return kExitUsage;
  }
  const std::string ext = e.format == ".mid" ? ".mid" : ".wav";
  EngineSession session;
  if (!session.IsOpen()) {
    Fail("the engine did not open: " + ResultText(session.OpenResult()));
    return 1;
  }
  ApplyLoopLimit(e.loops, e.fade);
  OfflineResult render;
  bool written = false;
  std::string error;
  if (ext == ".wav") {
    std::optional<ExportProgress> progress;
    if (ExportProgress::Wanted()) {
      progress.emplace(RenderLength(e.song, e.render, e.loops));
      e.render.progress = [&progress](int64_t doneUs) { progress->Report(doneUs); };
    }
    WavExportResult r = ExportWav(e.song, e.out, e.render, e.wav);
    if (progress) {
      progress->Clear();
    }
    render = r.render;
    written = r.written;
    error = r.error;
  } else {
    MidExportResult r = ExportMid(e.song, e.out, e.render, e.mid);
    render = r.render;
    written = r.written;
    if (!written && render.code == 0) {
      error = "cannot write " + r.error;
    }
  }
  if (render.code != 0) {
    std::fprintf(stderr, "%s: refused: %s\n", e.song.c_str(),
                 LoadRefusalText(e.song, render.code).c_str());
    return 1;
  }
  if (!written) {
    Fail(error);
    return 1;
  }
  if (render.cut) {
    const int64_t seconds = (e.render.maxUs + 500000) / 1000000;
    std::fprintf(stderr, "taktor-cli export: cut at %lld:%02lld (--max-minutes)\n",
                 static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  }
  return 0;
}

}  // namespace taktor::cli
