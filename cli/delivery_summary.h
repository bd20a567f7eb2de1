// The line taktor-cli play ends with when it played to a JACK port: what was lost and why,
// what went out a period late, and the server cycles the output missed.
#pragma once

#include <string>

#include "platform/midi_delivery.h"

namespace taktor::cli {

// "" when no JACK port was played to.
std::string DeliverySummary(const platform::MidiDelivery& d);

}  // namespace taktor::cli
