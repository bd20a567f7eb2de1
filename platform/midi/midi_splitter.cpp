/*
 * Sorts a byte stream into messages with a small state machine. Split routes each byte by the
 * current state: StartStatus begins a message or an exclusive, and AddData fills the message until
 * it reaches its length. The pointer given to emit is to a local or to the splitter's own buffers,
 * which later bytes overwrite, so the receiver must copy what it keeps.
 */
#include "platform/midi/midi_splitter.h"

namespace taktor::platform {

int MidiDataLength(uint8_t status) {
  if (status < 0x80) {
    return -1;
  }
  if (status < 0xF0) {
    const uint8_t kind = status & 0xF0;
    // The channel is masked off first: 0xC5 becomes 0xC0 and takes 1 data byte, 0x93 becomes 0x90
    // and takes 2.
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
  }
  switch (status) {
    case 0xF1:  // MTC quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    case 0xF0:
      return -1;
    default:  // F4 F5 F6 F7 and the real-time bytes
      return 0;
  }
}

void MidiSplitter::Reset() {
  runningStatus_ = 0;
  have_ = 0;
  needed_ = 0;
  inSysEx_ = false;
  sysExOverflow_ = false;
  sysExLength_ = 0;
}

void MidiSplitter::Split(const uint8_t* bytes, size_t n, EmitFn emit, void* user) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    // Tested first, because the branches below would take the byte for a new status and end an
    // exclusive.
    if (b >= 0xF8) {
      emit(user, &b, 1);
    } else if (inSysEx_) {
      if (b == 0xF7) {
        inSysEx_ = false;
        // The F7 needs a slot too, so an exclusive whose F0 and data already fill the buffer is
        // dropped even with no overflow flagged.
        if (!sysExOverflow_ && sysExLength_ < kMaxSysEx) {
          sysEx_[sysExLength_++] = b;
          emit(user, sysEx_, sysExLength_);
        }
        sysExLength_ = 0;
      } else if (b & 0x80) {
        // Cut short: drop what was gathered and take the new status.
        inSysEx_ = false;
        sysExLength_ = 0;
        StartStatus(b, emit, user);
      } else if (sysExLength_ < kMaxSysEx) {
        sysEx_[sysExLength_++] = b;
      } else {
        sysExOverflow_ = true;
      }
    } else if (b & 0x80) {
      StartStatus(b, emit, user);
    } else {
      AddData(b, emit, user);
    }
  }
}

void MidiSplitter::StartStatus(uint8_t status, EmitFn emit, void* user) {
  have_ = 0;
  needed_ = 0;
  if (status == 0xF0) {
    runningStatus_ = 0;
    inSysEx_ = true;
    sysExOverflow_ = false;
    sysEx_[0] = status;
    sysExLength_ = 1;
    return;
  }
  if (status == 0xF7) {  // an end with no exclusive to end
    runningStatus_ = 0;
    return;
  }
  const int dataLength = MidiDataLength(status);
  if (status < 0xF0) {
    runningStatus_ = status;
  } else {
    runningStatus_ = 0;
    if (dataLength == 0) {
      emit(user, &status, 1);
      return;
    }
  }
  message_[0] = status;
  have_ = 1;
  // The length is 1 or 2 here; F0 and the statuses without data have returned above.
  needed_ = static_cast<size_t>(dataLength) + 1;
}

void MidiSplitter::AddData(uint8_t data, EmitFn emit, void* user) {
  if (have_ == 0) {
    if (runningStatus_ == 0) {
      return;  // stray data byte
    }
    // After 90 3C 40, the bytes 3E 40 start again from the kept 0x90 and come out as 90 3E 40.
    message_[0] = runningStatus_;
    have_ = 1;
    needed_ = static_cast<size_t>(MidiDataLength(runningStatus_)) + 1;
  }
  message_[have_++] = data;
  if (have_ == needed_) {
    emit(user, message_, have_);
    have_ = 0;
  }
}

}  // namespace taktor::platform
