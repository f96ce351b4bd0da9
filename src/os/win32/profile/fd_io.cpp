// Opening a profile for reading, on Windows: never a device (a reserved
// name such as COM1 or CON is one in every folder, whatever its
// extension), never a folder, and only what opens as a disk file. The
// handle shares reading, writing and deletion, so that an update may
// replace the file while it is read.
#include "profile/fd_io.h"

#include <cerrno>

#include "common/file_info.h"
#include "common/open_file.h"
#include "os/win32/common/device_names.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"

namespace vorlix::profile {

UniqueFd open_regular_for_reading(const char* path, std::uint64_t* size) {
  // A device is never opened at all: opening one can act on it (a serial
  // port raises DTR and RTS, and may disturb a caller on it).
  if (!win32::device_of_path(path).empty()) {
    errno = EINVAL;
    return {};
  }
  const DWORD attributes = GetFileAttributesW(win32::widen_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    win32::set_errno_from_last_error();
    return {};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EINVAL;
    return {};
  }
  UniqueFd fd = open_existing(path, OpenFor::reading);
  if (!fd) return fd;
  // The path may name another file by now: what was opened is checked too.
  FileInfo info;
  if (GetFileType(win32::as_handle(fd.get())) != FILE_TYPE_DISK || !file_info(fd.get(), info) ||
      info.kind != FileKind::regular) {
    fd.reset();
    errno = EINVAL;
  } else if (size != nullptr) {
    *size = info.size;
  }
  return fd;
}

}  // namespace vorlix::profile
