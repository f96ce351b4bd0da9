#include "os/posix/common/open_fd.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "common/file_info.h"
#include "common/open_file.h"

namespace vorlix {

UniqueFd open_fd(const char* path, int flags, unsigned mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

UniqueFd open_existing(const char* path, OpenFor how) {
  int flags = O_RDONLY;
  if (how == OpenFor::reading_and_writing) flags = O_RDWR;
  if (how == OpenFor::writing_anew) flags = O_WRONLY | O_TRUNC;
  return open_fd(path, flags | O_NOCTTY);
}

UniqueFd open_anew_nonblocking(int fd, int access) {
  const std::string again = "/proc/self/fd/" + std::to_string(fd);
  UniqueFd reopened = open_fd(again.c_str(), access | O_NOCTTY | O_NONBLOCK);
  if (reopened && !same_open_file(reopened.get(), fd)) reopened.reset();
  return reopened;
}

}  // namespace vorlix
