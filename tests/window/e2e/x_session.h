// What the end-to-end window tests share on their X server: running tools (xdotool, import),
// finding windows and their geometry, and a fresh settings folder for the real taktor.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace taktor::window::e2e {

// Runs a tool to its end; its standard output.
std::string Tool(const QString& program, const QStringList& args);
std::string Xdotool(const QStringList& args);
// Geometry of an X window by its id, as xdotool reports it (X, Y, WIDTH, HEIGHT).
std::map<std::string, int> WindowGeometry(const QString& window);
// The first visible window whose name matches `pattern`, waiting for it to appear.
QString FindWindow(const char* pattern);
// A screenshot of the whole screen into `path`.
void Screenshot(const std::string& path);
// A fresh folder holding Taktor.ini with `settings` after the ports on the MIDI Recorder.
std::string FreshFolder(const std::string& settings);
void WriteSong(const std::string& path, const std::vector<uint8_t>& bytes);
// Starts the built taktor on `args`, with its settings in `dir` and its MIDI recorded there,
// and `extraEnv` (NAME=value) besides.
void StartTaktor(QProcess& taktor, const std::string& dir, const QStringList& args,
                 const QStringList& extraEnv = {});
// File, Exit from the keyboard.
void ExitFromTheMenu(const QString& window);

}  // namespace taktor::window::e2e
