// The control files a song names: CM6 files set up LA/PCM modules (CM-64, MT-32), GSD files GS
// modules. Each is looked for in the song's folder, checked, and turned into the Roland data-set
// exclusives (DT1) that load its memory images into the module, a reset first.
//
// Everything here runs on the application's thread (load, play start). The timer thread reads
// the prepared messages only through the play's messages (sequencer/play_messages.h); they do
// not change while a play runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song/song_header.h"

namespace taktor::engine {

// One prepared exclusive message, its bytes in ControlMessages::bytes.
struct ControlMessage {
  uint32_t offset;
  uint16_t size;
  uint8_t port;  // 0 = A, 1 = B
  bool reset;    // the module needs the longer pause after it
  // Channel messages (a chase's state of one channel), complete with their status bytes: they
  // go out without a pause after them.
  bool channelMessages = false;
};

struct ControlMessages {
  std::vector<uint8_t> bytes;
  std::vector<ControlMessage> messages;
};

// The module a file's signature says it is for.
enum class ControlFileType : uint8_t { kCm6, kMt32, kGsd };

// The name field as stored: up to its first NUL, without trailing blanks; "" when the song names
// no file (the field starts with NUL or a blank).
std::string ControlFileNameText(const uint8_t* field);

// The file named `name` in `folder`, the name compared without regard to case (ASCII letters;
// the second byte of a Shift_JIS character is compared as it is). An exact match is preferred.
// `path` is empty when there is none, and `problem` says why.
struct ControlFileLookup {
  std::string path;
  std::string problem;
  bool there = false;  // a file of the name is there, but not a regular one
};
ControlFileLookup FindControlFile(const std::string& folder, const std::string& name);

// Reads the file at `path` (a regular file only, never more than its format needs), checks its
// signature and size against what the song names it as (`kind`), and appends its messages for
// `port` to `out`. "" on success, else the reason (nothing appended).
std::string AppendControlFile(const std::string& path, ControlFileKind kind, uint8_t port,
                              ControlMessages& out);

// The messages of a file's contents (already read); "" or the reason.
std::string AppendControlMessages(const uint8_t* data, size_t size, ControlFileKind kind,
                                  uint8_t port, ControlMessages& out);

// A Roland data set (DT1) to device 0x10: F0 41 10 model 12, the address (three 7-bit bytes, as
// 0xAABBCC), the data, the checksum, F7.
void AppendDataSet(ControlMessages& out, uint8_t model, uint32_t address, const uint8_t* data,
                   size_t n, uint8_t port, bool reset = false);

// Bytes of data a message carries at most; larger images go out in blocks.
constexpr size_t kMaxDataSetBytes = 256;

// The loaded song's control files. A load forgets the last song's; the first play start that
// asks for them reads them (once per load) and logs one warning for each that cannot be used.
void ForgetControlFiles(const char* songPath);
const ControlMessages& LoadedControlMessages();

// What `taktor-cli info` says of each file the loaded song names.
struct ControlFileStatus {
  ControlFileKind kind;
  uint8_t port;
  std::string name;     // as stored
  std::string path;     // "" when not found
  std::string refusal;  // why a file of the name that is there is not read ("is a FIFO, ...")
};
std::vector<ControlFileStatus> NamedControlFiles();

}  // namespace taktor::engine
