// The devices on Windows as the check sees them.
#include "device_access.h"

namespace vorlix::check {

std::optional<std::string> device_access_problem(const std::string& /*path*/,
                                                 const FileInfo& /*device*/) {
  // Windows: COMn by name: QueryDosDeviceW says whether the port is there,
  // without opening it (CreateFileW would raise its DTR); whether it may be
  // opened cannot be known before the door opens it.
  return std::nullopt;
}

std::optional<OwnTerminal> own_terminal(std::string_view /*path*/) {
  // Windows: CON, CONIN$ and CONOUT$ (in any case, with any extension) as
  // the door's own console. A COM port is never the console the check
  // runs on.
  return std::nullopt;
}

}  // namespace vorlix::check
