// Loads the library named on the command line from a fresh process, so that a test can choose
// the loader's environment (LD_LIBRARY_PATH is read once, when a process starts) and the current
// directory. Exit status: the load error, or kLoaded.
#include <cstdlib>

#include "platform/library.h"

namespace {
constexpr int kLoaded = 200;
const int kAnchor = 0;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return EXIT_FAILURE;
  }
  const taktor::platform::LoadResult result =
      taktor::platform::LoadLibraryByName(argv[1], &kAnchor);
  if (result.handle == nullptr) {
    return result.error;
  }
  taktor::platform::FreeLibrary(result.handle);
  return kLoaded;
}
