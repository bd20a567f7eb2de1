// `taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [options]`: the song rendered offline by the
// interpreter of real-time playback, into a Standard MIDI File or a WAV file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/arg_parse.h"
#include "cli/batch_export.h"
#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/export_progress.h"
#include "cli/mix_options.h"
#include "cli/option_table.h"
#include "cli/result_text.h"
#include "cli/song_position.h"
#include "cli/stems_export.h"
#include "cli/usage.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

struct ExportArgs {
  std::string song;
  std::vector<std::string> songs;  // every song given; more than one only into a folder
  std::optional<BatchExport> batch;
  int jobs = 0;  // 0: DefaultBatchJobs()
  bool force = false;
  std::string out;
  TaktorRenderOptions render{};
  std::string soundfont;
  uint32_t mask = 0;
  uint16_t loops = 2;
  std::optional<uint16_t> fade;
  double maxMinutes = 20;
  std::string format;   // ".mid" or ".wav": from --format, else from the extension of `out`
  std::string wavOnly;  // the last option given that only a WAV export uses
  std::string midOnly;  // the same for a MIDI export
  std::optional<double> gainDb;
  MixRequest mix;
  std::optional<SongPositionArg> start, end;
  std::string stems;  // --stems DIR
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
    if (unit != 1) {
      digits.pop_back();
    }
  }
  const auto n = ParseWholeInt(digits);
  if (!n || *n <= 0) {
    return std::nullopt;
  }
  const uint64_t bytes = static_cast<uint64_t>(*n) * unit;
  if (bytes < (uint64_t{1} << 10) || bytes > (uint64_t{4} << 30)) {
    return std::nullopt;
  }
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

