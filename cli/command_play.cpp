// `taktor-cli play [options] FILE...`: songs and queue files played one after another on the
// chosen devices, with a status line and single-key control on a terminal.
//
// Exit status: 0 when every song loaded and played (songs the user skipped count as played),
// 1 when a song was refused or could not start, 2 for a usage error, 128 + the signal number
// after Ctrl-C, SIGTERM or SIGHUP.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/arg_parse.h"
#include "cli/commands.h"
#include "cli/delivery_summary.h"
#include "cli/engine_session.h"
#include "cli/mix_options.h"
#include "cli/option_table.h"
#include "cli/port_choice.h"
#include "cli/queue_files.h"
#include "cli/result_text.h"
#include "cli/song_info.h"
#include "cli/song_position.h"
#include "cli/status_line.h"
#include "cli/stop_signals.h"
#include "cli/terminal_keys.h"
#include "cli/terminal_text.h"
#include "cli/usage.h"
#include "platform/output_file_errors.h"
#include "platform/text_fields.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/queue_file.h"
#include "player/core/queue/song_end_rule.h"
#include "player/core/queue/song_extension.h"
#include "player/core/text/cp932_to_utf8.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

using platform::MemoLines;
using platform::TrimField;
using player::Cp932ToUtf8;

constexpr uint16_t kClient = EngineSession::kClient;
constexpr uint32_t kRestartAfterMs = 2000;  // 'p' later than this restarts the song
// A key ends the wait at once; the song's end, a stop signal and the status line are looked at
// every 50 ms. Each look wakes the program: shorter costs processor time while a song plays.
constexpr int kPollMs = 50;
constexpr uint32_t kMoveMs = 5000;  // left and right move this far
constexpr auto kStatusEvery = std::chrono::milliseconds(100);
// Short enough for a terminal of 60 columns.
constexpr char kKeyHint[] =
    "Keys: space pause, s stop, n next, p prev, +/- tempo, left/right 5 s (Shift: a measure), "
    "Home start, q quit";

// The tempo the user asked for: beats per minute, or a percentage of each song's own tempo.
struct TempoRequest {
  uint16_t value = 0;
  bool percent = false;
};

constexpr int kMinTempoPercent = 38;   // 3/8 of a song's tempo, the engine's lowest
constexpr int kMaxTempoPercent = 125;  // 5/4, its highest

struct PlayArgs {
  PortRequest ports;
  std::optional<TempoRequest> tempo;
  bool memo = false;
  bool repeat = false;
  uint16_t loops = 2;
  std::optional<uint16_t> fade;
  bool controlFiles = true;
  std::optional<double> gainDb;
  MixRequest mix;
  std::optional<SongPositionArg> start;
  std::vector<std::string> files;
};

bool Parse(const Args& args, PlayArgs& p) {
  auto port = [&p](int n) {
    return [&p, n](const std::string& v) {
      p.ports.device[n] = v;
      return std::string();
    };
  };
  auto flag = [](bool& out) {
    return [&out](const std::string&) {
      out = true;
      return std::string();
    };
  };
  std::vector<Option> table = {
      {"--port-a", nullptr, true, port(0)},
      {"--port-b", nullptr, true, port(1)},
      {"--tempo", nullptr, true,
       [&p](const std::string& v) {
         if (!v.empty() && v.back() == '%') {
           auto percent = ParseWholeInt(v.substr(0, v.size() - 1));
           if (!percent || *percent < kMinTempoPercent || *percent > kMaxTempoPercent) {
             return "--tempo wants " + std::to_string(kMinTempoPercent) + "% to " +
                    std::to_string(kMaxTempoPercent) + "% of the song's tempo, not '" + v + "'";
           }
           p.tempo = TempoRequest{static_cast<uint16_t>(*percent), true};
           return std::string();
         }
         auto bpm = ParseWholeInt(v);
         if (!bpm || *bpm < 1 || *bpm > 0xFFFF) {
           return "--tempo wants beats per minute or a percentage, not '" + v + "'";
         }
         p.tempo = TempoRequest{static_cast<uint16_t>(*bpm), false};
         return std::string();
       }},
      {"--memo", nullptr, false, flag(p.memo)},
      {"--repeat", nullptr, false, flag(p.repeat)},
      {"--no-control-files", nullptr, false,
       [&p](const std::string&) {
         p.controlFiles = false;
         return std::string();
       }},
  };
  AddResetOptions(table, &p.ports.resetMask, [&p] { p.ports.resetMaskGiven = true; });
  AddLoopOptions(table, &p.loops, &p.fade);
  AddGainOption(table, &p.gainDb);
  AddMixOptions(table, &p.mix);
  AddPositionOption(table, "--start", &p.start);
  const bool parsed = ParseOptions(Command::kPlay, args, table, [&p](const std::string& file) {
    p.files.push_back(file);
    return std::string();
  });
  if (!parsed) {
    return false;
  }
  if (p.files.empty()) {
    UsageError(Command::kPlay, "no song given");
    return false;
  }
  return true;
}

