/*
 * Converts a finished WAV into a 16-bit WAV, FLAC, Ogg Vorbis or Ogg Opus file through libsndfile,
 * and maps file extensions to containers and back. The encoder streams blocks of samples from the
 * source into a temporary file next to the target and renames it over the target only once it has
 * closed without error. A failed run therefore leaves an existing target as it was.
 */
#include "engine/render/audio_encoding.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace taktor::render {
namespace {

int FormatOf(AudioContainer container) {
  switch (container) {
    case AudioContainer::kFlac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioContainer::kVorbis:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioContainer::kOpus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case AudioContainer::kWav:
      break;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

}  // namespace

// The name stays in the target's folder, so a later rename does not cross file systems. With
// process id 42, "/a/b.ogg" and "encoding" give "/a/.b.ogg.42.encoding". The id keeps processes
// apart, but two calls within one process for the same target and suffix share a name.
std::string BesideTarget(const std::string& outPath, const std::string& suffix) {
  const size_t slash = outPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : outPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? outPath : outPath.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(getpid()) + "." + suffix;
}

// The match is exact: the dot is required and ".WAV" is not found. On false, *container is left
// untouched.
bool ContainerForExtension(const std::string& ext, AudioContainer* container) {
  const struct {
    const char* ext;
    AudioContainer container;
  } kKnown[] = {{".wav", AudioContainer::kWav},
                {".flac", AudioContainer::kFlac},
                {".ogg", AudioContainer::kVorbis},
                {".opus", AudioContainer::kOpus}};
  for (const auto& k : kKnown) {
    if (ext == k.ext) {
      *container = k.container;
      return true;
    }
  }
  return false;
}

const char* ContainerExtension(AudioContainer container) {
  switch (container) {
    case AudioContainer::kFlac:
      return ".flac";
    case AudioContainer::kVorbis:
      return ".ogg";
    case AudioContainer::kOpus:
      return ".opus";
    case AudioContainer::kWav:
      break;
  }
  return ".wav";
}

bool EncodeAudioFile(const std::string& wavPath, const std::string& outPath,
                     AudioContainer container, const AudioTags& tags, std::string* error) {
  SF_INFO in{};
  SNDFILE* source = sf_open(wavPath.c_str(), SFM_READ, &in);
  if (source == nullptr) {
    *error = wavPath + ": " + sf_strerror(nullptr);
    return false;
  }
  SF_INFO out{};
  out.samplerate = in.samplerate;
  out.channels = in.channels;
  out.format = FormatOf(container);
  const std::string temporary = BesideTarget(outPath, "encoding");
  // The check comes first because not every container takes every rate: Opus, for one, refuses
  // 44100 Hz.
  SNDFILE* target = sf_format_check(&out) ? sf_open(temporary.c_str(), SFM_WRITE, &out) : nullptr;
  if (target == nullptr) {
    *error = outPath + ": " +
             (sf_format_check(&out) ? sf_strerror(nullptr) : "the format does not take this rate");
    sf_close(source);
    return false;
  }
  // Tags are set before the first samples, since the Ogg headers that hold them precede the audio.
  if (!tags.title.empty()) {
    sf_set_string(target, SF_STR_TITLE, tags.title.c_str());
  }
  if (!tags.comment.empty()) {
    sf_set_string(target, SF_STR_COMMENT, tags.comment.c_str());
  }
  sf_set_string(target, SF_STR_SOFTWARE, "Taktor");
  std::vector<short> buffer(static_cast<size_t>(in.channels) * 8192);
  bool ok = true;
  for (;;) {
    // Counts are in frames, not samples: 8192 stereo frames fill 16384 shorts.
    const sf_count_t frames = sf_readf_short(source, buffer.data(), 8192);
    if (frames <= 0) {
      break;
    }
    if (sf_writef_short(target, buffer.data(), frames) != frames) {
      *error = outPath + ": " + sf_strerror(target);
      ok = false;
      break;
    }
  }
  sf_close(source);
  // Closing flushes what the encoder still holds, so a write failure may first show here; an
  // earlier error message is kept.
  if (sf_close(target) != 0 && ok) {
    *error = outPath + ": cannot write the file";
    ok = false;
  }
  if (ok && std::rename(temporary.c_str(), outPath.c_str()) != 0) {
    *error = outPath + ": cannot put the file in place";
    ok = false;
  }
  if (!ok) {
    std::remove(temporary.c_str());
  }
  return ok;
}

}  // namespace taktor::render
