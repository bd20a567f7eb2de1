// Temporary files that a terminating signal must not leave behind. A registered file is removed
// by a handler of SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGXFSZ, which then lets the
// signal end the process as it would have. The handler is installed at the first registration,
// for each of those signals that the program left at its default action; a program that handles
// a signal itself ends by its own path, which removes the files as any failure does.
#pragma once

#include <string>

namespace taktor::platform {

// Returns the registration, or -1 when every slot is taken (the file is then removed only by
// the ordinary paths).
int RegisterTemporaryFile(const std::string& path);
// The file is no longer temporary (renamed into place) or was removed; `slot` may be -1.
void UnregisterTemporaryFile(int slot);

}  // namespace taktor::platform
