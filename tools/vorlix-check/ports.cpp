// [PORTS] and the devices the ports name: that the user running the check
// can open them, STDIO, and the names of the door's own terminal and
// standard I/O.

#include "rules/ports.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "checker_impl.h"
#include "doorlink/port_names.h"
#include "profile/profile_format.h"
#include "rules/config_layout.h"
#include "suggest.h"

namespace vorlix::check {

namespace cfg = rules::config;

namespace {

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

// A name of the door's own terminal or standard I/O: those are the door's
// when it runs, not this program's, so the device behind them here says
// nothing about them.
struct OwnTerminal {
  std::string_view stands_for;  // what the name stands for in the door
  std::string_view where;       // when the door takes it for its standard output
};

constexpr std::string_view kAlsoStandardOutput =
    "where that is the terminal of its standard output too (a host that runs the door on a "
    "pseudo-terminal)";

std::optional<OwnTerminal> own_terminal(std::string_view path) {
  if (path == "/dev/tty") return OwnTerminal{"the terminal the door runs on", kAlsoStandardOutput};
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
  return std::nullopt;
}

}  // namespace

void Checker::relative_path_used(std::string_view path) {
  if (!path.empty() && path.front() != '/') report_.relative_paths_from(setup_.folder);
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
