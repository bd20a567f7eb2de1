// Turns a MIDI byte stream (running status allowed, as the engine's blocks carry it) into
// complete messages, one call of `emit` per message.
//
// - Channel messages get their status byte back where running status left it out.
// - System exclusive F0 .. F7 comes out whole. An exclusive that is cut short by another status
//   byte (anything but a real-time byte) is dropped: a device would act on a truncated parameter
//   block otherwise. An exclusive longer than kMaxSysEx is dropped as well.
// - Real-time bytes (F8..FF) come out on their own, at once, even in the middle of another
//   message, which they do not disturb.
// - System common messages (F1..F7) end running status; data bytes with no status to belong to
//   are dropped, and so is a lone F7.
// The splitter keeps its state between calls, so a message may span two calls. It never
// allocates: the exclusive buffer is part of the object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taktor::platform {

class MidiSplitter {
 public:
  using EmitFn = void (*)(void* user, const uint8_t* msg, size_t len);
  static constexpr size_t kMaxSysEx = 64 * 1024;

  void Split(const uint8_t* bytes, size_t n, EmitFn emit, void* user);
  // Forgets running status and any unfinished message.
  void Reset();

 private:
  void StartStatus(uint8_t status, EmitFn emit, void* user);
  void AddData(uint8_t data, EmitFn emit, void* user);

  uint8_t runningStatus_ = 0;  // 0 = none
  uint8_t message_[3] = {};
  size_t have_ = 0;    // bytes of the channel or common message gathered, status included
  size_t needed_ = 0;  // its full length
  bool inSysEx_ = false;
  bool sysExOverflow_ = false;
  size_t sysExLength_ = 0;
  uint8_t sysEx_[kMaxSysEx];
};

// Data bytes that follow `status` in a complete message (0..2); -1 for F0 (variable) and for
// real-time and undefined status bytes that carry none.
int MidiDataLength(uint8_t status);

}  // namespace taktor::platform
