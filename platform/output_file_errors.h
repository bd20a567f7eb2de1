// Failures of the devices that write files (the MIDI Recorder, the built-in synth's WAV output).
// A device's session cannot answer its sender, so each failure is logged as an error line and
// kept here until a front end takes it to report the play as failed.
#pragma once

#include <string>
#include <vector>

namespace taktor::platform {

// Logs "DEVICE: REASON" (REASON names the path, as SafeFile::Error does) and keeps it.
void ReportOutputFileError(const std::string& device, const std::string& reason);
// The failures reported since the last call, oldest first; clears them.
std::vector<std::string> TakeOutputFileErrors();

}  // namespace taktor::platform
