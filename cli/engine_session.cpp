/*
 * The notification target is registered before the engine is opened on it and removed only after
 * the engine is closed, so the window exists for as long as the engine may post to it. Receive
 * only raises flags and leaves the reaction to whoever polls them.
 */
#include "cli/engine_session.h"

#include "platform/notify.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {

EngineSession::EngineSession() {
  registered_ = platform::RegisterNotifyTarget(kWindow, &EngineSession::Receive, this);
  // Without a registered target the open is still tried, with window 0; Receive then raises
  // neither flag.
  openResult_ = TaktorOpen(kClient, registered_ ? kWindow : 0);
  // An open that failed only on its last allocation leaves the engine open for this client.
  open_ = openResult_ == 0 || TaktorStatus(kClient) != ERR_BAD_HANDLE;
}

EngineSession::~EngineSession() {
  Close();
}

// Each step drops its own flag, so the destructor does nothing more after an explicit Close.
void EngineSession::Close() {
  if (open_) {
    TaktorClose(kClient);
    open_ = false;
  }
  if (registered_) {
    platform::UnregisterNotifyTarget(kWindow);
    registered_ = false;
  }
}

void EngineSession::Receive(void* user, uint32_t message, uint32_t wParam, uint32_t) {
  auto* self = static_cast<EngineSession*>(user);
  if (message != platform::WM_COMMAND) {
    return;
  }
  if (wParam == ENGINE_SONG_END) {
    self->songEnded_.store(true, std::memory_order_release);
  } else if (wParam == ENGINE_TEMPO_CHANGED) {
    self->tempoChanged_.store(true, std::memory_order_release);
  }
}

}  // namespace taktor::cli
