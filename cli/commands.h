// The sub-commands of taktor-cli; each takes the arguments after its name and returns the
// process exit status.
#pragma once

#include <string>
#include <vector>

namespace taktor::cli {

using Args = std::vector<std::string>;

int RunInfo(const Args& args);
int RunDevices(const Args& args);
int RunPlay(const Args& args);
int RunExport(const Args& args);

}  // namespace taktor::cli
