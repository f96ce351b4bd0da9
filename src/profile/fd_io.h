// Opening files as the profile library needs it: O_CLOEXEC always, EINTR
// retried, and files to be read taken only when they are regular files.
#pragma once

#include <string_view>

#include "common/unique_fd.h"
#include "common/write_all.h"

namespace vorlix::profile {

// open(2) with O_CLOEXEC added. Empty (errno set) when it fails.
UniqueFd open_fd(const char* path, int flags, unsigned mode = 0);

// Opens path for reading if it is a regular file (symbolic links followed),
// without ever waiting: O_NONBLOCK, so that a FIFO without a writer (or a
// device that would wait for a carrier) does not stall the open, and
// O_NOCTTY. Anything but a regular file (a FIFO, a socket, a device, a
// directory) is closed again at once and gives an empty descriptor with
// errno EINVAL, as does a file that cannot be opened (errno as open(2)
// left it). O_NONBLOCK stays set: it changes nothing for a regular file.
UniqueFd open_regular_for_reading(const char* path);

// Writing every byte is vorlix::write_all (common/write_all.h).
using vorlix::write_all;

}  // namespace vorlix::profile
