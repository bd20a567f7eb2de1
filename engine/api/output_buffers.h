// The memory that lives from TaktorOpen to TaktorClose: both ports' output rings and staging
// buffers, and the header for exclusive messages.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Allocates ring and staging buffer for port A, then port B, zero-filled. Returns 0, or
// ERR_NO_MEMORY with every block allocated so far released again.
int16_t AllocateOutputBuffers();
// Releases both ports' rings and staging buffers (null entries are skipped).
void ReleaseOutputBuffers();
// Allocates the zero-filled exclusive message header; ERR_LOCK_FAILED when that fails.
int16_t AllocateMidiHeader();
void ReleaseMidiHeader();

}  // namespace taktor::engine
