// Short texts for the engine's result codes, for one-line error reports of both front ends.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::player {

std::string ResultText(int16_t code);

// Why the engine refused to load `path`: ResultText, and for a file that cannot be opened also
// the reason ("cannot open the file: No such file or directory"): `openError` is errno as
// TaktorLoad left it (0: not a regular file; -1: not known). The file is never opened again (an
// open of a FIFO waits); what kind of file it is comes from stat.
std::string LoadRefusalText(const std::string& path, int16_t code, int openError = -1);

// Why the engine refused to play on the `count` device ids of `ids`: ResultText, except that a
// busy device (4) on S-MPU ports is the S-MPU driver that could not open its unit (no unit set up
// in rdSMPU.ini, Units=0, or a unit that is not there), and on S-MPU ports mixed with others the
// mix the engine cannot play.
std::string PlayRefusalText(int16_t code, const int16_t* ids, int count);

}  // namespace taktor::player
