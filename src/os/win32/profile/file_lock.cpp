// The update lock on Windows.
#include "profile/file_lock.h"

#include <cerrno>

namespace vorlix::profile {

LockAttempt try_lock_exclusive(os::Handle /*h*/) {
  // Windows: LockFileEx(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)
  // of one byte far past any end (offset 0xFFFFFFFF'FFFFFFFE), where no
  // reader reads: a lock over the text would make readers fail.
  // ERROR_LOCK_VIOLATION is busy.
  errno = ENOSYS;
  return LockAttempt::failed;
}

}  // namespace vorlix::profile
