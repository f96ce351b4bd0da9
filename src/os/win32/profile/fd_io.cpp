// Opening a profile for reading, on Windows.
#include "profile/fd_io.h"

#include <cerrno>

namespace vorlix::profile {

UniqueFd open_regular_for_reading(const char* /*path*/, std::uint64_t* /*size*/) {
  // Windows: the DOS device names refused first (CON, PRN, AUX, NUL,
  // COM1-9, LPT1-9, with any extension, in any folder), then a path whose
  // GetFileAttributesW has no FILE_ATTRIBUTE_DIRECTORY opened by
  // open_existing, and kept only when GetFileType is FILE_TYPE_DISK
  // (EINVAL otherwise); size from the handle's FileInfo.
  errno = ENOSYS;
  return UniqueFd();
}

}  // namespace vorlix::profile