// The tempo range the engine accepts for a song of tempo `t`: 3/8 to 5/4 of it.
struct TempoLimits {
  uint16_t low = 0;
  uint16_t high = 0;
};

TempoLimits TempoRange(uint16_t t) {
  return {static_cast<uint16_t>((t - t / 4 + 1) / 2),
          static_cast<uint16_t>(std::min<int>(t + t / 4, 0xFFFF))};
}

// The tempo to set for a song of tempo `songTempo`: a percentage of it, kept within its range.
uint16_t WantedTempo(const TempoRequest& request, uint16_t songTempo) {
  if (!request.percent) {
    return request.value;
  }
  const TempoLimits limits = TempoRange(songTempo);
  const uint32_t bpm = (uint32_t{songTempo} * request.value + 50) / 100;
  return static_cast<uint16_t>(std::clamp<uint32_t>(bpm, limits.low, limits.high));
}

void ReportTempoOutOfRange(uint16_t bpm, const std::string& path, uint16_t songTempo) {
  const TempoLimits limits = TempoRange(songTempo);
  std::fprintf(stderr,
               "taktor-cli play: --tempo %u is out of range for %s: its tempo %u accepts %u to "
               "%u\n",
               bpm, DisplayPath(path).c_str(), songTempo, limits.low, limits.high);
}

// An absolute tempo must suit every song of the queue: each song that loads is checked before
// anything plays. False (and said why) when one does not take it. Songs that do not load are
// reported when their turn comes.
bool TempoSuitsEverySong(const std::vector<std::string>& songs, uint16_t bpm) {
  for (const std::string& path : songs) {
    if (TaktorLoad(kClient, path.c_str()) != 0) {
      continue;
    }
    uint16_t songTempo = 0;
    TaktorGetWord(kClient, PROP_SONG_TEMPO, &songTempo);
    const TempoLimits limits = TempoRange(songTempo);
    if (bpm < limits.low || bpm > limits.high) {
      ReportTempoOutOfRange(bpm, path, songTempo);
      return false;
    }
  }
  return true;
}

enum class SongOutcome { kEnded, kNext, kPrevious, kQuit, kSignal };

class PlaySession {
 public:
  PlaySession(EngineSession& engine, const PlayArgs& args, const PortChoice& ports)
      : engine_(engine), args_(args), ports_(ports), mix_(args.mix) {}

  int Run(const std::vector<std::string>& songs) {
    if (player::QueueReplace(queue_, songs) != player::QueueResult::kAdded) {
      std::fprintf(stderr,
                   "taktor-cli play: too many songs at once (%zu): the queue holds at most "
                   "65,535 bytes of paths\n",
                   songs.size());
      return 1;
    }
    if (keys_.Active() && status_.Active()) {
      std::printf("%s\n", kKeyHint);
      std::fflush(stdout);
    }
    bool allPlayed = true;
    int failuresInRow = 0;
    // The songs came from the command line: the queue plays through and the program ends after
    // its last song, until 's' ends that run.
    const char* next = player::StartQueueRun(queue_, run_, args_.repeat);
    bool play = true;
    while (next) {
      std::string path = next;
      std::optional<SongOutcome> outcome = PlaySong(path, play);
      play = true;
      if (!outcome) {
        allPlayed = false;
        if (StopSignal() != 0) {
          return 128 + StopSignal();
        }
        // With --repeat a queue of nothing but bad songs would go round for ever.
        if (++failuresInRow >= queue_.entryCount) {
          break;
        }
        outcome = SongOutcome::kEnded;  // a song that does not load is skipped
      } else {
        failuresInRow = 0;
      }
      if (*outcome == SongOutcome::kSignal) {
        return 128 + StopSignal();
      }
      if (*outcome == SongOutcome::kQuit) {
        break;
      }
      if (*outcome == SongOutcome::kNext) {
        next = player::QueueSkip(queue_);
      } else if (*outcome == SongOutcome::kPrevious) {
        next = player::QueuePrevious(queue_);
      } else {
        // The terminal has no Auto Play setting: it plays every song it loads.
        const player::NextSongStep step =
            player::NextSongAfterStop(queue_, run_, /*autoPlay=*/true, args_.repeat);
        next = step.path;
        play = step.action == player::NextSongAction::kLoadAndPlay;
      }
    }
    return allPlayed ? 0 : 1;
  }

