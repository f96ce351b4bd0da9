#include "profile/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorlix::profile {

UniqueFd open_fd(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

}  // namespace vorlix::profile