// -o DIR/, or a folder that is there for more than one song: the batch export. A single song
// to a folder's name without the slash is the error of writing a folder.
bool IsFolderTarget(const std::string& out, size_t songs) {
  struct stat st;
  return !out.empty() &&
         (out.back() == '/' || (songs > 1 && stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
}

// The options every single export of a batch is given: all but the songs, -o, -j, --force and
// --stems.
Args ChildOptions(const Args& args, const std::vector<Option>& table) {
  Args options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      continue;  // a song
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    const bool isLong = a.rfind("--", 0) == 0;
    const std::string name = isLong ? a.substr(0, a.find('=')) : a.substr(0, 2);
    const Option* option = nullptr;
    for (const Option& o : table) {
      if (name == o.name || (o.shortName != nullptr && name == o.shortName)) {
        option = &o;
      }
    }
    const bool separateValue = option != nullptr && option->takesValue &&
                               (isLong ? a.find('=') == std::string::npos : a.size() == 2);
    const std::string optionName = option != nullptr ? option->name : "";
    const bool own = optionName == "--output" || optionName == "--jobs" ||
                     optionName == "--force" || optionName == "--stems";
    if (!own) {
      options.push_back(a);
      if (separateValue && i + 1 < args.size()) {
        options.push_back(args[i + 1]);
      }
    }
    if (separateValue) {
      ++i;
    }
  }
  return options;
}

// The batch: the songs, the folder, the extension of --format (default mid), and the options
// every single export is given.
bool ParseBatch(const Args& args, const std::vector<Option>& table, ExportArgs& e) {
  if (e.songs.empty()) {
    return Usage("no song given");
  }
  BatchExport batch;
  batch.songs = e.songs;
  batch.folder = e.out.back() == '/' ? e.out : e.out + "/";
  batch.extension = e.format.empty() ? ".mid" : e.format;
  batch.jobs = e.jobs != 0 ? e.jobs : DefaultBatchJobs();
  batch.force = e.force;
  for (const std::string& song : e.songs) {
    if (song == "-" || song.rfind("/tmp/taktor-stdin-", 0) == 0) {
      return Usage("standard input cannot be part of an export into a folder");
    }
  }
  batch.options = ChildOptions(args, table);
  e.batch = std::move(batch);
  return true;
}

// --stems DIR: one song, an audio format (wav by default), the stems' folder; the songs and
// files of the batch come once the song's channels are known (PlanStems).
bool ParseStems(const Args& args, const std::vector<Option>& table, ExportArgs& e) {
  if (e.songs.size() != 1) {
    return Usage("--stems takes one song");
  }
  if (!e.out.empty()) {
    return Usage("--stems names the folder of the files; -o does not apply");
  }
  if (e.mix.mute[0] != 0 || e.mix.mute[1] != 0 || e.mix.solo[0] != 0 || e.mix.solo[1] != 0) {
    return Usage("--stems makes a file of each channel; --mute and --solo do not apply");
  }
  const std::string extension = e.format.empty() ? ".wav" : e.format;
  if (extension == ".mid") {
    return Usage("--stems makes audio files: --format wav, flac, ogg or opus");
  }
  if (!e.midOnly.empty()) {
    return Usage(e.midOnly + " applies to a MIDI export only");
  }
  BatchExport stems;
  stems.folder = e.stems.back() == '/' ? e.stems : e.stems + "/";
  stems.extension = extension;
  stems.jobs = e.jobs != 0 ? e.jobs : DefaultBatchJobs();
  stems.force = e.force;
  stems.options = ChildOptions(args, table);
  e.song = e.songs[0];
  e.batch = std::move(stems);
  return true;
}

std::string Taken() {
  return std::string();
}

// The limits of the output: its length in minutes and its size.
void AddLimitOptions(std::vector<Option>& table, ExportArgs& e) {
  table.push_back({"--max-minutes", nullptr, true, [&](const std::string& v) {
                     auto n = ParseWholeNumber(v);
                     if (!n || *n < kMinMinutesLimit || *n > kMaxMinutesLimit) {
                       return "--max-minutes wants a number of minutes from 0.05 to 1440, not '" +
                              v + "'";
                     }
                     e.maxMinutes = *n;
                     return Taken();
                   }});
  table.push_back({"--max-size", nullptr, true, [&](const std::string& v) {
                     const auto bytes = ParseSize(v);
                     if (!bytes) {
                       return "--max-size wants a size from 1K to 4G (bytes, or with K, M or G), "
                              "not '" +
                              v + "'";
                     }
                     e.render.maxBytes = *bytes;
                     return Taken();
                   }});
}

// The synthesizer of an audio export: its SoundFont, its sample rate and the limiter.
void AddSynthOptions(std::vector<Option>& table, ExportArgs& e) {
  table.push_back({"--soundfont", nullptr, true, [&](const std::string& v) {
                     e.soundfont = v;
                     e.wavOnly = "--soundfont";
                     return Taken();
                   }});
  table.push_back({"--rate", nullptr, true, [&](const std::string& v) {
                     const auto rate = ParseWholeInt(v);
                     if (!rate || (*rate != 44100 && *rate != 48000 && *rate != 96000)) {
                       return "--rate wants 44100, 48000 or 96000, not '" + v + "'";
                     }
                     e.render.sampleRate = static_cast<uint32_t>(*rate);
                     e.wavOnly = "--rate";
                     return Taken();
                   }});
  table.push_back({"--no-limiter", nullptr, false, [&](const std::string&) {
                     e.render.flags |= TAKTOR_RENDER_NO_LIMITER;
                     e.wavOnly = "--no-limiter";
                     return Taken();
                   }});
}

// Several songs (or a song's stems) at once: how many side by side, whether they replace files,
// and the stems' folder.
void AddBatchOptions(std::vector<Option>& table, ExportArgs& e) {
  table.push_back({"--jobs", "-j", true, [&](const std::string& v) {
                     const auto n = ParseWholeInt(v);
                     if (!n || *n < 1 || *n > 64) {
                       return "--jobs wants a number of exports from 1 to 64, not '" + v + "'";
                     }
                     e.jobs = static_cast<int>(*n);
                     return Taken();
                   }});
  table.push_back({"--force", nullptr, false, [&](const std::string&) {
                     e.force = true;
                     return Taken();
                   }});
  table.push_back({"--stems", nullptr, true, [&](const std::string& v) {
                     if (v.empty()) {
                       return std::string("--stems wants a folder");
                     }
                     e.stems = v;
                     return Taken();
                   }});
}

// The options of the export, each writing into `e`.
std::vector<Option> ExportOptions(ExportArgs& e) {
  std::vector<Option> table = {
      {"--output", "-o", true,
       [&](const std::string& v) {
         e.out = v;
         return Taken();
       }},
      {"--resets", nullptr, false,
       [&](const std::string&) {
         e.render.flags |= TAKTOR_RENDER_RESETS;
         return Taken();
       }},
      {"--merge-ports", nullptr, false,
       [&](const std::string&) {
         e.render.flags |= TAKTOR_RENDER_MERGE_PORTS;
         e.midOnly = "--merge-ports";
         return Taken();
       }},
      {"--format", nullptr, true,
       [&](const std::string& v) {
         if (TaktorRenderFormatOf(("." + v).c_str()) == 0) {
           return "--format wants mid, wav, flac, ogg or opus, not '" + v + "'";
         }
         e.format = "." + v;
         return Taken();
       }},
      {"--no-control-files", nullptr, false,
       [&](const std::string&) {
         e.render.flags |= TAKTOR_RENDER_NO_CONTROL_FILES;
         return Taken();
       }},
  };
  AddLimitOptions(table, e);
  AddSynthOptions(table, e);
  AddGainOption(table, &e.gainDb);
  AddPositionOption(table, "--start", &e.start);
  AddPositionOption(table, "--end", &e.end);
  // Naming a reset asks for the pre-roll that sends it.
  AddResetOptions(table, &e.mask, [&] { e.render.flags |= TAKTOR_RENDER_RESETS; });
  AddLoopOptions(table, &e.loops, &e.fade);
  AddMixOptions(table, &e.mix);
  AddBatchOptions(table, e);
  return table;
}

// The format from --format or the output's extension, checked against the options given.
bool ChooseFormat(ExportArgs& e) {
  std::string ext = LowerExtension(e.out);
  ext = ext == ".midi" ? ".mid" : ext;
  const bool named = TaktorRenderFormatOf(ext.c_str()) != 0;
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
  e.render.format = TaktorRenderFormatOf(ext.c_str());
  const bool audio = e.render.format != TAKTOR_RENDER_MID;
  if (e.gainDb) {
    e.render.gainDb = *e.gainDb;
    e.wavOnly = "--gain";
  }
  if (!audio && !e.wavOnly.empty()) {
    return Usage(e.wavOnly + " applies to a WAV export only, not to " + e.out);
  }
  if (audio && !e.midOnly.empty()) {
    return Usage(e.midOnly + " applies to a MIDI export only, not to " + e.out);
  }
  return true;
}

bool Parse(const Args& args, ExportArgs& e) {
  const std::vector<Option> table = ExportOptions(e);
  const bool parsed = ParseOptions(Command::kExport, args, table, [&](const std::string& song) {
    e.songs.push_back(song);
    return Taken();
  });
  if (!parsed) {
    return false;
  }
  if (!e.stems.empty()) {
    return ParseStems(args, table, e);
  }
  if (IsFolderTarget(e.out, e.songs.size())) {
    return ParseBatch(args, table, e);
  }
  if (e.songs.size() > 1) {
    return Usage("one song at a time ('" + e.songs[1] +
                 "' is one too many), unless -o names a folder (DIR/)");
  }
  if (e.jobs != 0 || e.force) {
    return Usage(std::string(e.force ? "--force" : "--jobs") +
                 " applies to an export into a folder (-o DIR/) only");
  }
  e.song = e.songs.empty() ? "" : e.songs[0];
  if (e.song.empty() || e.out.empty()) {
    return Usage("a song and -o OUT.mid|OUT.wav are needed");
  }
  if (e.out == "-") {
    e.out = "/dev/stdout";  // as other tools take "-"
  }
  if (!ChooseFormat(e)) {
    return false;
  }
  e.render.structSize = sizeof e.render;
  e.render.maxMs = static_cast<uint32_t>(e.maxMinutes * 60e3);
  // The fade of the loop limit also fades a WAV export out before a cut, as --help says: by
  // default over its 8 seconds.
  e.render.fadeSeconds = e.fade.value_or(kDefaultFadeSeconds);
  e.render.resetMask[0] = e.render.resetMask[1] = e.mask;
  e.render.soundfont = e.soundfont.c_str();
  if (e.start) {
    e.render.startUnit = e.start->unit;
    e.render.start = e.start->value;
  }
  if (e.end) {
    e.render.endUnit = e.end->unit;
    e.render.end = e.end->value;
  }
  return true;
}

// Draws the progress of a WAV export on the terminal.
int16_t ShowProgress(void* user, uint32_t doneMs, uint32_t totalMs) {
  auto& progress = *static_cast<std::optional<ExportProgress>*>(user);
  if (!progress) {
    progress.emplace(int64_t{totalMs} * 1000);
  }
  progress->Report(int64_t{doneMs} * 1000);
  return 0;
}

// The loop limit and the mix set, the song loaded; false, with a line on stderr, when refused.
bool LoadSong(const ExportArgs& e) {
  ApplyLoopLimit(e.loops, e.fade);
  ApplyMix(e.mix);
  const int16_t loaded = TaktorLoad(EngineSession::kClient, e.song.c_str());
  const int openError = errno;
  if (loaded != 0) {
    std::fprintf(stderr, "%s: refused: %s\n", e.song.c_str(),
                 LoadRefusalText(e.song, loaded, openError).c_str());
    return false;
  }
  return true;
}

// The song's channels scanned in this process, then one export of each as a batch.
int RunStems(ExportArgs& e) {
  if (!LoadSong(e)) {
    return 1;
  }
  if (!PlanStems(e.song, *e.batch)) {
    return 1;
  }
  if (e.batch->songs.empty()) {
    std::fprintf(stderr, "taktor-cli export: %s strikes no note: no stems\n", e.song.c_str());
    return 1;
  }
  if (mkdir(e.batch->folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return Fail("cannot make " + e.batch->folder + ": " + std::strerror(errno)) ? 0 : 1;
  }
  return RunBatchExport(*e.batch);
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
  if (e.batch && e.stems.empty()) {
    return RunBatchExport(*e.batch);
  }
  EngineSession session;
  if (!session.IsOpen()) {
    Fail("the engine did not open: " + ResultText(session.OpenResult()));
    return 1;
  }
  if (e.batch) {
    return RunStems(e);
  }
  if (!LoadSong(e)) {
    return 1;
  }
  std::optional<ExportProgress> progress;
  if (e.render.format != TAKTOR_RENDER_MID && ExportProgress::Wanted()) {
    e.render.progress = &ShowProgress;
    e.render.progressUser = &progress;
  }
  TaktorRenderResult render{};
  const int16_t result = TaktorRender(EngineSession::kClient, e.out.c_str(), &e.render, &render);
  if (progress) {
    progress->Clear();
  }
  if (result == ERR_RENDER_WRITE) {
    Fail(render.error);
    return 1;
  }
  if (result == ERR_OUT_OF_RANGE) {
    Fail("the song ends before --start");
    return 1;
  }
  if (result == ERR_BAD_PARAMETER && e.end) {
    Fail("--end must lie after --start in the song");
    return 1;
  }
  if (result != 0) {
    Fail(ResultText(result));
    return 1;
  }
  // A cut at --end is the export asked for; only one at the length limit is said.
  if (render.cut != 0 && (!e.end || render.endMs + 1 >= e.render.maxMs)) {
    const int64_t seconds = (int64_t{e.render.maxMs} + 500) / 1000;
    std::fprintf(stderr, "taktor-cli export: cut at %lld:%02lld (--max-minutes)\n",
                 static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  }
  return 0;
}

}  // namespace taktor::cli
