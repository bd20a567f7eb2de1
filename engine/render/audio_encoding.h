// The compressed audio files of an export, made from its finished WAV file through libsndfile:
// FLAC (16-bit, lossless), Ogg Vorbis and Ogg Opus (48 kHz only), with the song's title and memo
// as the file's title and comment tags.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::render {

enum class AudioContainer { kWav, kFlac, kVorbis, kOpus };

// ".wav", ".flac", ".ogg", ".opus" (case as given) to its container; false for anything else.
bool ContainerForExtension(const std::string& lowerExtension, AudioContainer* container);
const char* ContainerExtension(AudioContainer container);

struct AudioTags {
  std::string title;    // UTF-8
  std::string comment;  // UTF-8, lines joined by '\n'
};

// A hidden file beside `outPath` for this process: FOLDER/.NAME.PID.SUFFIX.
std::string BesideTarget(const std::string& outPath, const std::string& suffix);

// Encodes the WAV file `wavPath` into `outPath` (written beside it and renamed into place when
// complete; a failed encoding leaves `outPath` as it was). False with the reason in `error`.
bool EncodeAudioFile(const std::string& wavPath, const std::string& outPath,
                     AudioContainer container, const AudioTags& tags, std::string* error);

}  // namespace taktor::render
