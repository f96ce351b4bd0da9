// Whether a line target is standard output's own file, on Windows.
#include "doorlink/line_target.h"

#include "common/file_info.h"
#include "common/handles.h"

namespace vorlix::doorlink {

bool is_same_file_as(const LineTarget& target, os::Handle out_fd) {
  switch (target.kind) {
    case LineTarget::Kind::null_device:
      return false;
    case LineTarget::Kind::standard_output:
      return out_fd == standard_output();
    case LineTarget::Kind::device:
      // Windows: a COM port is never the console; standard output may be
      // that port when the host handed it down (the same device by
      // same_open_file on the port opened for the question).
      return false;
    case LineTarget::Kind::socket:
    case LineTarget::Kind::terminal:
      return os::is_valid(target.fd) && same_open_file(target.fd, out_fd);
  }
  return false;
}

}  // namespace vorlix::doorlink
