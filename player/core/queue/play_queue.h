// The play queue: the songs to play, in one block laid out as a table of 16-bit offsets followed
// by the entry records (a status byte, then the NUL-terminated path), and the cursor that names
// the song to take next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/core/player_state.h"

namespace taktor::player {

struct PlayQueue {
  std::unique_ptr<uint8_t[]> queueBlock;  // null until the first song is added
  uint16_t queueSize = 0;                 // bytes in the block, offset table included
  uint16_t entryCount = 0;
  uint16_t nextIndex = 0;  // entry the next take returns; >= entryCount lies past the end
  char takeBuffer[kPathBufferSize] = {};  // receives each path taken; handed to the load command
};

// How an addition ended.
enum class QueueResult {
  kAdded,
  kNothingToAdd,  // no song among the names; the queue is unchanged
  kTooLarge,      // the queue would outgrow 65,535 bytes
  kNoMemory,      // the block could not be allocated
};

// The message the caller shows for a failed addition ("Error Allocating Memory!"), or nullptr.
const char* QueueResultMessage(QueueResult result);

// The next path (copied into takeBuffer), or nullptr at the end of the queue; with `autoRepeat`
// the end wraps to the first entry.
const char* QueueTakeNext(PlayQueue& queue, bool autoRepeat);
// Song Skip: the next path, wrapping at the end whatever the repeat setting; nullptr when empty.
const char* QueueSkip(PlayQueue& queue);
// Song Rewind within a song's first two seconds: the entry before the one now loaded, wrapping
// from the first to the last; nullptr when empty.
const char* QueuePrevious(PlayQueue& queue);

// Appends the songs named on a command line: tokens between blanks and tabs, no quoting; ".rcp"
// tokens are songs, ".rcq" tokens are expanded into the songs they list, anything else and any
// token longer than a path can be is skipped. The cursor does not move.
QueueResult QueueAddArguments(PlayQueue& queue, std::string_view commandLine);

// Appends the songs of a list of file names, each judged as a command-line token is (for names
// that arrive already separated, such as program arguments that hold blanks).
QueueResult QueueAddFiles(PlayQueue& queue, const std::vector<std::string>& names);

// What the main window does after a drop.
struct DropFollowUp {
  QueueResult result;
  const char* loadPath;  // the song to load now (only when none was loaded), or nullptr
  bool play;             // send the play command
};
// Appends dropped song and queue files as QueueAddArguments does with its tokens. When the drop
// added songs: with no song loaded the next one is taken for loading, and with auto play or a
// command-line run going on, playing is asked for. A drop that added nothing asks for nothing.
DropFollowUp QueueAddDroppedFiles(PlayQueue& queue, const std::vector<std::string>& names,
                                  bool songLoaded, bool playAfterDrop, bool autoRepeat);

// Replaces the queue with `paths` (the open dialog's list) and puts the cursor on the first;
// an empty list leaves the queue as it is. On failure the queue is left empty.
QueueResult QueueReplace(PlayQueue& queue, const std::vector<std::string>& paths);

// The path of entry `index`, or nullptr.
const char* QueueEntry(const PlayQueue& queue, uint16_t index);
std::vector<std::string> QueueEntries(const PlayQueue& queue);

void QueueFree(PlayQueue& queue);

}  // namespace taktor::player
