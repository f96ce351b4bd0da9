// Handles on POSIX: file descriptors.
#include "common/handles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "common/unique_fd.h"

namespace vorlix {

namespace os {

int close_handle(Handle h) {
  return ::close(h) == 0 ? 0 : -1;
}

}  // namespace os

os::Handle standard_input() {
  return STDIN_FILENO;
}

os::Handle standard_output() {
  return STDOUT_FILENO;
}

os::Handle standard_error() {
  return STDERR_FILENO;
}

bool is_terminal(os::Handle h) {
  return ::isatty(h) != 0;
}

bool is_open_for_writing(os::Handle h) {
  const int flags = ::fcntl(h, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

os::Handle handle_of_descriptor(int fd) {
  return fd;
}

void ignore_broken_pipes() {
  (void)::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vorlix
