/*
 * Gives each test its own temporary settings folder and removes it afterwards. While the test
 * runs, message boxes are recorded in messages_ and clicked closed, so none waits for a user.
 */
#include "tests/window/window_fixture.h"

#include <stdlib.h>

#include <QAbstractButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "player/window/dialogs/message_box.h"

namespace taktor::window::testing {

void WindowTest::SetUp() {
  // mkdtemp() replaces the X's in place, so the string has to be writable and holds the real path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "taktor-window-XXXXXX");
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
  SetMessageBoxObserver([this](QMessageBox& box) {
    messages_.push_back({box.text().toStdString(), box.windowTitle().toStdString(), box.icon(),
                         box.parentWidget() != nullptr});
    // The click waits for the event loop; with the box as context it is dropped if the box is
    // destroyed first.
    QTimer::singleShot(0, &box, [&box] { box.buttons().front()->click(); });
  });
}

void WindowTest::TearDown() {
  SetMessageBoxObserver(nullptr);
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
