// `taktor-cli info FILE...`: what a song holds, read through the engine's own loader.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/option_table.h"
#include "cli/queue_files.h"
#include "cli/result_text.h"
#include "cli/song_info.h"
#include "cli/terminal_text.h"
#include "cli/usage.h"
#include "platform/log.h"
#include "platform/midi/synth/builtin_synth_device.h"
#include "player/core/preview/song_facts.h"
#include "player/core/text/cp932_to_utf8.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

using player::Cp932ToUtf8;

// The text as the terminal should show it, without blanks at its end (control characters
// there became blanks).
std::string Decoded(const std::string& bytes) {
  std::string text = TerminalSafe(Cp932ToUtf8(bytes.data(), bytes.size()));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ChannelText(uint8_t channelByte) {
  if (channelByte == 0xFF) {
    return "off";
  }
  char text[16];
  std::snprintf(text, sizeof text, "%c %2d", (channelByte & 0x10) ? 'B' : 'A',
                (channelByte & 0x0F) + 1);
  return text;
}

std::string KeyShiftText(uint8_t keyByte) {
  if (keyByte & 0x80) {
    return "none";  // the track is never transposed, not even by the play bias
  }
  int shift = keyByte < 64 ? keyByte : keyByte - 128;
  return std::to_string(shift);
}

void PrintTrack(int t, const TrackInfo& track) {
  const std::string comment = Decoded(track.comment);
  std::printf("  track %2d: channel %-5s key shift %-5s step shift %4d  %5d events%s%s%s\n", t + 1,
              ChannelText(track.channelByte).c_str(), KeyShiftText(track.keyByte).c_str(),
              track.stepShift, track.eventCount, track.muted ? "  muted" : "",
              comment.empty() ? "" : "  ", comment.c_str());
}

// "6-18", "2, 4, 9-11": the track numbers (1-based) of `tracks`, runs joined.
std::string TrackNumbers(const std::vector<int>& tracks) {
  std::string text;
  for (size_t i = 0; i < tracks.size();) {
    size_t j = i;
    while (j + 1 < tracks.size() && tracks[j + 1] == tracks[j] + 1) {
      ++j;
    }
    text += (text.empty() ? "" : ", ") + std::to_string(tracks[i] + 1);
    if (j > i) {
      text += "-" + std::to_string(tracks[j] + 1);
    }
    i = j + 1;
  }
  return text;
}

void PrintSong(const std::string& path, const SongInfo& song) {
  uint32_t lengthMs = 0;
  TaktorGetLong(EngineSession::kClient, PROP_SONG_LENGTH_MS, &lengthMs);
  std::printf("%s\n", DisplayPath(path).c_str());
  std::printf("  format:    %s, %d tracks\n", song.rcp3 ? "RCP3.0" : "RCP", song.trackCount);
  std::printf("  title:     %s\n", Decoded(song.title).c_str());
  for (const std::string& line : song.memoLines) {
    std::printf("  memo:      %s\n", Decoded(line).c_str());
  }
  std::printf("  timebase:  %u\n", song.timebase);
  std::printf("  tempo:     %u\n", song.tempo);
  std::printf("  play bias: %u\n", song.playBias);
  // The signature the bar display and the .mid export use; a stored one they cannot use is
  // shown beside it.
  uint16_t signature = 0;
  TaktorGetWord(EngineSession::kClient, PROP_TIME_SIGNATURE, &signature);
  const std::string used = player::TimeSignatureText(signature);
  const std::string stored =
      std::to_string(song.beatNumerator) + "/" + std::to_string(song.beatDenominator);
  std::printf("  time sig:  %s%s\n", used.c_str(),
              stored == used ? "" : (" (stored: " + stored + ")").c_str());
  std::printf("  key:       %s\n", player::KeyText(song.key).c_str());
  for (const ControlFileInfo& file : LoadedControlFileInfo()) {
    const std::string state = file.found             ? std::string("found")
                              : file.refusal.empty() ? std::string("not found")
                                                     : "refused: it " + file.refusal;
    std::printf("  control:   %s %s (port %c): %s\n", file.gsd ? "GSD" : "CM6",
                Decoded(file.name).c_str(), file.port, state.c_str());
  }
  // A song that loops for ever is as long as one pass through its loops.
  std::printf("  length:    %u:%02u%s\n", lengthMs / 60000, (lengthMs / 1000) % 60,
              song.endlessLoop ? " (one pass; loops)" : "");
  // Tracks without events are only counted: a song often uses a few of its 18.
  std::vector<int> empty;
  for (size_t t = 0; t < song.tracks.size(); ++t) {
    const TrackInfo& track = song.tracks[t];
    if (track.present && track.eventCount > 0) {
      PrintTrack(static_cast<int>(t), track);
    } else {
      empty.push_back(static_cast<int>(t));
    }
  }
  if (!empty.empty()) {
    std::printf("  empty:     track%s %s\n", empty.size() > 1 ? "s" : "",
                TrackNumbers(empty).c_str());
  }
}

}  // namespace

int RunInfo(const Args& args) {
  if (WantsHelp(args)) {
    return PrintHelp(Command::kInfo);
  }
  // No options: an argument that looks like one is refused, not taken for a file.
  std::vector<std::string> files;
  if (!ParseOptions(Command::kInfo, args, {}, [&files](const std::string& file) {
        files.push_back(file);
        return std::string();
      })) {
    return kExitUsage;
  }
  if (files.empty()) {
    return UsageError(Command::kInfo, "no song given");
  }
  EngineSession session;
  if (!session.IsOpen()) {
    std::fprintf(stderr, "taktor-cli: the engine did not open: %s\n",
                 ResultText(session.OpenResult()).c_str());
    return 1;
  }
  // With --verbose: what a WAV export or the built-in synth would play the songs with.
  if (platform::LogEnabled(platform::LogLevel::kInfo)) {
    platform::Log(platform::LogLevel::kInfo, "Built-in Synth plays: %s",
                  platform::BuiltinSynthSoundFonts().Describe().c_str());
  }
  // Queue files stand for the songs they list, as they do for play.
  bool failed = false;
  const std::vector<std::string> songs = ExpandFiles(files, &failed);
  int status = failed ? 1 : 0;
  for (const std::string& path : songs) {
    int16_t result = TaktorLoad(EngineSession::kClient, path.c_str());
    const int openError = errno;
    const std::optional<SongInfo> song = result == 0 ? LoadedSongInfo() : std::nullopt;
    if (!song) {
      std::fprintf(stderr, "%s: refused: %s\n", DisplayPath(path).c_str(),
                   LoadRefusalText(path, result, openError).c_str());
      std::fflush(stdout);
      status = 1;
      continue;
    }
    PrintSong(path, *song);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace taktor::cli
