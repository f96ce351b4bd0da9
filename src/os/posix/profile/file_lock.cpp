// The update lock on POSIX: flock(2), which NFS and local file systems
// alike keep per open file, so a lock is never shared with a reader of the
// same process. It is taken through a duplicate of the reader's descriptor,
// the same open file, which the lock object keeps.
#include "profile/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace vorlix::profile {

// A member as on Windows, where the lock taken by path is the object's.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
LockAttempt UpdateLock::try_lock_path(const std::string& /*path*/) {
  return LockAttempt::locked;  // the lock is the open file's
}

LockAttempt UpdateLock::try_lock_open_file(os::Handle h) {
  if (!held_) {
    held_ = UniqueFd(::fcntl(h, F_DUPFD_CLOEXEC, 0));
    if (!held_) return LockAttempt::failed;
  }
  for (;;) {
    if (::flock(held_.get(), LOCK_EX | LOCK_NB) == 0) return LockAttempt::locked;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockAttempt::busy;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return LockAttempt::unsupported;
    return LockAttempt::failed;
  }
}

}  // namespace vorlix::profile
