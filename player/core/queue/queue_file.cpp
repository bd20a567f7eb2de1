#include "player/core/queue/queue_file.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/safe_file.h"
#include "player/core/player_strings.h"
#include "player/core/queue/song_extension.h"

namespace taktor::player {
namespace {

constexpr size_t kMarkerLength = sizeof kQueueFileMarker - 1;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file's lines as a reader with a 260-byte line buffer sees them: LF or CR LF ends a line,
// and a line longer than 259 characters comes out as several. A CR not followed by LF (at the
// end of the file) belongs to the line, so that it survives a rewrite.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    return false;
  }
  std::string line;
  bool pending = false;
  auto flush = [&](bool lineFeed) {
    if (lineFeed && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      lines->emplace_back();
    }
    for (size_t at = 0; at < line.size(); at += kQueueLineMax) {
      lines->push_back(line.substr(at, kQueueLineMax));
    }
    line.clear();
    pending = false;
  };
  for (int c = std::fgetc(f.get()); c != EOF; c = std::fgetc(f.get())) {
    if (c == '\n') {
      flush(true);
    } else {
      line.push_back(static_cast<char>(c));
      pending = true;
    }
  }
  if (pending) {
    flush(false);
  }
  return true;
}

bool IsMarkerLine(const std::string& line) {
  return line.size() >= kMarkerLength &&
         strncasecmp(line.c_str(), kQueueFileMarker, kMarkerLength) == 0;
}

std::string Format(const char* format, const std::string& path) {
  std::string text(std::strlen(format) + path.size(), '\0');
  const int n = std::snprintf(text.data(), text.size() + 1, format, path.c_str());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

}  // namespace

std::string WithoutTrailingBlanks(const std::string& line) {
  const size_t end = line.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

bool ReadQueueFileSongs(const std::string& path, std::vector<std::string>* songs,
                        TrailingBlanks blanks) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines) || lines.empty() || !IsMarkerLine(lines[0])) {
    return false;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line =
        blanks == TrailingBlanks::kIgnore ? WithoutTrailingBlanks(lines[i]) : lines[i];
    if (!line.empty() && line[0] == '*') {
      continue;
    }
    // A line holding a NUL byte names no file.
    if (IsSongFileName(line) && line.find('\0') == std::string::npos) {
      songs->push_back(line);
    }
  }
  return true;
}

std::string QueueFileTitle(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines) || lines.empty() || !IsMarkerLine(lines[0])) {
    return {};
  }
  return lines[0].substr(kMarkerLength);
}

QueueFileWriteResult QueueFileWrite(const std::string& path, const std::string& title,
                                    const std::vector<std::string>& paths,
                                    const QueueFileWriteUi& ui) {
  if (File existing{std::fopen(path.c_str(), "rb")}) {
    existing.reset();
    if (!ui.confirmOverwrite || !ui.confirmOverwrite(Format(kMsgQueueOverwrite, path))) {
      return QueueFileWriteResult::kNotWritten;
    }
  }
  // Written beside the file and renamed over it: a failed write leaves the old list whole.
  std::string text = kQueueFileMarker + title + "\r\n";
  for (const std::string& song : paths) {
    text += song + "\r\n";
  }
  if (!platform::WriteFileSafely(path, text.data(), text.size())) {
    if (ui.reportError) {
      ui.reportError(Format(kMsgQueueCantCreate, path));
    }
    return QueueFileWriteResult::kNotWritten;
  }
  return QueueFileWriteResult::kWritten;
}

}  // namespace taktor::player
