// One open engine for the length of a command: TaktorOpen on construction, TaktorClose on
// destruction, with a notification target that turns the engine's posts into atomic flags.
#pragma once

#include <atomic>
#include <cstdint>

namespace taktor::cli {

class EngineSession {
 public:
  static constexpr uint16_t kClient = 0x7A01;
  static constexpr uint16_t kWindow = 0x7A02;

  EngineSession();
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // 0 when the engine opened, else its result code.
  int16_t OpenResult() const { return openResult_; }
  bool IsOpen() const { return open_; }

  // Set by the engine's song-end post; cleared by the caller.
  std::atomic<bool>& SongEnded() { return songEnded_; }
  std::atomic<bool>& TempoChanged() { return tempoChanged_; }

  // Closes the engine now (also done by the destructor).
  void Close();

 private:
  static void Receive(void* user, uint32_t message, uint32_t wParam, uint32_t lParam);
  int16_t openResult_ = 0;
  bool open_ = false;
  bool registered_ = false;
  std::atomic<bool> songEnded_{false};
  std::atomic<bool> tempoChanged_{false};
};

}  // namespace taktor::cli
