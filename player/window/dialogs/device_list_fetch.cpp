/*
 * Fills the state's device list on demand, with a count of -1 as the mark of a list not held.
 * FetchDeviceList returns at once without that mark, and FreeDeviceList sets it again. A count of
 * 0 is therefore a held, empty list, which is not asked for again until it is freed.
 */
#include "player/window/dialogs/device_list_fetch.h"

#include <memory>

#include "player/window/dialogs/message_box.h"

namespace taktor::window {

void FetchDeviceList(WindowState& state) {
  player::DeviceList& list = state.player.deviceList;
  if (list.count != -1) {
    return;
  }
  // A device that comes or goes between the two calls makes the records' call refuse the size.
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int16_t count = 0;
    state.engine.TaktorOutGetNumDevs(state.player.instance, &count);
    list.count = count;
    list.records.clear();
    if (count <= 0) {
      return;
    }
    const size_t bytes = static_cast<size_t>(count) * sizeof(TaktorDeviceRecord);
    std::unique_ptr<unsigned char[]> block = AllocLocked(bytes);
    if (!block) {
      return;
    }
    auto* records = reinterpret_cast<TaktorDeviceRecord*>(block.get());
    if (state.engine.TaktorOutGetDevCaps(state.player.instance, records,
                                         static_cast<uint16_t>(bytes)) == ERR_BAD_PARAMETER) {
      // The block was sized for an outdated count, so the next pass asks for the count again.
      continue;
    }
    list.records.assign(records, records + count);
    return;
  }
}

void FreeDeviceList(WindowState& state) {
  state.player.deviceList.records.clear();
  state.player.deviceList.count = -1;
}

}  // namespace taktor::window
