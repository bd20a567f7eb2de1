// `taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [options]`: the song rendered offline by the
// interpreter of real-time playback, into a Standard MIDI File or a WAV file.
#include <cstdio>
#include <string>

#include "cli/arg_parse.h"
#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/option_table.h"
#include "cli/result_text.h"
#include "cli/usage.h"
#include "engine/render/mid_export.h"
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
};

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

bool Parse(const Args& args, ExportArgs& e) {
  double maxMinutes = 20;
  std::string wavOnly;  // the last option given that only a WAV export uses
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
         if (!n || *n <= 0 || *n > kMaxMinutesLimit) {
           return "--max-minutes wants a number of minutes above 0 and up to 1440, not '" + v + "'";
         }
         maxMinutes = *n;
         return taken();
       }},
      {"--soundfont", nullptr, true,
       [&](const std::string& v) {
         e.wav.soundfont = v;
         wavOnly = "--soundfont";
         return taken();
       }},
      {"--fade", nullptr, true,
       [&](const std::string& v) {
         wavOnly = "--fade";
         auto n = ParseWholeNumber(v);
         if (!n || *n > kMaxMinutesLimit * 60) {
           return "--fade wants a number of seconds, not '" + v + "'";
         }
         e.wav.fadeSeconds = *n;
         return taken();
       }},
  };
  // Naming a reset asks for the pre-roll that sends it.
  AddResetOptions(table, &e.mask, [&] { e.render.resets = true; });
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
  const std::string ext = LowerExtension(e.out);
  if (ext != ".mid" && ext != ".midi" && ext != ".wav") {
    return Usage("the output must end in .mid or .wav: " + e.out);
  }
  if (ext != ".wav" && !wavOnly.empty()) {
    return Usage(wavOnly + " applies to a WAV export only, not to " + e.out);
  }
  e.render.maxUs = static_cast<int64_t>(maxMinutes * 60e6);
  e.render.resetMask[0] = e.render.resetMask[1] = e.mask;
  return true;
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
  const std::string ext = LowerExtension(e.out);
  EngineSession session;
  if (!session.IsOpen()) {
    Fail("the engine did not open: " + ResultText(session.OpenResult()));
    return 1;
  }
  OfflineResult render;
  bool written = false;
  std::string error;
  if (ext == ".wav") {
    WavExportResult r = ExportWav(e.song, e.out, e.render, e.wav);
    render = r.render;
    written = r.written;
    error = r.error;
  } else {
    MidExportResult r = ExportMid(e.song, e.out, e.render);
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
    std::fprintf(stderr, "taktor-cli export: cut at %.1f minutes\n",
                 static_cast<double>(e.render.maxUs) / 60e6);
  }
  return 0;
}

}  // namespace taktor::cli
