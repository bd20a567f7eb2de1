// Where the code of this process comes from: the file of the module that holds an address.
#pragma once

#include <string>

namespace taktor::platform {

// The absolute path of the main program or shared library that contains `address`, as the
// kernel maps it (so also for a library that was loaded by a relative path); empty when the
// address lies in no module.
std::string ModulePath(const void* address);

}  // namespace taktor::platform
