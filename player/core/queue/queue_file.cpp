#include "player/core/queue/queue_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/regular_file.h"
#include "platform/safe_file.h"
#include "player/core/player_strings.h"
#include "player/core/queue/song_extension.h"

namespace taktor::player {
namespace {

constexpr size_t kMarkerLength = sizeof kQueueFileMarker - 1;

// The file's lines as a reader with a 260-byte line buffer sees them: LF or CR LF ends a line,
// and a line longer than 259 characters comes out as several. A CR not followed by LF (at the
// end of the file) belongs to the line, so that it survives a rewrite. The file must be a
// regular one of at most kQueueFileMostBytes; else false with the reason in `*refusal`.
bool ReadLines(const std::string& path, std::vector<std::string>* lines,
               platform::FileRefusal* refusal = nullptr) {
  std::string text;
  platform::FileRefusal why;
  if (!platform::ReadRegularFile(path.c_str(), kQueueFileMostBytes, &text, &why)) {
    if (refusal != nullptr) {
      *refusal = why;
    }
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
  for (const char c : text) {
    if (c == '\n') {
      flush(true);
    } else {
      line.push_back(c);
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
                        TrailingBlanks blanks, platform::FileRefusal* refusal) {
  std::vector<std::string> lines;
  if (refusal != nullptr) {
    *refusal = {};
  }
  if (!ReadLines(path, &lines, refusal) || lines.empty() || !IsMarkerLine(lines[0])) {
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
  // Whether it is there is asked without opening it (a FIFO's open would wait).
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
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

bool QueueFileHasText(const std::string& path) {
  std::string text;
  platform::FileRefusal refusal;
  return platform::ReadRegularFile(path.c_str(), kQueueFileMostBytes, &text, &refusal) &&
         !text.empty();
}

}  // namespace taktor::player
