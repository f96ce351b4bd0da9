// System calls on descriptors as the profile library needs them: O_CLOEXEC
// always, EINTR retried here and nowhere else, short writes looped over.
#pragma once

#include <string_view>

#include "common/unique_fd.h"

namespace vorlix::profile {

// open(2) with O_CLOEXEC added. Empty (errno set) when it fails.
UniqueFd open_fd(const char* path, int flags, unsigned mode = 0);

// Writes all of bytes; false (errno set) when the file refuses any of them
// (a full disk, a file size limit, an I/O error).
bool write_all(int fd, std::string_view bytes);

}  // namespace vorlix::profile
