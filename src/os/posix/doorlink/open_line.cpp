// open_line: from what the door information file names to an open line.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "doorlink/line_device.h"
#include "os/posix/common/open_fd.h"
#include "os/posix/common/shutdown.h"
#include "os/posix/doorlink/devices.h"

namespace vorlix::doorlink {

namespace {

// An open file of the door's own for the descriptor fd that it was handed:
// opened anew through /proc, so that it can be made non-blocking without
// changing the flags of the host's descriptor. When the system refuses
// (no /proc, a device opened exclusively), or the new open is not the same
// file (a device that makes a new one at every open, as /dev/ptmx makes a
// new pseudo-terminal), a duplicate of fd, left as it is: the line is then
// the handed descriptor itself, written with blocking writes.
OwnDescriptor own_open_file_of(int fd, int access) {
  if (UniqueFd reopened = open_anew_nonblocking(fd, access)) return {std::move(reopened), true, {}};
  return {UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3)), false, {}};
}

bool is_connected_stream_socket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM &&
         ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0;
}

std::unique_ptr<LineDevice> open_standard_output(const LineOptions& options) {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) return nullptr;  // EBADF: nothing there
  if (S_ISCHR(st.st_mode)) {
    OwnDescriptor own = own_open_file_of(STDOUT_FILENO, O_RDWR);
    own.host_made = true;
    return adopt_char_device(std::move(own), true, options);
  }
  if (S_ISFIFO(st.st_mode)) {
    OwnDescriptor own = own_open_file_of(STDOUT_FILENO, O_WRONLY);
    if (!own.fd) return nullptr;
    return adopt_stream(std::move(own), StreamKind::pipe, false, options);
  }
  if (S_ISSOCK(st.st_mode)) {
    // The host speaks for the connection: no telnet escape here.
    UniqueFd dup(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    if (!dup) return nullptr;
    return adopt_stream({std::move(dup), false, {}}, StreamKind::socket, false, options);
  }
  errno = ENODEV;  // a regular file or a directory is no caller
  return nullptr;
}

std::unique_ptr<LineDevice> open_handed_down(const LineTarget& target, const LineOptions& options) {
  struct stat st {};
  if (target.fd < 0 || ::fstat(target.fd, &st) != 0) {
    errno = EBADF;
    return nullptr;
  }
  if (target.kind == LineTarget::Kind::socket) {
    if (!S_ISSOCK(st.st_mode) || !is_connected_stream_socket(target.fd)) {
      errno = ENOTSOCK;
      return nullptr;
    }
    // Written with non-blocking send(2) calls, straight on the handle.
    return adopt_stream({UniqueFd(target.fd), false, {}}, StreamKind::socket, true, options);
  }
  if (!S_ISCHR(st.st_mode) || ::isatty(target.fd) == 0) {
    errno = ENOTTY;
    return nullptr;
  }
  OwnDescriptor own = own_open_file_of(target.fd, O_RDWR);
  if (!own.fd) return nullptr;
  own.handed_down = UniqueFd(target.fd);
  own.host_made = true;
  return adopt_char_device(std::move(own), true, options);
}

}  // namespace

std::unique_ptr<LineDevice> open_line(const LineTarget& target, const LineOptions& options) {
  using Kind = LineTarget::Kind;
  if (target.kind == Kind::null_device) return open_char_device("/dev/null", false, options);
  // From here on a SIGHUP is the caller's hangup, and the handlers must be
  // there to tell.
  shutdown::install_signal_handlers();
  switch (target.kind) {
    case Kind::device:
      return open_char_device(target.path, true, options);
    case Kind::standard_output:
      return open_standard_output(options);
    case Kind::socket:
    case Kind::terminal:
      return open_handed_down(target, options);
    case Kind::null_device:
      break;
  }
  return nullptr;
}

std::unique_ptr<LineDevice> open_line_device(const std::string& path) {
  return open_line({LineTarget::Kind::device, path, -1});
}

}  // namespace vorlix::doorlink
