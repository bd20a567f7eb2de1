// `taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [options]`: the song rendered offline by the
// interpreter of real-time playback, into a Standard MIDI File or a WAV file.
#include <cstdio>
#include <string>

#include "cli/arg_parse.h"
#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/mid_export.h"
#include "cli/result_text.h"
#include "cli/usage.h"
#include "cli/wav_export.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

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
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        return Usage(a + " needs a value");
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value(e.out)) return false;
    } else if (a == "--resets") {
      e.render.resets = true;
    } else if (const auto bit = ResetOptionMask(a)) {
      // Naming a reset asks for the pre-roll that sends it.
      e.render.resets = true;
      e.mask |= *bit;
    } else if (a == "--max-minutes") {
      if (!value(v)) return false;
      auto n = ParseWholeNumber(v);
      if (!n || *n <= 0 || *n > kMaxMinutesLimit) {
        return Usage("--max-minutes wants a number of minutes above 0 and up to 1440, not '" + v +
                     "'");
      }
      maxMinutes = *n;
    } else if (a == "--soundfont") {
      if (!value(e.wav.soundfont)) return false;
      wavOnly = a;
    } else if (a == "--fade") {
      wavOnly = a;
      if (!value(v)) return false;
      auto n = ParseWholeNumber(v);
      if (!n || *n > kMaxMinutesLimit * 60) {
        return Usage("--fade wants a number of seconds, not '" + v + "'");
      }
      e.wav.fadeSeconds = *n;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (e.song.empty()) {
      e.song = a;
    } else {
      return Usage("one song at a time ('" + a + "' is one too many)");
    }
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
