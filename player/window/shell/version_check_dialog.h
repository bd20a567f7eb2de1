// The warning shown when the engine library is older than a function of the player needs and
// the player's own replacement is used instead: the engine's and the required API version and a
// box to stop the warning for this version combination.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <cstdint>

namespace taktor::window {

class VersionCheckDialog : public QDialog {
  Q_OBJECT
 public:
  // Versions as high byte major, low byte minor.
  VersionCheckDialog(uint16_t engineVersion, uint16_t requiredVersion, QWidget* owner = nullptr);

  QLabel* EngineText() const { return engineText_; }
  QLabel* RequiredText() const { return requiredText_; }
  QCheckBox* NoMoreWarning() const { return noMoreWarning_; }

 private:
  QLabel* engineText_;
  QLabel* requiredText_;
  QCheckBox* noMoreWarning_;
};

// Runs the dialog; true when the user ticked the box and pressed OK.
bool RunVersionCheckDialog(uint16_t engineVersion, uint16_t requiredVersion);

}  // namespace taktor::window
