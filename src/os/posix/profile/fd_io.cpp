#include "profile/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/common/open_fd.h"

namespace vorlix::profile {

UniqueFd open_regular_for_reading(const char* path, std::uint64_t* size) {
  // A device is never opened at all: opening one can act on it (a serial
  // port raises DTR and RTS, and may disturb a caller on it).
  struct stat st {};
  if (::stat(path, &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return {};
  }
  UniqueFd fd = open_fd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd) return fd;
  // The path may name another file by now: what was opened is checked too.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fd.reset();
    errno = EINVAL;
  } else if (size != nullptr) {
    *size = static_cast<std::uint64_t>(st.st_size);
  }
  return fd;
}

}  // namespace vorlix::profile
