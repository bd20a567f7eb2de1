// Without a session bus the media controls stay off: nothing is registered, nothing tries to
// start a bus, and the device log holds one line saying so.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <string>

#include "player/window/desktop/mpris_service.h"
#include "player/window/shell/device_log.h"
#include "player/window/shell/main_window.h"

namespace taktor::window {
namespace {

TEST(MprisWithoutABus, StaysOffAndSaysSoOnceInTheLog) {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  QTemporaryDir noBus;  // a runtime folder without the login session's bus in it
  ASSERT_TRUE(noBus.isValid());
  for (const QByteArray& runtimeDir : {QByteArray(), noBus.path().toLocal8Bit()}) {
    SCOPED_TRACE(runtimeDir.toStdString());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    DeviceLog::Instance().Clear();
    WindowState state;
    MainWindow window(state);
    const MprisService service(&window);
    EXPECT_FALSE(service.Registered());
    const std::vector<std::string> lines = DeviceLog::Instance().Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                              return line.find("Media controls (MPRIS) off: no session bus") !=
                                     std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(lines);
  }
  if (!address.isEmpty()) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  }
  qputenv("XDG_RUNTIME_DIR", runtime);
}

}  // namespace
}  // namespace taktor::window
