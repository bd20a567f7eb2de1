// `taktor-cli info FILE...`: what a song holds, read through the engine's own loader.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/engine_session.h"
#include "cli/result_text.h"
#include "cli/song_text.h"
#include "cli/terminal_text.h"
#include "cli/usage.h"
#include "engine/engine_state.h"
#include "player/core/shell/cp932_to_utf8.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

using engine::g_engine;
using player::Cp932ToUtf8;

constexpr size_t kCommentOffset = 8;
constexpr size_t kCommentSize = 36;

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

// Events of a track, not counting its end.
int EventCount(const uint8_t* track) {
  uint16_t size = engine::ReadU16(track);
  return size >= engine::kMinTrackSize ? static_cast<int>((size - engine::kTrackHeaderSize) / 4) - 1
                                       : 0;
}

void PrintTrack(int t, const uint8_t* track) {
  const std::string comment =
      Decoded(TrimField(reinterpret_cast<const char*>(track) + kCommentOffset, kCommentSize));
  std::printf("  track %2d: channel %-5s key shift %-5s step shift %4d  %5d events%s%s%s\n", t + 1,
              ChannelText(track[4]).c_str(), KeyShiftText(track[5]).c_str(),
              static_cast<int8_t>(track[6]), EventCount(track), (track[7] & 1) ? "  muted" : "",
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

void PrintSong(const std::string& path) {
  const uint8_t* header = g_engine.songBlock->header;
  const char* text = reinterpret_cast<const char*>(header);
  uint32_t lengthMs = 0;
  TaktorGetLong(EngineSession::kClient, 0x4012, &lengthMs);
  std::printf("%s\n", path.c_str());
  std::printf("  title:     %s\n",
              Decoded(TrimField(text + engine::kTitleOffset, engine::kTitleSize)).c_str());
  for (const std::string& line : MemoLines(text + engine::kMemoOffset)) {
    std::printf("  memo:      %s\n", Decoded(line).c_str());
  }
  std::printf("  timebase:  %u\n", g_engine.timebase);
  std::printf("  tempo:     %u\n", header[engine::kTempoOffset]);
  std::printf("  play bias: %u\n", header[engine::kPlayBiasOffset]);
  std::printf("  length:    %u:%02u\n", lengthMs / 60000, (lengthMs / 1000) % 60);
  // Tracks without events are only counted: a song often uses a few of its 18.
  std::vector<int> empty;
  for (int t = 0; t < engine::kTrackCount; ++t) {
    const uint8_t* track = g_engine.songBlock->trackSlots[t].pointer;
    if (track && EventCount(track) > 0) {
      PrintTrack(t, track);
    } else {
      empty.push_back(t);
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
  if (args.empty()) {
    return UsageError(Command::kInfo, "no song given");
  }
  EngineSession session;
  if (!session.IsOpen()) {
    std::fprintf(stderr, "taktor-cli: the engine did not open: %s\n",
                 ResultText(session.OpenResult()).c_str());
    return 1;
  }
  int status = 0;
  for (const std::string& path : args) {
    int16_t result = TaktorLoad(EngineSession::kClient, path.c_str());
    if (result != 0 || g_engine.songBlock == nullptr) {
      std::fprintf(stderr, "%s: refused: %s\n", path.c_str(),
                   LoadRefusalText(path, result).c_str());
      std::fflush(stdout);
      status = 1;
      continue;
    }
    PrintSong(path);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace taktor::cli
