// Opening files as the profile library needs it: files to be read taken
// only when they are regular files, nothing else ever opened (POSIX:
// src/os/posix/profile/fd_io.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/system_io.h"
#include "common/unique_fd.h"

namespace vorlix::profile {

// Opens path for reading if it is a regular file (symbolic links followed),
// without ever waiting and without acting on anything else: what the path
// names is looked at first, and anything but a regular file (a FIFO, a
// socket, a device, a directory) is never opened, and gives an empty
// descriptor with errno EINVAL; a path that cannot be looked at or opened
// gives errno as the system left it. The open itself never waits and never
// takes a controlling terminal (O_NONBLOCK and O_NOCTTY), and what it
// opened is checked again, so that a FIFO or a device put in the file's
// place meanwhile does not stall it either. O_NONBLOCK stays set: it
// changes nothing for a regular file.
// size, when given, receives the size of the file that was opened.
UniqueFd open_regular_for_reading(const char* path, std::uint64_t* size = nullptr);

// Writing every byte is vorlix::write_all (common/system_io.h).
using vorlix::write_all;

}  // namespace vorlix::profile
