// Opening a file that must be a regular one (a song, a control file) without ever waiting.
#pragma once

namespace taktor::platform {

// Opens `path` for reading. The open itself never waits (a FIFO without a writer would block an
// ordinary open), and anything but a regular file is refused before a byte is read. Returns the
// descriptor, in blocking mode, or -1: then `*notRegular` (when given) says whether the file was
// opened but is not a regular file; otherwise errno holds the reason of the failed open.
int OpenRegularFile(const char* path, bool* notRegular = nullptr);

}  // namespace taktor::platform
