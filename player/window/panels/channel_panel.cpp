/*
 * Shows the state of 32 channels and lets a click switch their mute and solo bits. Refresh pulls a
 * snapshot through the engine callbacks, feeds the meters, and caches names and flags, asking for
 * a repaint only where something differs from the cache. paintEvent draws from that cache and the
 * meters without calling the engine. Toggle writes a mask to the engine and updates the cached
 * flags itself, so painting and clicking share flags_ and the same box geometry.
 */
#include "player/window/panels/channel_panel.h"

#include <QMouseEvent>
#include <QRegion>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "player/core/channels/instrument_names.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/panels.h"

namespace taktor::window {

namespace {

// Cells of one column: the tag ("A16"), the name, the meter, the two boxes, with gaps.
constexpr int kTagCells = 3;
constexpr int kNameCells = 12;
constexpr int kMeterCells = 8;
constexpr int kBoxCells = 2;
// Each offset builds on the one before: name at 4, meter at 17, mute box at 26, solo box at 29,
// and a column of 32 cells whose last cell is a gap.
constexpr int kNameAt = kTagCells + 1;
constexpr int kMeterAt = kNameAt + kNameCells + 1;
constexpr int kMuteAt = kMeterAt + kMeterCells + 1;
constexpr int kSoloAt = kMuteAt + kBoxCells + 1;
constexpr int kColumnCells = kSoloAt + kBoxCells + 1;
constexpr int kRows = 16;
constexpr int kMargin = 4;

const QColor kMeterColour{0, 160, 0};
const QColor kMuteColour{192, 0, 0};
const QColor kSoloColour{224, 192, 0};
const QColor kSilentText{128, 128, 128};

// Draws one pixel outside `r`, so the layout must keep that pixel free: RowHeight and RowOrigin
// allow for it, and mousePressEvent counts it as part of a box.
void SunkenFrame(QPainter& painter, const QRect& r) {
  painter.setPen(kButtonShadow);
  painter.drawLine(r.left() - 1, r.top() - 1, r.right() + 1, r.top() - 1);
  painter.drawLine(r.left() - 1, r.top() - 1, r.left() - 1, r.bottom() + 1);
  painter.setPen(kButtonHighlight);
  painter.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
  painter.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
}

// Channels 0 to 15 belong to port A and 16 to 31 to port B; each port has its own mute mask and
// solo mask.
uint16_t MaskId(int channel, bool solo) {
  const bool portB = channel >= 16;
  if (solo) {
    return portB ? PROP_SOLO_B : PROP_SOLO_A;
  }
  return portB ? PROP_MUTE_B : PROP_MUTE_A;
}

}  // namespace

ChannelBar::ChannelBar(QWidget* client, PanelState& panels, ChannelEngine engine)
    : Panel(client, panels), engine_(std::move(engine)) {
  setObjectName(QStringLiteral("ChannelBar"));
  const int top =
      panels_.panels[kToolbarPanel].visibleHeight + panels_.panels[kTitlePanel].visibleHeight;
  setGeometry(0, top, client->width(), kRows * RowHeight() + 2 * kMargin);
  // Differs from the 0xFFFFFFFE that Refresh uses for an unknown voice, so the first snapshot
  // counts as a change even for a channel that has played nothing.
  voice_.fill(0xFFFFFFFF);
}

int ChannelBar::RowHeight() const {
  // The text cell, a frame line above and below it, and one pixel between rows.
  return panels_.cellHeight + 3;
}

int ChannelBar::ColumnWidth() const {
  return kColumnCells * panels_.cellWidth;
}

int ChannelBar::PanelWidth() const {
  return 2 * ColumnWidth() + 2 * kMargin;
}

QPoint ChannelBar::RowOrigin(int channel) const {
  return {kMargin + (channel / 16) * ColumnWidth(), kMargin + (channel % 16) * RowHeight() + 1};
}

QRect ChannelBar::BoxRect(int channel, bool solo) const {
  const QPoint at = RowOrigin(channel);
  const int cell = panels_.cellWidth;
  return {at.x() + (solo ? kSoloAt : kMuteAt) * cell, at.y(), kBoxCells * cell, panels_.cellHeight};
}

QRect ChannelBar::MeterRect(int channel) const {
  const QPoint at = RowOrigin(channel);
  const int cell = panels_.cellWidth;
  return {at.x() + kMeterAt * cell, at.y() + 2, kMeterCells * cell, panels_.cellHeight - 4};
}

void ChannelBar::ResetMeters() {
  meters_.Reset();
  update();
}

void ChannelBar::Refresh(uint32_t elapsedMs) {
  TaktorChannelSnapshot snapshot{};
  if (!engine_.snapshot || !engine_.snapshot(snapshot)) {
    return;
  }
  meters_.Update(snapshot, elapsedMs);
  bool changed = false;
  QRegion meters;
  for (int c = 0; c < 32; ++c) {
    const TaktorChannelState& s = snapshot.channels[c];
    const bool drums = (s.flags & TAKTOR_CHANNEL_DRUMS) != 0;
    // A program of 0xFF with no note struck yet means nothing is known, and the name stays blank.
    const bool known = s.program != 0xFF || s.noteOns != 0;
    // Packs what the name depends on into one key, so that the name is looked up again only when
    // it changes: program 5, bank 1 on a drum channel gives 0x10105.
    const uint32_t voice =
        known ? (uint32_t{s.program} | uint32_t{s.bankMsb} << 8 | uint32_t{drums} << 16)
              : 0xFFFFFFFE;
    if (voice != voice_[c]) {
      voice_[c] = voice;
      names_[c] =
          known ? QByteArray::fromStdString(player::InstrumentName(s.program, s.bankMsb, drums))
                : QByteArray();
      changed = true;
    }
    if (s.flags != flags_[c]) {
      flags_[c] = s.flags;
      changed = true;
    }
    // A meter that moved alone repaints alone: most refreshes change only a few meters.
    if (meters_.Level(c) != shownLevel_[c]) {
      shownLevel_[c] = meters_.Level(c);
      meters += MeterRect(c);
    }
  }
  // A full update already covers the meter rectangles collected above, so they are needed only
  // when no name or flag changed.
  if (changed) {
    update();
  } else if (!meters.isEmpty()) {
    update(meters);
  }
}

void ChannelBar::Toggle(int channel, bool solo) {
  if (!engine_.getLong || !engine_.setLong) {
    return;
  }
  const uint16_t id = MaskId(channel, solo);
  const uint32_t bit = 1u << (channel % 16);
  // The mask holds a port's 16 channels, so one bit is flipped and the rest are written back as
  // read. Muting channel 18 uses PROP_MUTE_B and bit 4: a mask of 0x0001 becomes 0x0005.
  const uint32_t mask = engine_.getLong(id) ^ bit;
  engine_.setLong(id, mask);
  // Shown at once; the next snapshot confirms it.
  const uint8_t flag = solo ? TAKTOR_CHANNEL_SOLO : TAKTOR_CHANNEL_MUTED;
  // Follows the bit just written instead of inverting the cached flag, so the box matches the
  // engine's mask even if the cache was behind it.
  flags_[channel] =
      static_cast<uint8_t>((mask & bit) != 0 ? flags_[channel] | flag : flags_[channel] & ~flag);
  update();
}

void ChannelBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const QPoint at = event->position().toPoint();
  for (int c = 0; c < 32; ++c) {
    for (const bool solo : {false, true}) {
      // Takes in the frame line around the box. Neighbouring rows still do not overlap, because a
      // row is one pixel higher than the enlarged box.
      if (BoxRect(c, solo).adjusted(-1, -1, 1, 1).contains(at)) {
        Toggle(c, solo);
        return;
      }
    }
  }
}

