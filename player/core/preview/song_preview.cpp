/*
 * Opens a file, decides whether it is a queue or a song, and fills a preview from it. PreviewFile
 * tests the queue extension first; otherwise it reads the signature, picks a header layout and
 * continues the same read to the header's end. An early return hands back what is known so far,
 * with the other fields at their defaults.
 */
#include "player/core/preview/song_preview.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/regular_file.h"
#include "player/core/preview/song_signature.h"
#include "player/core/queue/queue_file.h"
#include "player/core/queue/song_extension.h"

namespace taktor::player {
namespace {

// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  // A copy would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads until `buffer` holds `want` bytes or the file ends; the bytes it holds then.
size_t ReadUpTo(int fd, std::vector<uint8_t>& buffer, size_t want) {
  // Starts after the bytes already held, so a second call with a larger `want` continues where the
  // first stopped; `want` must not be below the current size.
  size_t have = buffer.size();
  buffer.resize(want);
  while (have < want) {
    const ssize_t got = ::read(fd, buffer.data() + have, want - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    have += static_cast<size_t>(got);
  }
  buffer.resize(have);
  return have;
}

void TakeTexts(const std::vector<uint8_t>& header, const HeaderLayout& layout,
               SongPreview* preview) {
  // Copied by length, so NULs and padding stay in the texts; `header` must already hold the whole
  // layout.
  const char* bytes = reinterpret_cast<const char*>(header.data());
  preview->title.assign(bytes + layout.titleAt, layout.titleSize);
  preview->memo.assign(bytes + layout.memoAt, kPreviewMemoLines * layout.memoLineSize);
}

}  // namespace

SongPreview PreviewFile(const std::string& path) {
  SongPreview preview;
  Fd fd(platform::OpenRegularFile(path.c_str()));
  if (fd.get() < 0) {
    return preview;
  }

  if (HasExtension(path, kQueueExtension)) {
    preview.kind = PreviewKind::kQueue;
    preview.title = QueueFileTitle(path);
    return preview;
  }

  std::vector<uint8_t> header;
  ReadUpTo(fd.get(), header, kSignatureSize);
  preview.format = FormatOfSignature(header.data(), header.size());
  if (preview.format == SongFormat::kUnknown && !HasExtension(path, kSongExtension)) {
    return preview;
  }
  preview.kind = PreviewKind::kSong;
  const HeaderLayout& layout = preview.format == SongFormat::kRcp3 ? kRcp3Layout : kRcpLayout;
  preview.memoLineSize = static_cast<int>(layout.memoLineSize);
  // A file shorter than its header still counts as a song, with empty texts and a track count of
  // 0.
  if (ReadUpTo(fd.get(), header, layout.headerSize) < layout.headerSize) {
    return preview;
  }
  preview.trackCount = HeaderTrackCount(preview.format, header.data());
  TakeTexts(header, layout, &preview);
  return preview;
}

}  // namespace taktor::player
