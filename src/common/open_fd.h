// Opening a file as every part of the program does: close-on-exec always,
// an open that a signal interrupted tried again. The one place this is done.
#pragma once

#include "common/unique_fd.h"

namespace vorlix {

// open(2) of path with O_CLOEXEC added to flags, retried after EINTR.
// Empty, with errno set, when it fails.
[[nodiscard]] UniqueFd open_fd(const char* path, int flags, unsigned mode = 0);

}  // namespace vorlix
