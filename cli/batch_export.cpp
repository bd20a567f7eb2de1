/*
 * Exports each song in a child process, keeping up to `batch.jobs` of them alive. RunBatchExport
 * fills the free slots through Start, then blocks until a child ends, frees its slot and fills
 * again. A map from pid to song index and stderr file ties an ended child to its song. Failures
 * are collected as text and printed after the summary, so they do not break up the progress line.
 */
#include "cli/batch_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "cli/terminal_text.h"

namespace taktor::cli {
namespace {

std::string Stem(const std::string& song) {
  const size_t slash = song.find_last_of('/');
  std::string name = slash == std::string::npos ? song : song.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot is part of the name: ".demo" stays whole, while "a/b.c.rcp" gives "b.c".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The last line a failed export wrote on stderr: its reason.
std::string Reason(const std::string& errFile, int status) {
  std::ifstream in(errFile);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) {
      last = line;
    }
  }
  if (!last.empty()) {
    return last;
  }
  // Reached when the child left no text or its file could not be opened.
  return "exit status " + std::to_string(status);
}

// What a failure line names: the song, or the file when every file is of the one song.
std::string Label(const BatchExport& batch, size_t i) {
  return i < batch.targets.size() ? batch.targets[i] : batch.songs[i];
}

struct Running {
  size_t song;
  std::string errFile;
};

pid_t Start(const BatchExport& batch, size_t i, const std::string& target,
            const std::string& errFile) {
  const std::string& song = batch.songs[i];
  std::vector<std::string> words = {"taktor-cli", "export"};
  words.insert(words.end(), batch.options.begin(), batch.options.end());
  if (i < batch.songOptions.size()) {
    words.insert(words.end(), batch.songOptions[i].begin(), batch.songOptions[i].end());
  }
  // The "--" keeps a song whose name starts with '-' from being read as an option.
  words.insert(words.end(), {"-o", target, "--", song});
  // These pointers reach into the strings of `words`, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int none = open("/dev/null", O_RDWR);
    if (err >= 0) {
      dup2(err, STDERR_FILENO);
    }
    if (none >= 0) {
      dup2(none, STDIN_FILENO);
      dup2(none, STDOUT_FILENO);
    }
    // Runs this same program again, whatever PATH says; it returns only on failure.
    execv("/proc/self/exe", argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  return pid;
}

}  // namespace

int DefaultBatchJobs() {
  // An audio render keeps up to 4 of the machine's cores busy (the engine's synth threads).
  constexpr int kCoresPerRender = 4;
  // hardware_concurrency may give 0 when the count is unknown.
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // 16 cores give 4 jobs; 2 cores give 2 / 2 = 1.
  return std::max(1, cores / std::min(cores, kCoresPerRender));
}

int RunBatchExport(const BatchExport& batch) {
  const bool terminal = TakesEscapes(STDERR_FILENO);
  // mkdtemp writes the final name into this array, so it cannot be a literal.
  char errPattern[] = "/tmp/taktor-batch-XXXXXX";
  const char* tmp = mkdtemp(errPattern);
  std::map<pid_t, Running> running;
  std::vector<std::string> failures;
  size_t next = 0, done = 0;
  auto progress = [&] {
    if (!terminal) {
      return;
    }
    std::fprintf(stderr, "\r\x1b[Kexport: %zu of %zu done, %zu failed", done, batch.songs.size(),
                 failures.size());
    std::fflush(stderr);
  };
  while (next < batch.songs.size() || !running.empty()) {
    while (next < batch.songs.size() && static_cast<int>(running.size()) < batch.jobs) {
      const size_t i = next++;
      const std::string& song = batch.songs[i];
      const std::string target =
          i < batch.targets.size() ? batch.targets[i] : batch.folder + Stem(song) + batch.extension;
      struct stat st;
      // A refused song counts as done and failed without taking a slot.
      if (!batch.force && stat(target.c_str(), &st) == 0) {
        failures.push_back(song + ": " + target + " exists (--force replaces it)");
        ++done;
        progress();
        continue;
      }
      const std::string errFile =
          std::string(tmp ? tmp : "/tmp") + "/" + std::to_string(i) + ".err";
      const pid_t pid = Start(batch, i, target, errFile);
      if (pid < 0) {
        failures.push_back(Label(batch, i) + ": cannot start an export");
        ++done;
        continue;
      }
      running[pid] = {i, errFile};
    }
    // Nothing is left to wait for when the remaining songs were all refused or could not start.
    if (running.empty()) {
      break;
    }
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      break;
    }
    const auto it = running.find(pid);
    // waitpid(-1) reports any child of the process, so a pid that is not in the map is passed
    // over.
    if (it == running.end()) {
      continue;
    }
    // A child killed by signal 9 gets code 137, as in a shell.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0) {
      failures.push_back(Label(batch, it->second.song) + ": " + Reason(it->second.errFile, code));
    }
    // Removed only after Reason has read it; rmdir below needs an empty folder.
    std::remove(it->second.errFile.c_str());
    running.erase(it);
    ++done;
    progress();
  }
  if (tmp) {
    rmdir(tmp);
  }
  if (terminal) {
    std::fprintf(stderr, "\r\x1b[K");
  }
  // A song adds at most one failure, so this cannot wrap below zero.
  const size_t written = batch.songs.size() - failures.size();
  std::fprintf(stderr, "export: %zu of %zu %s written to %s", written, batch.songs.size(),
               batch.noun.c_str(), batch.folder.c_str());
  std::fprintf(stderr, failures.empty() ? "\n" : "; %zu failed:\n", failures.size());
  for (const std::string& f : failures) {
    std::fprintf(stderr, "  %s\n", f.c_str());
  }
  return failures.empty() ? 0 : 1;
}

}  // namespace taktor::cli
