// Temporary files that a terminating signal must not leave behind. A registered file is removed
// by a handler of every signal whose default action ends the process (SIGABRT and SIGSEGV among
// them, the real-time ones too), which only unlinks (safe in a signal handler) and then lets the
// signal end the process as it would have. The handler is installed at the first registration,
// for each of those signals that the program left at its default action; a program (or a
// sanitizer) that handles a signal itself ends by its own path. SIGKILL cannot be caught: it
// leaves the file.
#pragma once

#include <string>
#include <vector>

namespace taktor::platform {

// Every signal whose default action ends the process.
const std::vector<int>& TerminatingSignals();

// Whether the handler that removes the files is installed for `signal` (after a registration).
bool RemovesTemporaryFilesOn(int signal);

// Returns the registration, or -1 when every slot is taken (the file is then removed only by
// the ordinary paths).
int RegisterTemporaryFile(const std::string& path);
// The file is no longer temporary (renamed into place) or was removed; `slot` may be -1.
void UnregisterTemporaryFile(int slot);

}  // namespace taktor::platform
