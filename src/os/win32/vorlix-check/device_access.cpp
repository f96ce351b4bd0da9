// The devices on Windows as the check sees them. A port is a device name
// (COMn, or \\.\COMn for any n), which the device table tells exists
// without an open (file_info); whether this user may open it, and whether
// another program holds it (a port opens for one program at a time), only
// the open tells, and opening a port raises its DTR line: that is left to
// the door. CON, CONIN$ and CONOUT$ (in any case and folder, with any
// extension) are the console the door runs in. A door32.sys handle is a
// handle value the door inherits from the host.
#include "device_access.h"

#include "os/win32/common/device_names.h"

namespace vorlix::check {

std::optional<std::string> device_access_problem(const std::string& /*path*/,
                                                 const FileInfo& /*device*/) {
  return std::nullopt;
}

std::optional<OwnTerminal> own_terminal(std::string_view path) {
  if (!win32::is_console_device(win32::device_of_path(path))) return std::nullopt;
  return OwnTerminal{"the console the door runs in",
                     "where that is the console of its standard output too (a host that runs the "
                     "door in a console of its own)"};
}

const InheritedLine& inherited_line() {
  static constexpr InheritedLine kLine = {
      "handle number",
      "a connected socket (telnet) that the host lets the door inherit",
      "an open serial port (serial) that the host lets the door inherit",
  };
  return kLine;
}

}  // namespace vorlix::check
