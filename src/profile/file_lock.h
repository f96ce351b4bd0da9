// The lock that keeps two updates of one file apart (file_update.h):
// exclusive, tried without waiting, and held by the UpdateLock object until
// it goes, whatever else is opened or closed meanwhile. It is taken in two
// steps, either of which may be all a system needs: one by the file's path
// before the file is opened, one on the file once it is open.
//  - POSIX (src/os/posix/profile/file_lock.cpp): flock(2) on the open file,
//    through a duplicate of its descriptor that the object keeps, so the
//    lock stays when the reader's descriptor is closed, and stays with the
//    file it was taken on when another file is renamed over the path.
//    Nothing is taken by path.
//  - Windows (src/os/win32/profile/file_lock.cpp): a file beside the file,
//    opened exclusively and removed when the lock goes. It is taken by path,
//    before the file is opened: a file cannot be replaced while any handle
//    is open on it where the system has no rename with POSIX semantics (the
//    lock's own handle included), so no update may hold the file open while
//    it waits or while it replaces the file.
#pragma once

#include <string>

#include "common/unique_fd.h"
#include "system/native.h"

namespace vorlix::profile {

enum class LockAttempt {
  locked,
  busy,         // another update holds it: try again later
  unsupported,  // the file system has no locks at all (update without one)
  failed,       // errno says why
};

class UpdateLock {
 public:
  UpdateLock() = default;
  UpdateLock(UpdateLock&&) noexcept = default;
  UpdateLock& operator=(UpdateLock&&) noexcept = default;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  ~UpdateLock() = default;

  // One try at the lock of the file at path (the file's own path, as
  // find_write_target() gives it), before the file is opened.
  [[nodiscard]] LockAttempt try_lock_path(const std::string& path);
  // One try at the lock of the file that h (open for reading) is open on,
  // once try_lock_path() has given it.
  [[nodiscard]] LockAttempt try_lock_open_file(os::Handle h);

 private:
  UniqueFd held_;  // what holds the lock
};

}  // namespace vorlix::profile
