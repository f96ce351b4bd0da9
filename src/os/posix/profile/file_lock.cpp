// The update lock on POSIX: flock(2), which NFS and local file systems
// alike keep per open file, so a lock is never shared with a reader of the
// same process.
#include "profile/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace vorlix::profile {

LockAttempt try_lock_exclusive(os::Handle h) {
  for (;;) {
    if (::flock(h, LOCK_EX | LOCK_NB) == 0) return LockAttempt::locked;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockAttempt::busy;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return LockAttempt::unsupported;
    return LockAttempt::failed;
  }
}

}  // namespace vorlix::profile
