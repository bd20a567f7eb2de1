/*
 * Drives a running taktor from outside, through child processes and the X server. FreshFolder
 * makes the settings folder, StartTaktor launches the program on it, and FindWindow then yields
 * the window id, as text, that WindowGeometry and ExitFromTheMenu take. The xdotool and import
 * calls go through Tool, which reports no failure of its own: a tool that cannot start gives an
 * empty string.
 */
#include "tests/window/e2e/x_session.h"

#include <stdlib.h>

#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace taktor::window::e2e {

std::string Tool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // The result is not looked at: after 20 seconds Tool returns what was printed so far, and the
  // QProcess destructor kills the tool.
  process.waitForFinished(20000);
  return process.readAllStandardOutput().toStdString();
}

std::string Xdotool(const QStringList& args) {
  return Tool(QStringLiteral("xdotool"), args);
}

std::map<std::string, int> WindowGeometry(const QString& window) {
  std::map<std::string, int> geometry;
  std::istringstream shell(
      Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}));
  for (std::string line; std::getline(shell, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
      // "WIDTH=300" has eq 5, so the key is "WIDTH" and atoi reads from index 6; text that is no
      // number gives 0.
      geometry[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
  }
  return geometry;
}

QString FindWindow(const char* pattern) {
  const std::string id =
      Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QString::fromLatin1(pattern)});
  // xdotool prints one id per line. Without a newline find gives npos and substr keeps the whole
  // text, so no output gives an empty id.
  return QString::fromStdString(id.substr(0, id.find('\n')));
}

void Screenshot(const std::string& path) {
  Tool(QStringLiteral("import"),
       {QStringLiteral("-window"), QStringLiteral("root"), QString::fromStdString(path)});
}

std::string FreshFolder(const std::string& settings) {
  std::string pattern = std::filesystem::temp_directory_path() / "taktor-e2e-XXXXXX";
  // mkdtemp writes the folder's real name over the X's in place, so pattern is the finished path
  // from here on.
  if (mkdtemp(pattern.data()) == nullptr) {
    return {};
  }
  std::ofstream(pattern + "/Taktor.ini")
      << "[OutPort]\nPort A=MIDI Recorder\nPort B=MIDI Recorder\n"
      << settings;
  return pattern;
}

void WriteSong(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void StartTaktor(QProcess& taktor, const std::string& dir, const QStringList& args,
                 const QStringList& extraEnv) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TAKTOR_CONFIG_DIR"), QString::fromStdString(dir));
  env.insert(QStringLiteral("TAKTOR_RECORD_OUT"), QString::fromStdString(dir + "/recording.mid"));
  for (const QString& setting : extraEnv) {
    const qsizetype eq = setting.indexOf(QLatin1Char('='));
    // Inserted after the two variables above, so an extra setting of the same name replaces them.
    env.insert(setting.left(eq), setting.mid(eq + 1));
  }
  taktor.setProcessEnvironment(env);
  taktor.start(QString::fromLocal8Bit(qgetenv("TAKTOR_TEST_BIN_DIR")) + QStringLiteral("/taktor"),
               args);
}

void ExitFromTheMenu(const QString& window) {
  // The keys below name no window and go to whichever has the focus, so the focus must have
  // arrived first.
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+f"),
           QStringLiteral("x")});
}

}  // namespace taktor::window::e2e
