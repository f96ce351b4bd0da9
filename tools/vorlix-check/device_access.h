// Whether the user running the check may open a device as the door would,
// asked without opening it (opening a serial port raises its DTR line):
// the system's part of vorlix-check (src/os/posix/vorlix-check/).
#pragma once

#include <optional>
#include <string>

#include "common/file_info.h"

namespace vorlix::check {

// Nothing when the device at path (device, as file_info gave it) may be
// opened for reading and writing by this user; otherwise why not, and what
// usually helps, in words that follow "PORT maps to DEVICE, ".
std::optional<std::string> device_access_problem(const std::string& path, const FileInfo& device);

}  // namespace vorlix::check
