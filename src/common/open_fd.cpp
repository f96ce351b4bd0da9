#include "common/open_fd.h"

#include <fcntl.h>

#include <cerrno>

namespace vorlix {

UniqueFd open_fd(const char* path, int flags, unsigned mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

}  // namespace vorlix
