// Splits the MIDI bytes of output entries into whole messages, restoring the status bytes that
// running status left out, so tests can count and compare messages whatever the block layout.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/sequencer/ring_drain.h"

namespace taktor::test {

struct TimedMessage {
  uint32_t tick;
  int port;
  std::vector<uint8_t> bytes;

  bool operator==(const TimedMessage&) const = default;
};

inline void PrintTo(const TimedMessage& m, std::ostream* out) {
  PrintTo(OutputEntry{m.tick, m.port, EntryKind::kMidi, m.bytes}, out);
}

// Messages of the MIDI entries in order. Each block is parsed on its own: running status never
// carries from one block into the next. A data byte without a status makes a one-byte message
// {0x00, byte} so that the fault shows up in comparisons.
inline std::vector<TimedMessage> SplitMessages(const std::vector<OutputEntry>& entries) {
  std::vector<TimedMessage> messages;
  for (const OutputEntry& entry : entries) {
    if (entry.kind != EntryKind::kMidi) {
      continue;
    }
    uint8_t status = 0;
    for (size_t i = 0; i < entry.bytes.size();) {
      TimedMessage m{entry.tick, entry.port, {}};
      if (entry.bytes[i] == 0xF0) {
        while (i < entry.bytes.size()) {
          m.bytes.push_back(entry.bytes[i++]);
          if (m.bytes.back() == 0xF7) {
            break;
          }
        }
        status = 0;
        messages.push_back(m);
        continue;
      }
      if (entry.bytes[i] & 0x80) {
        status = entry.bytes[i++];
      }
      if (status == 0) {
        messages.push_back({entry.tick, entry.port, {0x00, entry.bytes[i++]}});
        continue;
      }
      const size_t dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
      m.bytes.push_back(status);
      for (size_t d = 0; d < dataBytes && i < entry.bytes.size(); ++d) {
        m.bytes.push_back(entry.bytes[i++]);
      }
      messages.push_back(m);
    }
  }
  return messages;
}

// Compares message lists by size and then at the first difference, which keeps failures of
// long lists readable.
inline void ExpectSameMessages(const std::vector<TimedMessage>& actual,
                               const std::vector<TimedMessage>& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (!(actual[i] == expected[i])) {
      ADD_FAILURE() << "message " << i << " differs: " << testing::PrintToString(actual[i])
                    << " instead of " << testing::PrintToString(expected[i]);
      return;
    }
  }
}

}  // namespace taktor::test