intptr_t ChannelBar::HandleCommand(uint16_t code, intptr_t lParam) {
  if (code == CMD_FIT_WIDTH) {
    // Uses visible heights, so the panel moves up when the toolbar or the title strip is hidden;
    // its own height is kept.
    const int top =
        panels_.panels[kToolbarPanel].visibleHeight + panels_.panels[kTitlePanel].visibleHeight;
    setGeometry(0, top, ClientWidthOf(lParam).width, height());
  }
  return 0;
}

void ChannelBar::paintEvent(QPaintEvent* event) {
  Panel::paintEvent(event);
  QPainter painter(this);
  const int cell = panels_.cellWidth;
  for (int c = 0; c < 32; ++c) {
    const QPoint at = RowOrigin(c);
    const QRect row(at.x(), at.y(), BoxRect(c, true).right() - at.x() + 1, RowHeight());
    if (!event->region().intersects(row)) {
      continue;
    }
    char tag[8];
    std::snprintf(tag, sizeof tag, "%c%d", c < 16 ? 'A' : 'B', c % 16 + 1);
    const bool silent = (flags_[c] & TAKTOR_CHANNEL_SILENT) != 0;
    // Passing the whole buffer is fine because DrawCellText stops at the NUL; channel 17 gives
    // "B2".
    DrawCellText(painter, panels_, at.x(), at.y(), tag, sizeof tag, kButtonText);
    const QByteArray& name = names_[c];
    DrawCellText(painter, panels_, at.x() + kNameAt * cell, at.y(), name.constData(),
                 static_cast<size_t>(std::min<qsizetype>(name.size(), kNameCells)),
                 silent ? kSilentText : kButtonText);
    const QRect meter = MeterRect(c);
    painter.fillRect(meter, kWindowColour);
    // Level 127 lights the full width. With 64 pixels, level 63 lights 31, and level 1 rounds down
    // to 0 and draws no bar.
    const int lit = meter.width() * meters_.Level(c) / 127;
    if (lit > 0) {
      painter.fillRect(meter.x(), meter.y(), lit, meter.height(), kMeterColour);
    }
    SunkenFrame(painter, meter);
    for (const bool solo : {false, true}) {
      const QRect box = BoxRect(c, solo);
      const bool on = (flags_[c] & (solo ? TAKTOR_CHANNEL_SOLO : TAKTOR_CHANNEL_MUTED)) != 0;
      painter.fillRect(box, on ? (solo ? kSoloColour : kMuteColour) : kButtonFace);
      SunkenFrame(painter, box);
      const char* letter = solo ? "S" : "M";
      // Half a cell in from the left centres the one-cell letter in its two-cell box.
      DrawCellText(painter, panels_, box.x() + cell / 2, box.y(), letter, 1,
                   on && !solo ? kButtonHighlight : kButtonText);
    }
  }
}

}  // namespace taktor::window
