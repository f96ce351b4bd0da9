// The system's port names on Windows: COMn through the device namespace
// (COM10 and above can be opened only so), and NUL.
#include "doorlink/port_names.h"

#include <string>

namespace vorlix::doorlink {

std::string serial_port_device(unsigned n) {
  return "\\\\.\\COM" + std::to_string(n);
}

std::string null_device() {
  return "NUL";
}

}  // namespace vorlix::doorlink
