// The channel panel (window class ChannelBar), an optional panel below the title strip: the 32
// channels in two columns of 16 rows (port A, port B), each with its tag, the instrument it
// plays, a level meter fed by its note-ons, and mute (M) and solo (S) boxes that a click turns
// on and off in the engine. The main window hands it the engine's channel snapshot on its
// refresh timer while a song plays.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>

#include "player/core/channels/channel_meters.h"
#include "player/window/panels/panel_frame.h"
#include "taktor/taktor_ex.h"

namespace taktor::window {

// How the panel reaches the engine.
struct ChannelEngine {
  std::function<bool(TaktorChannelSnapshot&)> snapshot;  // false: none to be had
  std::function<uint32_t(uint16_t id)> getLong;          // PROP_MUTE_A .. PROP_SOLO_B
  std::function<void(uint16_t id, uint32_t value)> setLong;
};

class ChannelBar : public Panel {
  Q_OBJECT

 public:
  ChannelBar(QWidget* client, PanelState& panels, ChannelEngine engine);

  int PanelWidth() const override;
  // Reads the snapshot, `elapsedMs` after the last read: the meters decay by that time and rise
  // with the notes struck since; names and boxes follow what went out. Repaints what changed.
  void Refresh(uint32_t elapsedMs);
  // A new play start: the meters fall to nothing and count notes from 0.
  void ResetMeters();

  uint8_t Level(int channel) const { return meters_.Level(channel); }
  const QByteArray& Name(int channel) const { return names_[channel]; }
  uint8_t Flags(int channel) const { return flags_[channel]; }
  // Where the mute (or solo) box of `channel` is, for clicks.
  QRect BoxRect(int channel, bool solo) const;

  // CMD_FIT_WIDTH: placed below the toolbar and the title strip, as wide as the client area.
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int RowHeight() const;
  int ColumnWidth() const;
  QPoint RowOrigin(int channel) const;
  QRect MeterRect(int channel) const;
  void Toggle(int channel, bool solo);

  ChannelEngine engine_;
  player::ChannelMeters meters_;
  std::array<QByteArray, 32> names_;
  std::array<uint32_t, 32> voice_{};  // program, bank and drum flag the name was made from
  std::array<uint8_t, 32> flags_{};
  std::array<uint8_t, 32> shownLevel_{};
};

}  // namespace taktor::window
