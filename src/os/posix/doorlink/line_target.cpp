// Whether a line target is standard output's own file, on POSIX: by device
// number for a device path (/dev/tty by the terminal behind it), by
// descriptor otherwise.
#include "doorlink/line_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_info.h"
#include "os/posix/common/file_info.h"
#include "os/posix/common/open_fd.h"

namespace vorlix::doorlink {

bool is_same_file_as(const LineTarget& target, os::Handle out_fd) {
  switch (target.kind) {
    case LineTarget::Kind::null_device:
      return false;
    case LineTarget::Kind::standard_output:
      return out_fd == STDOUT_FILENO;
    case LineTarget::Kind::device: {
      // The device is a path the door has not opened yet, and the question
      // is whether opening it would give the device standard output is on.
      // Device nodes of one device may be inodes of their own (a node made
      // again with mknod, one of a container's /dev): they are one device
      // by their device number.
      struct stat dev {};
      struct stat out {};
      if (::stat(target.path.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode) ||
          ::fstat(out_fd, &out) != 0 || !S_ISCHR(out.st_mode))
        return false;
      if (dev.st_rdev == controlling_terminal_node()) {
        // /dev/tty stands for the controlling terminal, which only an open
        // tells: opening it changes nothing of that terminal, already open
        // as it is (no carrier to wait for, no DTR raised).
        const UniqueFd tty = open_fd(target.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return tty && same_open_file(tty.get(), out_fd);
      }
      return dev.st_rdev == character_device_of(out_fd, out);
    }
    case LineTarget::Kind::socket:
    case LineTarget::Kind::terminal:
      return target.fd >= 0 && same_open_file(target.fd, out_fd);
  }
  return false;
}

}  // namespace vorlix::doorlink
