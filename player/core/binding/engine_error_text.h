// The message the user sees when the engine library could not be bound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taktor::player {

// Places the text for a result of BindEngine in `buffer` (at most bufferSize - 1 bytes and a NUL,
// never splitting a double-byte character) and returns the number of bytes placed; with a null
// buffer, returns the text's length. 10000 + n gives the loader's text for reason n (n up to 21;
// any other n, and codes below 10000, the text for an unknown error); ERR_DRIVER_LIBRARY says that
// the library's functions could not be bound; other codes from 10032 up are string numbers.
size_t EngineErrorText(uint16_t client, int code, char* buffer, size_t bufferSize);

}  // namespace taktor::player
