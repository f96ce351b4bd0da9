// Opening by open(2)'s own flags, for the POSIX parts (shared code opens
// through common/open_file.h): close-on-exec always, an open that a signal
// interrupted tried again. The one place open(2) is called so.
#pragma once

#include "common/unique_fd.h"

namespace vorlix {

// open(2) of path with O_CLOEXEC added to flags, retried after EINTR.
// Empty, with errno set, when it fails.
[[nodiscard]] UniqueFd open_fd(const char* path, int flags, unsigned mode = 0);

// The file that fd is open on, opened anew through /proc/self/fd with
// access (O_WRONLY, O_RDWR): an open file of the program's own, in
// non-blocking mode and never the controlling terminal, whose flags change
// nothing of fd's. Empty when the system refuses (no /proc, a device
// opened exclusively) or the new open is not the same file
// (same_open_file: /dev/ptmx makes a new pseudo-terminal at every open).
[[nodiscard]] UniqueFd open_anew_nonblocking(int fd, int access);

}  // namespace vorlix
