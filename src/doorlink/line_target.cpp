// How a line target reads in a log; whether it is standard output's own
// file is the system's (src/os/posix/doorlink/line_target.cpp).
#include "doorlink/line_target.h"

namespace vorlix::doorlink {

std::string describe(const LineTarget& target) {
  switch (target.kind) {
    case LineTarget::Kind::null_device:
      return "local";
    case LineTarget::Kind::device:
      return target.path;
    case LineTarget::Kind::standard_output:
      return "standard output";
    case LineTarget::Kind::socket:
      return "socket " + std::to_string(target.fd);
    case LineTarget::Kind::terminal:
      return "terminal " + std::to_string(target.fd);
  }
  return {};
}

}  // namespace vorlix::doorlink
