// Template and control ids of the "Go to Measure" dialog (the OK and Cancel buttons are the ones
// every dialog shares, port_setup_ids.h).
#pragma once

#include <cstdint>

namespace taktor::window {

constexpr uint16_t kGoToMeasureTemplate = 3400;

constexpr uint16_t ID_GOTO_MEASURE_TEXT = 3401;
constexpr uint16_t ID_GOTO_MEASURE_FIELD = 3402;

}  // namespace taktor::window
