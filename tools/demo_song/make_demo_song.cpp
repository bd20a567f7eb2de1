// make-demo-song FILE: writes the bundled demo song to FILE.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "tools/demo_song/demo_song.h"

namespace {

// Parses the command line, composes the whole song in memory, and only then touches FILE, so a
// failure while composing leaves an existing file as it was. The exit status is 0 for success,
// help or version, 1 when composing or writing fails, and 2 for a usage error. Arguments are
// handled from left to right, so the first help, version or unknown option decides the outcome.
constexpr char kUsage[] =
    "usage: make-demo-song [--] FILE\n"
    "Writes the bundled demo song, \"Theme of Dawn\" (an RCP song of about 75 seconds), to\n"
    "FILE; an existing FILE is replaced only by the complete song.\n"
    "\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "make-demo-song: %s\nTry 'make-demo-song --help'.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && a == "--") {
      // From here on a name such as "-x" is taken as a file.
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (options && (a == "-V" || a == "--version")) {
      std::printf("make-demo-song %s\n", TAKTOR_VERSION);
      return 0;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      // A lone "-" also lands here, as an ordinary file name.
      files.push_back(a);
    }
  }
  if (files.size() != 1) {
    return Usage(files.empty() ? "a file to write is needed" : "one file at a time");
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = taktor::tools::ComposeDemoSong().Build();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-demo-song: %s\n", e.what());
    return 1;
  }
  std::string error;
  if (!taktor::platform::WriteFileSafely(files[0], bytes.data(), bytes.size(), &error)) {
    std::fprintf(stderr, "make-demo-song: cannot write %s\n", error.c_str());
    return 1;
  }
  return 0;
}
