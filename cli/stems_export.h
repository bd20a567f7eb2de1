// `taktor-cli export SONG --format wav --stems DIR`: one audio file per channel that strikes
// notes (DIR/A01-Piano.wav, ...), each the whole song with only that channel's notes, so that
// every stem keeps the song's controllers, programs and exclusives and sounds as in the mix.
// The stems are rendered side by side as a batch export, within its job limit.
#pragma once

#include <string>

#include "cli/batch_export.h"

namespace taktor::cli {

// The channels of the song loaded in the open engine, as `stems` (songs, folder, extension,
// options, jobs and force set) completed with one entry per channel that plays. False, with a
// line on stderr, when the song could not be scanned.
bool PlanStems(const std::string& song, BatchExport& stems);

// "A01", "B16": the channel's port letter and number.
std::string ChannelTag(int index);

}  // namespace taktor::cli
