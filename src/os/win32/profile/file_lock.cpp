// The update lock on Windows: the file ".NAME.lock" beside the file NAME,
// opened with no sharing at all and removed when its handle is closed
// (FILE_FLAG_DELETE_ON_CLOSE). While one update holds it, every other open
// of it fails with a sharing violation: the lock is busy. It is taken by
// the file's path before the file is opened, so that no update waiting for
// it holds the file open (a file with an open handle cannot be replaced
// where the system has no rename with POSIX semantics), and it binds
// updates from other machines too where the folder is shared over the
// network. A lock file that a program left behind when it was killed in a
// way that skipped its removal is no lock: nobody has it open, and the next
// update takes it over.
//
// (A byte-range lock of the file itself would need a handle open on the
// file from the reading to the rename, which no system without POSIX
// renames allows.)
#include "profile/file_lock.h"

#include <windows.h>

#include <cerrno>

#include "common/path_names.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"

namespace vorlix::profile {

LockAttempt UpdateLock::try_lock_path(const std::string& path) {
  if (held_) return LockAttempt::locked;
  const std::wstring lock = win32::widen_path(std::string(folder_prefix(path)) + "." +
                                              std::string(base_name(path)) + ".lock");
  const HANDLE h =
      CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    held_ = UniqueFd(win32::from_handle(h));
    return LockAttempt::locked;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return LockAttempt::busy;
  // A lock file on its way out (its holder has let go) refuses every open
  // until it is gone; a folder that this program may not write in refuses
  // the lock file's creation the same way, and then it is not there.
  if (error == ERROR_ACCESS_DENIED &&
      (GetFileAttributesW(lock.c_str()) != INVALID_FILE_ATTRIBUTES ||
       GetLastError() != ERROR_FILE_NOT_FOUND))
    return LockAttempt::busy;
  errno = win32::errno_of(error);
  return LockAttempt::failed;
}

LockAttempt UpdateLock::try_lock_open_file(os::Handle /*h*/) {
  return held_ ? LockAttempt::locked : LockAttempt::failed;
}

}  // namespace vorlix::profile