  bool TempoRefused() const { return tempoRefused_; }

 private:
  // Loads one song and plays it (or, without `play`, waits stopped for space); nothing when it
  // was refused or could not start.
  std::optional<SongOutcome> PlaySong(const std::string& path, bool play) {
    path_ = path;
    position_ = queue_.nextIndex;  // the entry just taken, counted from 1
    int16_t r = TaktorLoad(kClient, path.c_str());
    const int openError = errno;
    if (r != 0) {
      std::fprintf(stderr, "%s: refused: %s\n", DisplayPath(path).c_str(),
                   LoadRefusalText(path, r, openError).c_str());
      return std::nullopt;
    }
    const std::optional<SongInfo> view = LoadedSongInfo();
    loops_ = view && view->endlessLoop;
    // A port B left to the settings is opened only for a song that sends on it; otherwise it
    // shares port A's device, which then is all the song opens.
    usesPortB_ = !view || (view->portsUsed & 2) != 0;
    onePort_ = !usesPortB_ && args_.ports.device[1].empty();
    for (int p = 0; p < 2; ++p) {
      // Said once, when a song first plays on the port.
      if ((p == 0 || usesPortB_) && !ports_.missing[p].empty() && !toldMissing_[p]) {
        std::fprintf(stderr, "taktor-cli: warning: %s\n", TerminalSafe(ports_.missing[p]).c_str());
        toldMissing_[p] = true;
      }
    }
    ShowSongHeader(path);
    TaktorGetWord(kClient, PROP_SONG_TEMPO, &songTempo_);
    if (args_.tempo && !SetTempo(WantedTempo(*args_.tempo, songTempo_), true)) {
      tempoRefused_ = true;
      return SongOutcome::kQuit;
    }
    if (args_.start &&
        TaktorSetLong(kClient, StartProperty(*args_.start), args_.start->value) != 0) {
      std::fprintf(stderr, "%s: the song ends before --start; it plays from its beginning\n",
                   DisplayPath(path).c_str());
    }
    return Drive(path, play);
  }

  void ShowSongHeader(const std::string& path) {
    const char* title = nullptr;
    const char* memo = nullptr;
    TaktorGetLong(kClient, PROP_TITLE, &title);
    TaktorGetLong(kClient, PROP_MEMO, &memo);
    std::string raw = title ? TrimField(title, 64) : "";
    title_ = raw.empty() ? DisplayPath(path) : TerminalSafe(Cp932ToUtf8(raw.data(), raw.size()));
    // Without a status line, or with the memo, a line names the song first: the memo lines
    // below it are then clearly its own.
    if (!status_.Active() || args_.memo) {
      std::string devices = "port A: " + TerminalSafe(ports_.name[0]);
      if (usesPortB_) {
        devices += ", port B: " + TerminalSafe(ports_.name[1]);
      }
      std::printf("Playing %s (%s)\n", title_.c_str(), devices.c_str());
    }
    if (args_.memo && memo) {
      for (const std::string& line : MemoLines(memo)) {
        std::printf("  %s\n", TerminalSafe(Cp932ToUtf8(line.data(), line.size())).c_str());
      }
    }
    std::fflush(stdout);
  }

  bool SetTempo(uint16_t bpm, bool report) {
    int16_t r = TaktorSetWord(kClient, PROP_SONG_TEMPO, bpm);
    if (r == 0) {
      return true;
    }
    if (report) {
      ReportTempoOutOfRange(bpm, path_, songTempo_);
    }
    return false;
  }

  int16_t Start() {
    engine_.SongEnded().store(false);
    TaktorSetLong(kClient, PROP_RESET_MASK_B, onePort_ ? 0 : ports_.resetMask[1]);
    int16_t r = TaktorPlay(kClient, ports_.id, onePort_ ? 1 : 2);
    playing_ = r == 0;
    paused_ = false;
    return r;
  }

