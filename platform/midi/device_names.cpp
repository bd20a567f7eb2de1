/*
 * Turns raw port names into list names. DisplayPortName shortens one port name by itself, while
 * MakeNamesUnique needs the whole list and settles clashes front to back; both rely on CutName for
 * the length limit, which counts bytes.
 */
#include "platform/midi/device_names.h"

#include <strings.h>

namespace taktor::platform {

std::string CutName(const std::string& text, size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  size_t end = limit;
  // Step back over continuation bytes so that the cut falls before a sequence's first byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

std::string DisplayPortName(const std::string& portName, bool alsaNumbers) {
  std::string name = portName;
  if (alsaNumbers) {
    // With "Midi Through:Midi Through Port-0 14:0" the tail is "14:0", digits around one colon, so
    // it goes; a tail such as "Port-0" stays.
    const size_t space = name.rfind(' ');
    if (space != std::string::npos) {
      const std::string tail = name.substr(space + 1);
      const size_t colon = tail.find(':');
      bool numbers = colon != std::string::npos && colon > 0 && colon + 1 < tail.size();
      for (size_t i = 0; numbers && i < tail.size(); ++i) {
        if (i != colon && (tail[i] < '0' || tail[i] > '9')) {
          numbers = false;
        }
      }
      if (numbers) {
        name.erase(space);
      }
    }
  }
  const size_t colon = name.find(':');
  if (colon != std::string::npos && colon > 0) {
    const std::string client = name.substr(0, colon);
    const std::string port = name.substr(colon + 1);
    if (port.size() >= client.size() && port.compare(0, client.size(), client) == 0) {
      name = port;
    }
  }
  return CutName(name, kMaxDeviceName);
}

void MakeNamesUnique(std::vector<std::string>& names) {
  auto taken = [&](const std::string& candidate, size_t before) {
    for (size_t j = 0; j < before; ++j) {
      if (strcasecmp(names[j].c_str(), candidate.c_str()) == 0) {
        return true;
      }
    }
    return false;
  };
  for (size_t i = 1; i < names.size(); ++i) {
    if (!taken(names[i], i)) {
      continue;
    }
    for (int n = 2;; ++n) {
      const std::string suffix = " #" + std::to_string(n);
      // The suffix is paid for first: " #2" takes 3 bytes, leaving 28 of 31 for the name.
      const std::string candidate = CutName(names[i], kMaxDeviceName - suffix.size()) + suffix;
      // Only earlier names are compared, as later ones get their own turn: "A", "A", "A #2"
      // becomes "A", "A #2", "A #2 #2".
      if (!taken(candidate, i)) {
        names[i] = candidate;
        break;
      }
    }
  }
}

}  // namespace taktor::platform
