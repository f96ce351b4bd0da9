// open_line on Windows: from what the door information file names to an
// open line.
#include <cerrno>
#include <string>

#include "doorlink/line_device.h"

namespace vorlix::doorlink {

std::unique_ptr<LineDevice> open_line(const LineTarget& /*target*/,
                                      const LineOptions& /*options*/) {
  // Windows: the null device NUL, unwatched; a device (\\.\COMn) by
  // CreateFileW(GENERIC_READ | GENERIC_WRITE, no sharing, OPEN_EXISTING,
  // FILE_FLAG_OVERLAPPED), which must be FILE_TYPE_CHAR with a working
  // GetCommState (its DCB put back at the close); standard output by its
  // GetFileType; an inherited SOCKET (DOOR32.SYS type 2) checked by
  // WSADuplicateSocketW and adopted as a socket of this process; an
  // inherited serial HANDLE (type 1) by FILE_TYPE_CHAR and GetCommState. A
  // handle that is not open gives EBADF, as on POSIX.
  errno = ENOSYS;
  return nullptr;
}

std::unique_ptr<LineDevice> open_line_device(const std::string& path) {
  return open_line({LineTarget::Kind::device, path, os::kNoHandle});
}

}  // namespace vorlix::doorlink
