// Display names of the system's MIDI ports: short, at most 31 characters, unique in the list.
#pragma once

#include <string>
#include <vector>

namespace taktor::platform {

constexpr size_t kMaxDeviceName = 31;

// The name a port is listed under. `portName` as the port system gives it: "client:port", for
// ALSA followed by " <client>:<port>" numbers, which are dropped (they change from boot to boot).
// When the port's own name begins with its client's name ("Midi Through:Midi Through Port-0")
// the client part is left out. Cut to kMaxDeviceName characters, never inside a UTF-8 sequence.
std::string DisplayPortName(const std::string& portName, bool alsaNumbers);

// Makes every name unique in place: the second and later of equal names (ignoring case) get
// " #2", " #3", ..., cutting the name so that the whole still fits kMaxDeviceName.
void MakeNamesUnique(std::vector<std::string>& names);

// `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutName(const std::string& text, size_t limit);

}  // namespace taktor::platform
