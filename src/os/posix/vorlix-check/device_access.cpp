// The devices on POSIX as the check sees them: the permissions of the
// effective user (faccessat, AT_EACCESS), the group that a serial port
// belongs to, and the names of the door's own terminal and standard I/O
// (/dev/tty, /dev/stdin and its kin, /dev/fd/N, and any name of the
// terminal the check runs on).
#include "device_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"
#include "os/posix/common/file_info.h"
#include "os/posix/common/open_fd.h"

namespace vorlix::check {

namespace {

// Why the user running the check cannot open a device, and what usually
// helps: a serial port belongs to a group (dialout) that the BBS's user must
// be in.
std::string no_access_text(const FileInfo& device, int error) {
  const passwd* user = getpwuid(geteuid());
  const group* owner = getgrgid(static_cast<gid_t>(device.group));
  const std::string user_name = user != nullptr ? user->pw_name : std::to_string(geteuid());
  const std::string group_name =
      owner != nullptr ? owner->gr_name : "number " + std::to_string(device.group);
  std::string text = "which user " + user_name +
                     " cannot open for reading and writing: " + std::strerror(error) +
                     "; the device belongs to group " + group_name;
  const bool group_may = (device.permissions & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (owner != nullptr && group_may)
    text += " (the usual remedy: adduser " + user_name + " " + group_name + ", then log in again)";
  else
    text += ", which may not read and write it either";
  return text +
         ". The check is made for the user who runs vorlix-check: run it as the user the BBS "
         "starts the door as";
}

constexpr std::string_view kAlsoStandardOutput =
    "where that is the terminal of its standard output too (a host that runs the door on a "
    "pseudo-terminal)";

// Whether path names the terminal this program runs on, by device: its
// controlling terminal or the terminal its standard output is on (every
// node of /dev/tty's number stands for the controlling terminal). Run
// where the door runs, the check sees the door's terminal so; the door
// compares the port's device with its standard output's alike.
bool names_this_terminal(const std::string& path) {
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return false;
  if (device.st_rdev == controlling_terminal_node()) return true;
  struct stat out {};
  if (::isatty(STDOUT_FILENO) == 1 && ::fstat(STDOUT_FILENO, &out) == 0 &&
      character_device_of(STDOUT_FILENO, out) == device.st_rdev)
    return true;
  // The controlling terminal, when standard output is elsewhere (a pipe to
  // a pager): opening it changes nothing of it, and O_NOCTTY and
  // O_NONBLOCK keep the open from waiting or taking a terminal.
  const UniqueFd tty = open_fd("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct stat own {};
  return tty && ::fstat(tty.get(), &own) == 0 &&
         character_device_of(tty.get(), own) == device.st_rdev;
}

}  // namespace

std::optional<OwnTerminal> own_terminal(std::string_view path) {
  const OwnTerminal terminal{"the terminal the door runs on", kAlsoStandardOutput};
  if (path == "/dev/tty") return terminal;
  struct Stream {
    std::string_view number;
    std::string_view named;
    OwnTerminal own;
  };
  static constexpr std::array<Stream, 3> kStreams = {{
      {"0", "/dev/stdin", {"the door's standard input", kAlsoStandardOutput}},
      {"1",
       "/dev/stdout",
       {"the door's standard output",
        "where that is a terminal (only a terminal is opened by its name; STDIO takes a pipe or "
        "a socket too)"}},
      {"2", "/dev/stderr", {"the door's standard error", kAlsoStandardOutput}},
  }};
  for (const Stream& stream : kStreams) {
    if (path == stream.named) return stream.own;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"})
      if (path.starts_with(folder) && path.substr(folder.size()) == stream.number)
        return stream.own;
  }
  if (names_this_terminal(std::string(path))) return terminal;
  return std::nullopt;
}

const InheritedLine& inherited_line() {
  static constexpr InheritedLine kLine = {
      "descriptor number",
      "a connected socket (telnet) that the host hands to the door",
      "a terminal (serial) that the host hands to the door",
  };
  return kLine;
}

std::optional<std::string> device_access_problem(const std::string& path, const FileInfo& device) {
  // The door opens the port for reading and writing.
  if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return std::nullopt;
  return no_access_text(device, errno);
}

}  // namespace vorlix::check
