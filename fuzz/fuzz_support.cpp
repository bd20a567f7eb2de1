/*
 * Gives the fuzz targets a private folder, files in it, input splitting and a failing check. The
 * first ScratchFolder call makes the folder and points TAKTOR_CONFIG_DIR at it, so a target makes
 * that call before running code that reads the configuration. A scratch file that cannot be
 * written aborts the process, as a failed check does.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace taktor::fuzz {
namespace {

std::string MakeScratchFolder() {
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/taktor-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("taktor fuzz: cannot create a scratch folder");
    std::abort();
  }
  setenv("TAKTOR_CONFIG_DIR", pattern.c_str(), 1);
  // Static, because atexit takes a function without captures; initialized before the handler is
  // registered, so it is destroyed only after the handler has run.
  static std::string removeAtExit;
  removeAtExit = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removeAtExit, ignored);
  });
  return pattern;
}

}  // namespace

void CheckFailed(const char* condition, const char* file, int line, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: check failed: %s\n  %s\n", file, line, condition, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

const std::string& ScratchFolder() {
  static const std::string folder = MakeScratchFolder();
  return folder;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror("taktor fuzz: cannot write a scratch file");
    std::abort();
  }
  if (size != 0 && std::fwrite(bytes, 1, size, f) != size) {
    std::perror("taktor fuzz: cannot write a scratch file");
    std::abort();
  }
  std::fclose(f);
  return path;
}

std::string WriteScratchFile(const std::string& name, std::string_view text) {
  return WriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string_view InputParts::Next(std::string_view separator) {
  const size_t at = rest_.find(separator);
  std::string_view part = rest_.substr(0, at);
  // With no separator left, `at` is npos: the part took everything, and later calls return an
  // empty one.
  rest_ = at == std::string_view::npos ? std::string_view() : rest_.substr(at + separator.size());
  return part;
}

}  // namespace taktor::fuzz
