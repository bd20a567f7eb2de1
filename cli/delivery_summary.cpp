/*
 * Builds one line from the counters of a delivery record; the breakdown of the losses is added
 * only when something was lost, while the late, missed and overrun counts are given even at zero.
 */
#include "cli/delivery_summary.h"

namespace taktor::cli {

std::string DeliverySummary(const platform::MidiDelivery& d) {
  if (d.sessions == 0) {
    return "";
  }
  std::string line = "JACK: " + std::to_string(d.Lost()) + " lost";
  if (d.Lost() != 0) {
    line += " (" + std::to_string(d.tooLarge) + " messages larger than the port buffer, " +
            std::to_string(d.queueFull) + " blocks with the queue full)";
  }
  line += ", " + std::to_string(d.deferred) + " a period late (port buffer full), " +
          std::to_string(d.missedCycles) + " server cycles missed, " + std::to_string(d.overruns) +
          " server overruns (JACK drops their events)";
  return line;
}

}  // namespace taktor::cli
