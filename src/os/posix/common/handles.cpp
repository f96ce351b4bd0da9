// Handles on POSIX: file descriptors.
#include <unistd.h>

#include "common/unique_fd.h"

namespace vorlix::os {

int close_handle(Handle h) {
  return ::close(h) == 0 ? 0 : -1;
}

}  // namespace vorlix::os
