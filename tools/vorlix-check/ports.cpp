// [PORTS] and the devices the ports name: that the user running the check
// can open them, STDIO, and the names of the door's own terminal and
// standard I/O.

#include "rules/ports.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "checker_impl.h"
#include "common/file_info.h"
#include "common/path_names.h"
#include "device_access.h"
#include "doorlink/port_names.h"
#include "profile/profile_format.h"
#include "rules/config_layout.h"
#include "suggest.h"

namespace vorlix::check {

namespace cfg = rules::config;

void Checker::relative_path_used(std::string_view path) {
  if (!path.empty() && !is_absolute_path(path)) report_.relative_paths_from(setup_.folder);
}

bool Checker::ports_maps(std::string_view port) const {
  const auto n = doorlink::serial_port_number(port);
  if (!n) return false;
  const std::string plain = cfg::kPortDevice.name + std::to_string(*n);
  return file_.lookup(cfg::kPortsSection, plain).has_value() ||
         file_.lookup(cfg::kPortsSection, plain + ":").has_value();
}

void Checker::check_port_entry(std::string_view key, std::size_t line) {
  const auto value = file_.lookup(cfg::kPortsSection, key);
  if (!value) return;
  const std::string name = upper(key);
  const std::string device = kept(*value, cfg::kPortDevice, name);
  if (profile::names_equal(device, rules::kStandardIoPort)) return;  // no path to check
  if (const auto own = own_terminal(device)) {
    // The door takes the caller to be on its standard output whenever the
    // device is the terminal standard output is on: its operator's screen
    // then stays silent.
    report_.note(config_, line,
                 name + " maps to " + quoted(device) + ", " + std::string(own->stands_for) + ": " +
                     std::string(own->where) +
                     ", the caller is on the door's standard output as with STDIO, and the door "
                     "keeps its operator's screen silent");
    return;
  }
  relative_path_used(device);
  check_device(config_, line, name + " maps to " + quoted(device), device);
}

void Checker::check_device(FileId file, std::size_t line, const std::string& what,
                           const std::string& path) {
  FileInfo info;
  if (!file_info(path.c_str(), info)) {
    const int error = errno;
    report_.error(file, line,
                  what +
                      (error == ENOENT || error == ENOTDIR
                           ? std::string(", which does not exist")
                           : ", which cannot be used: " + std::string(std::strerror(error))) +
                      dos_hint(path));
    return;
  }
  if (info.kind != FileKind::character_device) {
    std::string kind = info.kind == FileKind::folder    ? " (a folder)"
                       : info.kind == FileKind::regular ? " (a regular file)"
                                                        : "";
    report_.error(file, line, what + ", which is not a character device" + kind);
    return;
  }
  // Asked of the permissions alone: opening a serial port would raise its
  // DTR line.
  if (const std::optional<std::string> problem = device_access_problem(path, info))
    report_.error(file, line, what + ", " + *problem);
}

}  // namespace vorlix::check