  std::optional<SongOutcome> Drive(const std::string& path, bool play) {
    playing_ = false;
    paused_ = false;
    int16_t r = play ? Start() : 0;
    if (r != 0) {
      std::fprintf(stderr, "%s: cannot play: %s\n", DisplayPath(path).c_str(),
                   PlayRefusalText(r, ports_.id, onePort_ ? 1 : 2).c_str());
      return std::nullopt;
    }
    shown_ = CurrentStatus();
    auto lastStatus = std::chrono::steady_clock::now() - kStatusEvery;
    for (;;) {
      if (StopSignal() != 0) {
        Finish();
        return SongOutcome::kSignal;
      }
      if (SuspendRequested()) {
        Suspend();
        lastStatus = std::chrono::steady_clock::now() - kStatusEvery;
      }
      int key = keys_.ReadKey(kPollMs);
      if (key >= 0) {
        if (std::optional<SongOutcome> outcome = OnKey(key)) {
          Finish();
          return outcome;
        }
      }
      if (playing_ && (engine_.SongEnded().load() || TaktorStatus(kClient) == PLAY_STOPPED)) {
        // The line is left as the song ended: all of it played (the engine reads 0 by now).
        shown_.elapsedMs = std::max(shown_.elapsedMs, shown_.totalMs);
        status_.Show(shown_);
        Finish();
        return SongOutcome::kEnded;
      }
      auto now = std::chrono::steady_clock::now();
      if (now - lastStatus >= kStatusEvery) {
        lastStatus = now;
        shown_ = CurrentStatus();
        status_.Show(shown_);
      }
    }
  }

  // Ctrl-Z: the song pauses (every note released), the terminal gets its modes back and the
  // program stops; once continued, the song waits paused for space.
  void Suspend() {
    if (playing_ && !paused_) {
      TaktorPause(kClient);
      paused_ = true;
    }
    status_.Finish();
    keys_.Restore();
    SuspendNow();
  }

  // Handles one key (letters in either case); an outcome when the song is over.
  std::optional<SongOutcome> OnKey(int key) {
    if (MoveKey(key)) {
      return std::nullopt;
    }
    if (key > 0xFF || MixKey(key, mix_)) {
      return std::nullopt;
    }
    switch (std::tolower(key)) {
      case ' ':
        if (playing_ && !paused_) {
          TaktorPause(kClient);
          paused_ = true;
        } else if (paused_) {
          TaktorPlay(kClient, ports_.id, onePort_ ? 1 : 2);  // resumes where the pause left off
          paused_ = false;
        } else {
          Start();  // after 's': from the beginning
        }
        return std::nullopt;
      case 's':
        player::EndQueueRun(run_);  // from now on the end of the queue does not end the program
        TaktorStop(kClient, 1);
        playing_ = false;
        paused_ = false;
        return std::nullopt;
      case 'n':
        return SongOutcome::kNext;
      case 'p': {
        uint32_t elapsed = 0;
        TaktorGetLong(kClient, PROP_ELAPSED_MS, &elapsed);
        if (elapsed >= kRestartAfterMs) {
          TaktorStop(kClient, 1);
          Start();
          return std::nullopt;
        }
        return SongOutcome::kPrevious;
      }
      case '+':
      case '-': {
        // The player's own range: a quarter of the song's tempo either way.
        uint16_t now = 0;
        TaktorGetWord(kClient, PROP_SONG_TEMPO, &now);
        uint16_t t = songTempo_;
        int wanted = now + (key == '+' ? 1 : -1);
        if (wanted >= t - t / 4 && wanted <= std::min<int>(t + t / 4, 0xFFFF)) {
          SetTempo(static_cast<uint16_t>(wanted), false);
        }
        return std::nullopt;
      }
      case 'q':
        return SongOutcome::kQuit;
      default:
        return std::nullopt;
    }
  }

  // Left and right move 5 seconds (with Shift a measure), Home goes to the song's start;
  // stopped, they set where the next play starts. True when the key was one of them.
  bool MoveKey(int key) {
    uint32_t elapsed = 0;
    uint16_t measure = 1;
    TaktorGetLong(kClient, PROP_ELAPSED_MS, &elapsed);
    TaktorGetWord(kClient, PROP_CURRENT_MEASURE, &measure);
    if (!playing_) {
      elapsed = 0;
      measure = 1;
    }
    switch (key) {
      case kKeyLeft:
        TaktorSetLong(kClient, PROP_SEEK_MS, elapsed > kMoveMs ? elapsed - kMoveMs : 0);
        return true;
      case kKeyRight:
        TaktorSetLong(kClient, PROP_SEEK_MS, elapsed + kMoveMs);
        return true;
      case kKeyShiftLeft:
        TaktorSetLong(kClient, PROP_SEEK_MEASURE, measure > 1 ? measure - 1u : 1u);
        return true;
      case kKeyShiftRight:
        TaktorSetLong(kClient, PROP_SEEK_MEASURE, measure + 1u);
        return true;
      case kKeyHome:
        TaktorSetLong(kClient, PROP_SEEK_TICK, 0);
        return true;
      default:
        return false;
    }
  }

