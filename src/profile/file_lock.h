// The lock that keeps two updates of one file apart (file_update.h):
// exclusive, tried without waiting, held by an open handle of the file
// until that handle is closed, and kept with the file it was taken on when
// another file is renamed over the path. flock(2) on POSIX
// (src/os/posix/profile/file_lock.cpp).
#pragma once

#include "system/native.h"

namespace vorlix::profile {

enum class LockAttempt {
  locked,
  busy,         // another handle holds it: try again later
  unsupported,  // the file system has no locks at all (update without one)
  failed,       // errno says why
};

// One try at the exclusive lock of the file that h (open for reading) is
// open on.
[[nodiscard]] LockAttempt try_lock_exclusive(os::Handle h);

}  // namespace vorlix::profile
