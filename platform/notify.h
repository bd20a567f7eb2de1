// Posted notifications: a process-wide registry of targets by window handle. A post never blocks,
// locks or allocates, so the timer thread may post; the target's function is called on the
// posting thread and must hand the message over to its own thread.
#pragma once

#include <cstdint>

namespace taktor::platform {

constexpr uint32_t WM_COMMAND = 0x0111;

using NotifyFunction = void (*)(void* user, uint32_t message, uint32_t wParam, uint32_t lParam);

// Registers `window` (nonzero); false when the registry is full or the handle is taken.
bool RegisterNotifyTarget(uint16_t window, NotifyFunction function, void* user);
// Removes the target; returns once no post to it is running.
void UnregisterNotifyTarget(uint16_t window);
// Posts to `window`; false (and the post dropped) when no target has that handle.
bool PostNotify(uint16_t window, uint32_t message, uint32_t wParam, uint32_t lParam);

}  // namespace taktor::platform