  PlayStatus CurrentStatus() {
    PlayStatus s;
    s.title = title_;
    TaktorGetLong(kClient, PROP_ELAPSED_MS, &s.elapsedMs);
    TaktorGetLong(kClient, PROP_SONG_LENGTH_MS, &s.totalMs);
    TaktorGetWord(kClient, PROP_CURRENT_MEASURE, &s.measure);
    TaktorGetWord(kClient, PROP_TIME_SIGNATURE, &s.timeSignature);
    TaktorGetWord(kClient, PROP_CURRENT_TEMPO, &s.currentTempo);
    TaktorGetWord(kClient, PROP_SONG_TEMPO, &s.setTempo);
    s.paused = paused_;
    s.stopped = !playing_;
    s.loops = loops_;
    s.position = position_;
    s.count = queue_.entryCount;
    s.mix = MixStatusText(mix_);
    if (s.stopped) {
      // Stopped, the song waits at its start (the engine's time reads 0 by now): the bar says
      // so too instead of the one the stop came in.
      s.elapsedMs = 0;
      s.measure = 1;
    }
    return s;
  }

  // Stops the song (every sounding note released) and ends its status line.
  void Finish() {
    TaktorStop(kClient, 1);
    playing_ = false;
    paused_ = false;
    status_.Finish();
  }

  EngineSession& engine_;
  const PlayArgs& args_;
  const PortChoice& ports_;
  MixRequest mix_;  // as the keys left it
  player::PlayQueue queue_;
  player::PlayerState run_;  // the queue's start flags
  TerminalKeys keys_;
  StatusLine status_;
  PlayStatus shown_;  // the song's status as last read
  std::string path_;
  std::string title_;
  uint16_t songTempo_ = 0;
  uint16_t position_ = 0;
  bool usesPortB_ = true;  // a track of the song plays on port B
  bool onePort_ = false;   // port B shares port A's device
  bool toldMissing_[2] = {};
  bool playing_ = false;
  bool paused_ = false;
  bool loops_ = false;  // the song loops for ever: its length is one pass
  bool tempoRefused_ = false;
};

}  // namespace

int RunPlay(const Args& args) {
  if (WantsHelp(args)) {
    return PrintHelp(Command::kPlay);
  }
  PlayArgs p;
  if (!Parse(args, p)) {
    return kExitUsage;
  }
  bool expandFailed = false;
  std::vector<std::string> songs = ExpandFiles(p.files, &expandFailed);
  if (songs.empty()) {
    std::fprintf(stderr, "taktor-cli play: no songs to play\n");
    return 1;
  }
  InstallStopSignals();
  if (p.gainDb) {
    // The built-in synth reads its level from its settings, which the variable overrides.
    setenv("TAKTOR_SYNTH_GAIN", std::to_string(*p.gainDb).c_str(), 1);
  }
  EngineSession engine;
  if (!engine.IsOpen()) {
    std::fprintf(stderr, "taktor-cli: the engine did not open: %s\n",
                 ResultText(engine.OpenResult()).c_str());
    return 1;
  }
  PortChoice ports;
  std::string error;
  if (!ChoosePorts(p.ports, EngineDevices(kClient), &ports, &error)) {
    return UsageError(Command::kPlay, error);
  }
  TaktorSetLong(kClient, PROP_RESET_MASK_A, ports.resetMask[0]);
  TaktorSetLong(kClient, PROP_RESET_MASK_B, ports.resetMask[1]);
  ApplyLoopLimit(p.loops, p.fade);
  ApplyMix(p.mix);
  TaktorSetWord(kClient, PROP_CONTROL_FILES, p.controlFiles ? 1 : 0);
  if (p.tempo && !p.tempo->percent && !TempoSuitsEverySong(songs, p.tempo->value)) {
    engine.Close();
    return kExitUsage;
  }
  PlaySession session(engine, p, ports);
  int status = session.Run(songs);
  if (session.TempoRefused()) {
    status = kExitUsage;
  } else if (status == 0 && expandFailed) {
    status = 1;
  }
  engine.Close();
  if (const std::string summary = DeliverySummary(platform::TakeMidiDelivery()); !summary.empty()) {
    std::fprintf(stderr, "taktor-cli: %s\n", summary.c_str());
  }
  // A device that writes a file (the MIDI Recorder, the synth's WAV output) that could not write
  // it has said so with the path and the reason; the play did not do what was asked.
  if (!platform::TakeOutputFileErrors().empty() && status == 0) {
    status = 1;
  }
  return status;
}

}  // namespace taktor::cli
