// The low memory guard of the old platform. There is no conventional memory to keep free here,
// so the guard does nothing; its call points and the LoMemDoNotCare setting remain.
#pragma once

namespace taktor::engine {

void BeginLowMemoryGuard();
void EndLowMemoryGuard();

}  // namespace taktor::engine
