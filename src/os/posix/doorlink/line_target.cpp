// Whether a line target is standard output's own file, on POSIX: by device
// number for a device path, by descriptor otherwise.
#include "doorlink/line_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/file_info.h"

namespace vorlix::doorlink {

bool is_same_file_as(const LineTarget& target, os::Handle out_fd) {
  switch (target.kind) {
    case LineTarget::Kind::null_device:
      return false;
    case LineTarget::Kind::standard_output:
      return out_fd == STDOUT_FILENO;
    case LineTarget::Kind::device: {
      // Not same_open_file: the device is a path the door has not opened
      // yet, and the question is whether opening it would give the device
      // standard output is on. Device nodes of one device may be inodes of
      // their own (a node made again with mknod, one of a container's
      // /dev): they are one device by their device number.
      struct stat dev {};
      struct stat out {};
      return ::stat(target.path.c_str(), &dev) == 0 && S_ISCHR(dev.st_mode) &&
             ::fstat(out_fd, &out) == 0 && S_ISCHR(out.st_mode) && dev.st_rdev == out.st_rdev;
    }
    case LineTarget::Kind::socket:
    case LineTarget::Kind::terminal:
      return target.fd >= 0 && same_open_file(target.fd, out_fd);
  }
  return false;
}

}  // namespace vorlix::doorlink
