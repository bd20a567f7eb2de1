// Queue files (".rcq"): a marker line "*Taktor:" with the list's title, then one song path per
// line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace taktor::player {

inline constexpr char kQueueFileMarker[] = "*Taktor:";
constexpr size_t kQueueLineMax = 259;  // longer lines are read as several lines
// The most a queue file may hold: the queue it stands for has a 16-bit size. A larger one, and
// anything but a regular file, is refused before it is read.
constexpr size_t kQueueFileMostBytes = 65535;

// What a line with blanks or tabs after its path means: the player's rule skips it (its extension
// is not a song's); a reader may take the path without them instead.
enum class TrailingBlanks { kSkipLine, kIgnore };

// Appends the songs a queue file lists to `songs`: lines after the marker line, without comment
// lines ('*' first) and without lines whose extension is not a song's (IsSongFileName); the
// paths are taken as written. False, with nothing appended, when the file cannot be read (the
// reason then in `*refusal`, when given) or lacks the marker (`*refusal` then says none).
bool ReadQueueFileSongs(const std::string& path, std::vector<std::string>* songs,
                        TrailingBlanks blanks = TrailingBlanks::kSkipLine,
                        platform::FileRefusal* refusal = nullptr);

// Whether `path` is a regular file that holds anything within the queue file's limit (read as
// every queue file is: never waiting on a FIFO or a device).
bool QueueFileHasText(const std::string& path);

// `line` without the blanks and tabs at its end.
std::string WithoutTrailingBlanks(const std::string& line);

// The title on the marker line; empty when the file cannot be read or has no marker.
std::string QueueFileTitle(const std::string& path);

enum class QueueFileWriteResult {
  kWritten,
  kNotWritten,  // the user declined to overwrite, or the file could not be created
};

// The questions and messages of writing, shown by the window layer.
struct QueueFileWriteUi {
  // Asked when the file exists, with the text to show; true = overwrite.
  std::function<bool(const std::string& question)> confirmOverwrite;
  // Told when the file cannot be created, with the text to show.
  std::function<void(const std::string& message)> reportError;
};

// Writes the marker and `title`, then the paths in order, each line ended by CR LF.
QueueFileWriteResult QueueFileWrite(const std::string& path, const std::string& title,
                                    const std::vector<std::string>& paths,
                                    const QueueFileWriteUi& ui);

}  // namespace taktor::player
