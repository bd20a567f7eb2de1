// Roland data set (DT1) messages read back for tests, their frame and checksum checked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace taktor::test {

struct DataSet {
  uint8_t model;
  uint32_t address;  // 0xAABBCC
  std::vector<uint8_t> data;
  bool reset = false;
};

// Ten bytes is a data set with no data: F0, maker, device, model, command, three address bytes,
// checksum and F7. The model, m[3], may be any value here.
inline bool IsDataSet(const std::vector<uint8_t>& m) {
  return m.size() >= 10 && m[0] == 0xF0 && m[1] == 0x41 && m[2] == 0x10 && m[4] == 0x12;
}

// The resets of the LA/PCM modules (all reset) and of GS modules.
inline bool IsControlReset(const std::vector<uint8_t>& m) {
  const std::vector<uint8_t> la = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x7F,
                                   0x00, 0x00, 0x00, 0x01, 0xF7};
  const std::vector<uint8_t> gs = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                   0x00, 0x7F, 0x00, 0x41, 0xF7};
  return m == la || m == gs;
}

// Fills `out` only after every check has passed, so a failure leaves it as it was.
inline ::testing::AssertionResult ReadDataSet(const std::vector<uint8_t>& m, DataSet* out) {
  if (!IsDataSet(m) || m.back() != 0xF7) {
    return ::testing::AssertionFailure() << "not a DT1 message to device 0x10";
  }
  unsigned sum = 0;
  for (size_t i = 1; i + 1 < m.size(); ++i) {
    if (m[i] > 0x7F) {
      return ::testing::AssertionFailure() << "byte " << i << " is not 7-bit";
    }
    // The sum runs from the address through the checksum byte, which must bring it to a multiple
    // of 128: in the GS reset, 40 00 7F 00 41 adds up to 256.
    if (i >= 5) {
      sum += m[i];
    }
  }
  if (sum % 128 != 0) {
    return ::testing::AssertionFailure() << "wrong checksum";
  }
  out->model = m[3];
  out->address = uint32_t{m[5]} << 16 | uint32_t{m[6]} << 8 | m[7];
  // Leaves out the checksum and F7, so a ten-byte message gives empty data.
  out->data.assign(m.begin() + 8, m.end() - 2);
  out->reset = IsControlReset(m);
  return ::testing::AssertionSuccess();
}

}  // namespace taktor::test
