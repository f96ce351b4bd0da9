// The POSIX devices of the DOS port names.
#include "doorlink/port_names.h"

namespace vorlix::doorlink {

std::string serial_port_device(unsigned n) {
  return "/dev/ttyS" + std::to_string(n - 1);
}

std::string null_device() {
  return "/dev/null";
}

}  // namespace vorlix::doorlink
