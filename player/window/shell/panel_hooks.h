// How the panels plug into the main window. The panel part of the window layer installs its
// makers here; the main window asks for each panel by index and skips one that is not made.
//
// Conventions the main window relies on:
//  - every panel and the song memo window is a QWidget implementing CommandTarget;
//  - a control inside a panel carries its id as the Qt property "controlId" (an int), so that
//    FindControl(panel, 1004) finds the toolbar's tempo spin and FindControl(statusStrip, 1099)
//    the measure field; a field whose text the main window sets has a writable "text" property,
//    and the tempo spin has a readable "value" property (its current value);
//  - a panel's sizeHint() is the size it wants (its full height when shown).
#pragma once

#include <QCursor>
#include <QWidget>
#include <functional>

namespace taktor::window {

enum PanelIndex : int { kToolbarPanel = 0, kTitlePanel = 1, kStatusPanel = 2, kPanelCount = 3 };

// Control ids the main window reaches inside the panels.
constexpr int kTempoFieldId = 1001;
constexpr int kTempoSpinId = 1004;
constexpr int kMeasureFieldId = 1099;
constexpr int kTimeFieldId = 1100;

struct PanelHooks {
  // Creates panel `index` as a child of `parent`; nullptr when it cannot be made.
  std::function<QWidget*(int index, QWidget* parent)> createPanel;
  // Creates the song memo window owned by `owner` (a window of its own); nullptr when none.
  std::function<QWidget*(QWidget* owner)> createSongMemo;
  // The cursor shown while the engine loads, starts, pauses or stops; empty: Qt's wait cursor.
  std::function<QCursor()> busyCursor;
};

// Installs the makers (replacing earlier ones) and returns them.
void SetPanelHooks(PanelHooks hooks);
const PanelHooks& CurrentPanelHooks();

// The child of `panel` whose "controlId" property is `id`, or nullptr (also for a null panel).
QWidget* FindControl(QWidget* panel, int id);

}  // namespace taktor::window
