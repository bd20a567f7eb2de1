// Reading track headers, same-measure links and continuation data in either stored form.
#include "engine/song/track_events.h"

namespace taktor::engine {
namespace {

// An RCP3.0 same-measure link holds the target's event number plus this bias.
constexpr uint16_t kRcp3LinkBias = 48;

}  // namespace

TrackHeaderFields ReadTrackHeader(const uint8_t* block) {
  const uint8_t* h = WideEvents() ? block + 2 : block;  // RCP3.0: a 4-byte size field
  return {h[2], h[3], h[4], h[5], static_cast<int8_t>(h[6]), h[7], h + 8};
}

uint16_t SameMeasureNumber(const uint8_t* e) {
  return WideEvents() ? ReadU16(e + 2) : static_cast<uint16_t>(ReadU16(e + 1) & 0x3FF);
}

const uint8_t* SameMeasureLinkTarget(const uint8_t* e, const uint8_t* trackData, uint32_t size) {
  if (WideEvents()) {
    const uint16_t v = ReadU16(e + 4);
    if (v < kRcp3LinkBias) {
      return nullptr;
    }
    const uint32_t offset = kRcp3TrackHeaderSize + 6u * (v - kRcp3LinkBias);
    return offset + 6u <= size ? trackData + offset : nullptr;
  }
  const uint32_t offset = ReadU16(e + 2) & 0xFFFC;
  return offset >= kTrackHeaderSize && offset + 4u <= size ? trackData + offset : nullptr;
}

bool StoreSameMeasureLink(uint8_t* e, const uint8_t* trackData, const uint8_t* firstEvent,
                          const uint8_t* target) {
  if (WideEvents()) {
    const auto index = static_cast<uint32_t>((target - firstEvent) / 6);
    if (index + kRcp3LinkBias > 0xFFFF) {
      return false;
    }
    WriteU16(e + 4, static_cast<uint16_t>(index + kRcp3LinkBias));
    return true;
  }
  // The link's low two bits belong to the measure number and stay.
  const auto offset = static_cast<uint16_t>(target - trackData);
  WriteU16(e + 2, static_cast<uint16_t>(offset | (ReadU16(e + 2) & 0x3)));
  return true;
}

int ContinuationData(const uint8_t* e, uint8_t out[kMaxContinuationBytes]) {
  if (WideEvents()) {
    for (int i = 0; i < 5; ++i) {
      out[i] = e[1 + i];
    }
    return 5;
  }
  out[0] = e[2];
  out[1] = e[3];
  return 2;
}

}  // namespace taktor::engine
