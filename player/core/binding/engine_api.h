// The table of the engine's entry points, filled at start-up from the loaded engine library. The
// rest of the player calls the engine only through it.
#pragma once

#include "taktor/taktor_ex.h"

namespace taktor::player {

struct EngineApi {
  decltype(&::TaktorGetAPIVersion) TaktorGetAPIVersion = nullptr;
  decltype(&::TaktorOpen) TaktorOpen = nullptr;
  decltype(&::TaktorClose) TaktorClose = nullptr;
  decltype(&::TaktorLoad) TaktorLoad = nullptr;
  decltype(&::TaktorStop) TaktorStop = nullptr;
  decltype(&::TaktorPlay) TaktorPlay = nullptr;
  decltype(&::TaktorPause) TaktorPause = nullptr;
  decltype(&::TaktorGetWord) TaktorGetWord = nullptr;
  decltype(&::TaktorSetWord) TaktorSetWord = nullptr;
  decltype(&::TaktorGetLong) TaktorGetLong = nullptr;
  decltype(&::TaktorSetLong) TaktorSetLong = nullptr;
  decltype(&::TaktorStatus) TaktorStatus = nullptr;
  decltype(&::TaktorOutGetNumDevs) TaktorOutGetNumDevs = nullptr;
  decltype(&::TaktorOutGetDevCaps) TaktorOutGetDevCaps = nullptr;
};

}  // namespace taktor::player
