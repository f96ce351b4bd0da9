#include "common/open_fd.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "common/same_file.h"

namespace vorlix {

UniqueFd open_fd(const char* path, int flags, unsigned mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

UniqueFd open_anew_nonblocking(int fd, int access) {
  const std::string again = "/proc/self/fd/" + std::to_string(fd);
  UniqueFd reopened = open_fd(again.c_str(), access | O_NOCTTY | O_NONBLOCK);
  if (reopened && !same_open_file(reopened.get(), fd)) reopened.reset();
  return reopened;
}

}  // namespace vorlix
