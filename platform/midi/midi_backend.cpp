/*
 * Builds a listing around one existing device, which its closure keeps alive.
 */
#include "platform/midi/midi_backend.h"

namespace taktor::platform {

MidiPortListing FixedListing(const std::string& key, std::shared_ptr<OutputDevice> device) {
  // Reads the device before the next line moves the pointer away.
  MidiPortListing listing{key, device->Name(), device->Kind(), nullptr};
  listing.make = [device = std::move(device)](const std::string&) { return device; };
  return listing;
}

}  // namespace taktor::platform
