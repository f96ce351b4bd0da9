// The path of the running program's own file (GetModuleFileNameW), as
// UTF-8: what the door is started as, on the drive it lies on.
#pragma once

#include <string>

namespace vorlix::win32 {

// Empty when the system cannot tell it.
[[nodiscard]] std::string own_module_file();

}  // namespace vorlix::win32
