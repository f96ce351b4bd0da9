// [MAIN], and what its values name outside the configuration: the door
// information file (its port and graphics mode), the file to check and the
// devices of the ports.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "checker_impl.h"
#include "doorlink/port_names.h"
#include "profile/fd_io.h"
#include "profile/line_file.h"
#include "profile/line_reader.h"
#include "profile/profile_format.h"
#include "rules/caller_line.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/file_check.h"
#include "rules/numbers.h"
#include "rules/paths.h"
#include "rules/ports.h"
#include "suggest.h"

namespace vorlix::check {

namespace cfg = rules::config;

namespace {

// A path written the DOS way does not work here; say so.
std::string dos_hint(std::string_view path) {
  return path.find('\\') != std::string_view::npos ? " (a backslash is no folder separator here)"
                                                   : "";
}

// Why a file cannot be read, in the system's words. Nothing but a regular
// file is opened (a FIFO would wait, a serial port would raise DTR).
std::string unreadable_reason(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is no regular file (a FIFO, a device or a socket)";
  const UniqueFd fd = profile::open_regular_for_reading(path.c_str());
  if (!fd) return std::strerror(errno);
  char byte = 0;
  if (read(fd.get(), &byte, 1) < 0) return std::strerror(errno);
  return "it cannot be read";
}

// The number of lines the door's line reader finds in path; long lines are
// passed over, never held.
std::size_t count_lines(const std::string& path) {
  const UniqueFd fd = profile::open_regular_for_reading(path.c_str());
  if (!fd) return 0;
  profile::LineReader reader(fd.get(), profile::LineReader::kBlockSize,
                             profile::LongLines::kInPieces);
  std::string_view line;
  while (reader.next(line)) {
  }
  return reader.line_number();
}

// Where a local call's presentation goes. Behind a host that runs its
// doors on a pseudo-terminal the door's standard output is the caller's
// screen, so "nothing reaches the caller" would not be true there.
constexpr std::string_view kLocalPicture =
    "the presentation goes only to the door's standard output: the operator's screen, or the "
    "caller's own behind a host that runs doors on a pseudo-terminal";

std::string lines_text(std::size_t n) {
  if (n == 0) return "is empty";
  return "has " + std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Why the user running the check cannot open a device, and what usually
// helps: a serial port belongs to a group (dialout) that the BBS's user must
// be in.
std::string no_access_text(const struct stat& device, int error) {
  const passwd* user = getpwuid(geteuid());
  const group* owner = getgrgid(device.st_gid);
  const std::string user_name = user != nullptr ? user->pw_name : std::to_string(geteuid());
  const std::string group_name =
      owner != nullptr ? owner->gr_name : "number " + std::to_string(device.st_gid);
  std::string text = "which user " + user_name +
                     " cannot open for reading and writing: " + std::strerror(error) +
                     "; the device belongs to group " + group_name;
  const bool group_may = (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (owner != nullptr && group_may)
    text += " (the usual remedy: adduser " + user_name + " " + group_name + ", then log in again)";
  else
    text += ", which may not read and write it either";
  return text +
         ". The check is made for the user who runs vorlix-check: run it as the user the BBS "
         "starts the door as";
}

}  // namespace

void Checker::relative_path_used(std::string_view path) {
  if (!path.empty() && path.front() != '/') report_.relative_paths_from(setup_.folder);
}

FileId Checker::door_file(const std::string& path) {
  if (!door_file_) {
    std::string label = path;
    if (!setup_.dir_label.empty() && !path.empty() && path.front() != '/')
      label = setup_.dir_label + "/" + path;
    door_file_ = report_.add_file(label);
  }
  return *door_file_;
}

void Checker::check_main() {
  const auto header = file_.first_header(cfg::kMainSection);
  if (!header) {
    report_.error(config_, 0, "no section [MAIN]");
    return;
  }
  auto fetch = [&](std::string_view key, bool required) {
    auto value = file_.lookup(cfg::kMainSection, key);
    if (!value && required)
      report_.error(config_, *header, std::string(key) + " is missing from [MAIN]");
    return value;
  };

  if (const auto v = fetch(cfg::kStringanzKey, true)) {
    string_count_ = number(*v, cfg::kStringanzKey, cfg::kStringanzSize);
    string_count_known_ = true;
    if (string_count_ < 0)
      report_.warning(
          config_, v->line,
          "STRINGANZ " + std::to_string(string_count_) + " is negative; no string is shown");
  }
  // With -D the host names the door file on the door's command line, and
  // DOORINFO is not needed.
  const auto doorinfo = fetch(cfg::kDoorinfoKey, setup_.dropfile.empty());
  if (!setup_.dropfile.empty()) {
    relative_path_used(setup_.dropfile);
    check_door_file_at(setup_.dropfile, config_, 0);
  } else if (doorinfo) {
    check_door_file(*doorinfo);
  }
  if (const auto v = fetch(cfg::kFiletocheckKey, false)) check_file_to_check(*v);
  if (const auto v = fetch(cfg::kStartclsKey, false)) check_start_clear(*v);
  if (const auto v = fetch(cfg::kCharsetKey, false)) check_charset(*v);
}

void Checker::check_door_file(const ConfigFile::Value& doorinfo) {
  const std::string written = kept(doorinfo, cfg::kDoorinfoKey, cfg::kDoorinfoSize, false);
  if (written.empty()) {
    report_.error(config_, doorinfo.line,
                  "DOORINFO is empty; the door has no door information file to read");
    return;
  }
  relative_path_used(written);
  check_door_file_at(written, config_, doorinfo.line);
}

void Checker::check_door_file_at(const std::string& written, FileId where, std::size_t line) {
  // The door takes the door file whatever the case of its name, as on DOS.
  const std::string path = rules::file_of_any_case(written);
  if (path != written) report_.note(where, line, other_case_note(written, path));
  if (profile::read_file_line(path.c_str(), 0, nullptr, 0) ==
      profile::LineReadResult::kCannotRead) {
    report_.error(where, line,
                  "cannot read the door information file " + quoted(path) + ": " +
                      unreadable_reason(path) + dos_hint(path));
    return;
  }
  if (rules::door_file_format(path) == rules::DoorFileFormat::door32)
    check_door32(path, where, line);
  else
    check_dorinfo(path, where, line);
}

void Checker::check_dorinfo(const std::string& path, FileId /*where*/, std::size_t /*line*/) {
  // The door reads the port line and the graphics line, each into 8 bytes,
  // as it does here: lines 4 and 10 of a DORINFO, lines 1 and 20 of a
  // DOOR.SYS.
  const rules::CallLines lines = rules::read_call_lines(path.c_str());
  const bool door_sys = lines.format == rules::DoorFileFormat::door_sys;
  const std::size_t graphics_line =
      static_cast<std::size_t>(rules::graphics_line_number(lines.format));
  const std::size_t port_line = (door_sys ? cfg::kDoorSysPortLine : cfg::kPortLine) + 1;
  const std::size_t count = count_lines(path);
  if (count < graphics_line) {
    report_.error(door_file(path), 0,
                  (door_sys ? "the DOOR.SYS " : "the door information file ") + lines_text(count) +
                      "; the door reads the graphics mode from line " +
                      std::to_string(graphics_line));
  } else if (door_sys && !rules::graphics_accepted(lines)) {
    report_.error(door_file(path), graphics_line,
                  "graphics mode " + quoted(lines.graphics.data()) +
                      " is not GR (ANSI) or RIP; the door refuses the caller");
  } else if (!rules::graphics_accepted(lines)) {
    const std::int16_t mode = rules::to_int16(lines.graphics.data());
    const std::string as_read =
        std::string(trimmed(lines.graphics.data())) == std::to_string(mode)
            ? std::to_string(mode)
            : quoted(lines.graphics.data()) + " reads as " + std::to_string(mode) + ", which";
    report_.error(door_file(path), graphics_line,
                  "graphics mode " + as_read + " is not 1 or 3; the door refuses the caller");
  }
  // A file without the port line is said to be short above.
  if (count >= port_line) check_port_line(path, lines.port.data(), port_line);
}

void Checker::check_door32(const std::string& path, FileId /*where*/, std::size_t /*line*/) {
  const rules::CallLines lines = rules::read_call_lines(path.c_str());
  const std::size_t count = count_lines(path);
  if (count <= cfg::kGraphicsLine) {
    report_.error(
        door_file(path), 0,
        "the door32.sys " + lines_text(count) + "; the door reads the emulation from line 10");
  } else if (!rules::graphics_accepted(lines)) {
    const std::int16_t emulation = rules::to_int16(lines.graphics.data());
    report_.error(door_file(path), cfg::kGraphicsLine + 1,
                  "emulation " + quoted(lines.graphics.data()) + " reads as " +
                      std::to_string(emulation) +
                      ", which is not 1 (ANSI), 3 (RIP) or 4 (max graphics); the door refuses "
                      "the caller");
  }
  if (count == 0) return;

  const rules::LineChoice choice = rules::choose_line(lines, false, file_.index());
  const std::int16_t comm = rules::to_int16(lines.comm_type.data());
  if (choice.local) {
    report_.note(door_file(path), 1, "comm type 0: a local call; " + std::string(kLocalPicture));
    return;
  }
  if (comm != rules::kCommSerial && comm != rules::kCommTelnet) {
    report_.error(door_file(path), 1,
                  "comm type " + quoted(lines.comm_type.data()) +
                      " is not 0, 1 or 2; the door cannot open the caller's line");
    return;
  }
  if (!choice.target) {
    report_.error(door_file(path), 2,
                  "handle " + quoted(lines.handle.data()) +
                      " is no descriptor number; the door cannot open the caller's line");
    return;
  }
  // A handle is a descriptor of the host's, handed to the door at its start.
  const std::string kind =
      comm == rules::kCommTelnet ? "a connected socket (telnet)" : "a terminal (serial)";
  report_.note(door_file(path), 2,
               "handle " + std::to_string(choice.target->fd) + " must be " + kind +
                   " that the host hands to the door; that can only be checked when the door "
                   "runs");
}

void Checker::check_port_line(const std::string& path, std::string_view port,
                              std::size_t port_line) {
  const std::string_view chosen = rules::chosen_port(port, false);
  if (chosen == rules::kLocalPort) {
    // A call the host means to be remote that the door takes as local.
    if (rules::names_local_call(port)) return;
    std::string what = port.empty() ? "the port line is empty"
                                    : "port " + quoted(port) + " is not COMn, COMn: or COM0";
    if (doorlink::serial_port_number(upper(port))) what += " (COM must be in capitals)";
    report_.warning(door_file(path), port_line,
                    what + ": the call is taken as local; " + std::string(kLocalPicture));
    return;
  }
  const std::string port_name(chosen);
  const auto target = rules::port_line_target(file_.index(), port_name.c_str());
  if (!target) {
    report_.error(door_file(path), port_line,
                  "port " + quoted(port_name) + " is no serial port name; the door cannot open it");
    return;
  }
  // A port that [PORTS] maps is checked at its own line there.
  if (ports_maps(port_name)) return;
  check_device(door_file(path), port_line, "port " + port_name + " is " + target->path,
               target->path);
}

bool Checker::ports_maps(std::string_view port) const {
  const auto n = doorlink::serial_port_number(port);
  if (!n) return false;
  const std::string plain = "COM" + std::to_string(*n);
  return file_.lookup(cfg::kPortsSection, plain).has_value() ||
         file_.lookup(cfg::kPortsSection, plain + ":").has_value();
}

void Checker::check_file_to_check(const ConfigFile::Value& filetocheck) {
  const std::string pattern = kept(filetocheck, cfg::kFiletocheckKey, cfg::kFiletocheckSize, false);
  if (pattern.empty()) return;
  relative_path_used(pattern);
  // Hosts often make the file only when the door is due: what is missing
  // now may be there at the call.
  switch (rules::check_file_to_check(pattern.c_str())) {
    case rules::FileCheck::kFound:
      break;
    case rules::FileCheck::kNotFound:
      report_.warning(config_, filetocheck.line,
                      "FILETOCHECK " + quoted(pattern) +
                          " matches nothing now: the door would end the call if it started at "
                          "this moment" +
                          dos_hint(pattern));
      break;
    case rules::FileCheck::kCutShort:
      report_.warning(config_, filetocheck.line,
                      "FILETOCHECK " + quoted(pattern) + " takes more than " +
                          std::to_string(rules::kFileCheckMostSteps) +
                          " steps to walk without a match: the door stops there and ends the "
                          "call as if nothing matched");
      break;
  }
}

void Checker::check_port_entry(std::string_view key, std::size_t line) {
  const auto value = file_.lookup(cfg::kPortsSection, key);
  if (!value) return;
  const std::string device = kept(*value, upper(key), cfg::kPortDeviceSize, false);
  if (profile::names_equal(device, rules::kStandardIoPort)) return;  // no path to check
  relative_path_used(device);
  check_device(config_, line, upper(key) + " maps to " + quoted(device), device);
}

void Checker::check_device(FileId file, std::size_t line, const std::string& what,
                           const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int error = errno;
    report_.error(file, line,
                  what +
                      (error == ENOENT || error == ENOTDIR
                           ? std::string(", which does not exist")
                           : ", which cannot be used: " + std::string(std::strerror(error))) +
                      dos_hint(path));
    return;
  }
  if (!S_ISCHR(st.st_mode)) {
    std::string kind = S_ISDIR(st.st_mode)   ? " (a folder)"
                       : S_ISREG(st.st_mode) ? " (a regular file)"
                                             : "";
    report_.error(file, line, what + ", which is not a character device" + kind);
    return;
  }
  // The door opens the port for reading and writing. Asked of the
  // permissions alone: opening a serial port would raise its DTR line.
  if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
    report_.error(file, line, what + ", " + no_access_text(st, errno));
}

}  // namespace vorlix::check
