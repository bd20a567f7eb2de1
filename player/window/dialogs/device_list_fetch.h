// The engine's device list as the window holds it: fetched when it is not held, and freed so
// that the port setup fetches it again.
#pragma once

#include "player/window/state/window_state.h"

namespace taktor::window {

// Fetches the engine's device list when it is not held (asking again while a device comes or
// goes between the count and the records), and frees it (it is fetched again before the port
// setup).
void FetchDeviceList(WindowState& state);
void FreeDeviceList(WindowState& state);

}  // namespace taktor::window
