// The one table from Windows error codes to errno values.
#include "os/win32/common/errors.h"

#include <windows.h>
#include <winsock2.h>

#include <cerrno>

namespace vorlix::win32 {

// System and Winsock codes share one switch, since Winsock numbers start at 10000, clear of the
// system codes listed. Several codes fold into one errno, so a caller that must tell them apart,
// as rename_over does, tests the raw code first.
int errno_of(std::uint32_t error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    // find_write_target takes ENOENT to mean that no file exists yet, so a code added here counts
    // as absence there.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    // FileReplacement tries another random name only on EEXIST; any other errno ends its loop.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case WSAENOTSOCK:
      return ENOTSOCK;
    case ERROR_DIRECTORY:
      return EISDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    // FileReplacement::commit answers EXDEV by copying the text beside the target.
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_NOT_READY:
    case ERROR_NETNAME_DELETED:
      return EIO;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return ECONNRESET;
    case WSAEWOULDBLOCK:
      return EAGAIN;
    case WSAENOTCONN:
      return ENOTCONN;
    case WSAETIMEDOUT:
    case WAIT_TIMEOUT:
      return ETIMEDOUT;
    case WSAEINTR:
      return EINTR;
    default:
      return EIO;
  }
}

// Call this straight after the failed call: another system call in between may overwrite the
// thread's last error.
void set_errno_from_last_error() {
  errno = errno_of(GetLastError());
}

void set_errno_from_socket_error() {
  errno = errno_of(static_cast<std::uint32_t>(WSAGetLastError()));
}

}  // namespace vorlix::win32
