// The door information file of the call's plan (DORINFO, DOOR.SYS or
// door32.sys): whether it can be read, its graphics mode, and the caller's
// line its port or comm type and handle name.

#include <cerrno>
#include <cstring>

#include "checker_impl.h"
#include "common/file_info.h"
#include "common/path_names.h"
#include "common/system_io.h"
#include "device_access.h"
#include "doorlink/port_names.h"
#include "profile/fd_io.h"
#include "rules/caller_line.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/numbers.h"
#include "suggest.h"

namespace vorlix::check {

namespace cfg = rules::config;

namespace {

// Why a file cannot be read, in the system's words. Nothing but a regular
// file is opened (a FIFO would wait, a serial port would raise DTR).
std::string unreadable_reason(const std::string& path) {
  FileInfo info;
  if (!file_info(path.c_str(), info)) return std::strerror(errno);
  if (info.kind == FileKind::folder) return "it is a folder";
  if (info.kind != FileKind::regular) return "it is no regular file (a FIFO, a device or a socket)";
  const UniqueFd fd = profile::open_regular_for_reading(path.c_str());
  if (!fd) return std::strerror(errno);
  char byte = 0;
  if (read_some(fd.get(), {&byte, 1}) < 0) return std::strerror(errno);
  return "it cannot be read";
}

// Where a local call's presentation goes. Behind a host that runs its
// doors on a pseudo-terminal the door's standard output is the caller's
// screen, so "nothing reaches the caller" would not be true there.
constexpr std::string_view kLocalPicture =
    "the presentation goes only to the door's standard output: the operator's screen, or the "
    "caller's own behind a host that runs doors on a pseudo-terminal";

// What a DORINFO graphics mode of 2 means to the hosts that write it.
constexpr std::string_view kOtherConvention =
    " (hosts of another convention write 2 for an ANSI caller; such a host can hand the door a "
    "DOOR.SYS instead, named by DOORINFO or -D)";

std::string lines_text(std::size_t n) {
  if (n == 0) return "is empty";
  return "has " + std::to_string(n) + (n == 1 ? " line" : " lines");
}

}  // namespace

FileId Checker::door_file() {
  if (!door_file_) {
    const std::string& path = plan_.door_file.path;
    std::string label = path;
    if (!setup_.dir_label.empty() && !path.empty() && !is_absolute_path(path))
      label = setup_.dir_label + "/" + path;
    door_file_ = report_.add_file(label);
  }
  return *door_file_;
}

void Checker::check_door_file(FileId where, std::size_t line) {
  // The door takes the door file whatever the case of its name, as on DOS.
  const rules::DoorFile& file = plan_.door_file;
  if (file.path != file.written)
    report_.note(where, line, other_case_note(file.written, file.path));
  if (!file.lines.readable) {
    report_.error(where, line,
                  "cannot read the door information file " + quoted(file.path) + ": " +
                      unreadable_reason(file.path) + dos_hint(file.path));
    return;
  }
  if (file.lines.format == rules::DoorFileFormat::door32)
    check_door32();
  else
    check_dorinfo();
}

void Checker::check_dorinfo() {
  // The door reads the port line and the graphics line, each into 8 bytes,
  // as the plan did here: lines 4 and 10 of a DORINFO, lines 1 and 20 of a
  // DOOR.SYS.
  const rules::CallLines& lines = plan_.door_file.lines;
  const bool door_sys = lines.format == rules::DoorFileFormat::door_sys;
  const auto graphics_line = static_cast<std::size_t>(rules::graphics_line_number(lines.format));
  const auto port_line = static_cast<std::size_t>(rules::port_line_number(lines.format));
  const std::size_t count = lines.lines_read;
  if (count < graphics_line) {
    report_.error(door_file(), 0,
                  (door_sys ? "the DOOR.SYS " : "the door information file ") + lines_text(count) +
                      "; the door reads the graphics mode from line " +
                      std::to_string(graphics_line));
  } else if (door_sys && !plan_.graphics_accepted) {
    report_.error(door_file(), graphics_line,
                  "graphics mode " + quoted(lines.graphics) +
                      " is not GR (ANSI) or RIP; the door refuses the caller");
  } else if (!plan_.graphics_accepted) {
    const std::int16_t mode = rules::to_int16(lines.graphics.c_str());
    std::string as_read;
    if (rules::holds_zero(lines.graphics))
      as_read = quoted(lines.graphics) + " holds a zero byte, so it";
    else if (std::string(trimmed(lines.graphics)) == std::to_string(mode))
      as_read = std::to_string(mode);
    else
      as_read = quoted(lines.graphics) + " reads as " + std::to_string(mode) + ", which";
    report_.error(
        door_file(), graphics_line,
        "graphics mode " + as_read + " is not 1 or 3; the door refuses the caller" +
            std::string(rules::graphics_of_another_convention(lines) ? kOtherConvention : ""));
  }
  // A file without the port line is said to be short above.
  if (count >= port_line) check_port_line(port_line);
}

void Checker::check_door32() {
  const rules::CallLines& lines = plan_.door_file.lines;
  const std::size_t count = lines.lines_read;
  if (count <= cfg::kGraphicsLine) {
    report_.error(
        door_file(), 0,
        "the door32.sys " + lines_text(count) + "; the door reads the emulation from line 10");
  } else if (!plan_.graphics_accepted) {
    const std::string as_read =
        rules::holds_zero(lines.graphics)
            ? "holds a zero byte, so it"
            : "reads as " + std::to_string(rules::to_int16(lines.graphics.c_str())) + ", which";
    report_.error(door_file(), cfg::kGraphicsLine + 1,
                  "emulation " + quoted(lines.graphics) + " " + as_read +
                      " is not 1 (ANSI), 3 (RIP) or 4 (max graphics); the door refuses the "
                      "caller");
  }
  if (count == 0 || !plan_.line) return;

  const rules::LineChoice& choice = *plan_.line;
  const std::optional<std::int16_t> comm = rules::comm_type_of(lines);
  if (choice.local) {
    report_.note(door_file(), 1, "comm type 0: a local call; " + std::string(kLocalPicture));
    return;
  }
  if (!rules::names_a_line(comm)) {
    report_.error(door_file(), 1,
                  "comm type " + quoted(lines.comm_type) +
                      " is not 0, 1 or 2; the door cannot open the caller's line");
    return;
  }
  const InheritedLine& inherited = inherited_line();
  if (!choice.target) {
    report_.error(door_file(), 2,
                  "handle " + quoted(lines.handle) + " is no " + std::string(inherited.number) +
                      "; the door cannot open the caller's line");
    return;
  }
  // A handle is the host's, handed to the door at its start.
  const std::string_view kind = comm == rules::kCommTelnet ? inherited.socket : inherited.serial;
  report_.note(door_file(), 2,
               "handle " + std::to_string(choice.target->fd) + " must be " + std::string(kind) +
                   "; that can only be checked when the door runs");
}

void Checker::check_port_line(std::size_t port_line) {
  if (!plan_.line) return;
  const std::string& port = plan_.door_file.lines.port;
  const rules::LineChoice& choice = *plan_.line;
  if (choice.local) {
    // A call the host means to be remote that the door takes as local.
    if (rules::names_local_call(port)) return;
    std::string what = port.empty() ? "the port line is empty"
                                    : "port " + quoted(port) + " is not COMn, COMn: or COM0";
    if (!rules::holds_zero(port) && doorlink::serial_port_number(upper(port)))
      what += " (COM must be in capitals)";
    report_.warning(door_file(), port_line,
                    what + ": the call is taken as local; " + std::string(kLocalPicture));
    return;
  }
  if (!choice.target) {
    report_.error(
        door_file(), port_line,
        "port " + quoted(choice.name) + " is no serial port name; the door cannot open it");
    return;
  }
  // A port that [PORTS] maps is checked at its own line there.
  if (ports_maps(choice.name)) return;
  check_device(door_file(), port_line, "port " + choice.name + " is " + choice.target->path,
               choice.target->path);
}

}  // namespace vorlix::check
