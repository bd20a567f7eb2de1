#include "platform/audio/module_messages.h"

namespace taktor::platform {
namespace {

constexpr uint8_t kRoland = 0x41;
constexpr uint8_t kGsModel = 0x42;
constexpr uint8_t kDataSet = 0x12;
constexpr uint8_t kUniversalRealtime = 0x7F;

// F0 41 dev 42 12 a1 a2 a3 data... sum F7: the checksum makes the address and data bytes sum
// to a multiple of 128.
bool ReadGsDataSet(const uint8_t* msg, size_t n, ModuleParameterVisitor& visitor) {
  if (n < 11 || msg[1] != kRoland || msg[3] != kGsModel || msg[4] != kDataSet) {
    return false;
  }
  unsigned sum = 0;
  for (size_t i = 5; i < n - 1; ++i) {
    if (msg[i] > 0x7F) {
      return false;
    }
    sum += msg[i];
  }
  if (sum % 128 != 0) {
    return false;
  }
  const uint32_t start = static_cast<uint32_t>(msg[5]) << 16 | msg[6] << 8 | msg[7];
  for (size_t i = 8; i < n - 2; ++i) {
    visitor.GsParameter(start + static_cast<uint32_t>(i - 8), msg[i]);
  }
  return true;
}

// F0 7F dev 04 01 lsb msb F7.
bool ReadMasterVolume(const uint8_t* msg, size_t n, ModuleParameterVisitor& visitor) {
  if (n != 8 || msg[1] != kUniversalRealtime || msg[3] != 0x04 || msg[4] != 0x01) {
    return false;
  }
  if (msg[5] > 0x7F || msg[6] > 0x7F) {
    return false;
  }
  visitor.MasterVolume(msg[5] | msg[6] << 7);
  return true;
}

}  // namespace

int GsPartChannel(int block) {
  if (block == 0) {
    return 9;
  }
  return block <= 9 ? block - 1 : block;
}

bool ReadModuleMessage(const uint8_t* msg, size_t n, ModuleParameterVisitor& visitor) {
  if (n < 2 || msg[0] != 0xF0 || msg[n - 1] != 0xF7) {
    return false;
  }
  return ReadGsDataSet(msg, n, visitor) || ReadMasterVolume(msg, n, visitor);
}

}  // namespace taktor::platform
