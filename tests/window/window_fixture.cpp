#include "tests/window/window_fixture.h"

#include <stdlib.h>
#include <string.h>

#include <QAbstractButton>
#include <QTimer>
#include <QVariant>
#include <filesystem>
#include <fstream>

#include "player/window/shell/command_codes.h"
#include "player/window/shell/message_box.h"

namespace taktor::window::testing {

RecordingPanel::RecordingPanel(QWidget* parent, int controlId, QSize size)
    : QWidget(parent), size_(size) {
  if (controlId != 0) setProperty("controlId", controlId);
  setFixedSize(size);
}

intptr_t RecordingPanel::HandleCommand(uint16_t code, intptr_t lParam) {
  commands.emplace_back(code, lParam);
  if ((code == CMD_SET_TIME_TEXT && lParam != 1) || (code == CMD_SET_SONG_TEXT && lParam > 1)) {
    // A song title is at most 64 bytes and need not end with a NUL.
    const char* text = reinterpret_cast<const char*>(lParam);
    texts.emplace_back(text, strnlen(text, 64));
  }
  return 0;
}

std::vector<uint16_t> RecordingPanel::Codes() const {
  std::vector<uint16_t> codes;
  for (const auto& c : commands) codes.push_back(c.first);
  return codes;
}

intptr_t RecordingPanel::Last(uint16_t code) const {
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    if (it->first == code) return it->second;
  }
  return -1;
}

TestPanels* InstallTestPanels(std::vector<bool> make) {
  static TestPanels panels;
  panels = TestPanels{};
  PanelHooks hooks;
  hooks.createPanel = [make](int index, QWidget* parent) -> QWidget* {
    if (!make[index]) return nullptr;
    static const QSize sizes[3] = {QSize(400, 40), QSize(400, 20), QSize(300, 22)};
    auto* panel = new RecordingPanel(parent, 0, sizes[index]);
    panels.panel[index] = panel;
    if (index == kToolbarPanel) {
      panels.tempoSpin = new RecordingPanel(panel, kTempoSpinId, QSize(12, 20));
      panels.tempoSpin->setProperty("value", 0);
    } else if (index == kStatusPanel) {
      panels.timeField = new RecordingPanel(panel, kTimeFieldId, QSize(100, 20));
      panels.measureField = new QLabel(panel);
      panels.measureField->setProperty("controlId", kMeasureFieldId);
    }
    return panel;
  };
  SetPanelHooks(hooks);
  return &panels;
}

void WindowTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "taktor-window-XXXXXX");
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
  SetMessageBoxObserver([this](QMessageBox& box) {
    messages_.push_back({box.text().toStdString(), box.windowTitle().toStdString(), box.icon(),
                         box.parentWidget() != nullptr});
    QTimer::singleShot(0, &box, [&box] { box.buttons().front()->click(); });
  });
}

void WindowTest::TearDown() {
  SetMessageBoxObserver(nullptr);
  SetPanelHooks({});
  unsetenv("TAKTOR_CONFIG_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void WindowTest::WriteFile(const std::string& name, const std::string& text) const {
  std::ofstream(PathOf(name), std::ios::binary) << text;
}

bool WindowTest::Exists(const std::string& name) const {
  return std::filesystem::exists(PathOf(name));
}

}  // namespace taktor::window::testing
