// Opening files as the profile library needs it: O_CLOEXEC always, EINTR
// retried, and files to be read taken only when they are regular files.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "common/open_fd.h"
#include "common/unique_fd.h"
#include "common/write_all.h"

namespace vorlix::profile {

// open(2) with O_CLOEXEC added, EINTR retried (common/open_fd.h).
using vorlix::open_fd;

// Opens path for reading if it is a regular file (symbolic links followed),
// without ever waiting and without acting on anything else: what the path
// names is looked at first, and anything but a regular file (a FIFO, a
// socket, a device, a directory) is never opened, and gives an empty
// descriptor with errno EINVAL; a path that cannot be looked at or opened
// gives errno as stat(2) or open(2) left it. The open itself is O_NONBLOCK
// and O_NOCTTY, and what it opened is checked again, so that a FIFO or a
// device put in the file's place meanwhile does not stall it either.
// O_NONBLOCK stays set: it changes nothing for a regular file.
// size, when given, receives the size of the file that was opened.
UniqueFd open_regular_for_reading(const char* path, off_t* size = nullptr);

// Writing every byte is vorlix::write_all (common/write_all.h).
using vorlix::write_all;

}  // namespace vorlix::profile
