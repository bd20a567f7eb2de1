// The about box: product names and versions of the player and of the loaded engine library, and
// a button that opens the log of what the devices and the engine reported.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "player/window/state/window_state.h"

namespace taktor::window {

// The texts of the about box.
inline constexpr char kPlayerProductName[] = "Taktor - .RCP MIDI File Player";
inline constexpr char kEngineProductName[] = "TaktorEx - .RCP MIDI File Player Library";
inline constexpr char kEngineCopyright[] = "Copyright (C) 2026 the Taktor developers";
// The version of the player and of the engine, both built from this project's version.
const char* ProductVersion();
// The loaded engine's version as the about box shows it.
QString EngineVersionText();

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  // Reads the engine's version through `state`.
  AboutDialog(QWidget* owner, const WindowState& state);
  // The text of control 9001 .. 9005.
  QString Text(int id) const;
  QPushButton* LogButton() const { return logButton_; }

 private:
  QLabel* texts_[5] = {};
  QPushButton* logButton_ = nullptr;
};

// The log window: the lines the device layer and the engine reported, newest last.
class LogDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LogDialog(QWidget* owner);
  QString Text() const;

 private:
  QPlainTextEdit* view_ = nullptr;
};

}  // namespace taktor::window
