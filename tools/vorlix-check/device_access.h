// The devices a configuration names, as the system tells of them: whether
// the user running the check may open one as the door would, asked
// without opening it (opening a serial port raises its DTR line), and the
// names that stand for the door's own terminal and standard I/O. The
// system's part of vorlix-check (src/os/posix/vorlix-check/).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/file_info.h"

namespace vorlix::check {

// Nothing when the device at path (device, as file_info gave it) may be
// opened for reading and writing by this user; otherwise why not, and what
// usually helps, in words that follow "PORT maps to DEVICE, ".
std::optional<std::string> device_access_problem(const std::string& path, const FileInfo& device);

// A name of the door's own terminal or standard I/O: those are the door's
// when it runs, not this program's, so the device behind them here says
// nothing about them.
struct OwnTerminal {
  std::string_view stands_for;  // what the name stands for in the door
  std::string_view where;       // when the door takes it for its standard output
};

// What path stands for when it names the door's own terminal or one of its
// standard streams, or is a device that is the terminal this check runs on
// (its controlling terminal or standard output's, by device, however
// named: where the door runs as the check does, that is the door's
// terminal too); nothing for any other name.
std::optional<OwnTerminal> own_terminal(std::string_view path);

// A door32.sys line 2 names the caller's line as something the door
// inherits from the host, which only the door's own run can look at. What
// the number on that line is ("descriptor number"), and what it must be,
// telnet or serial, in words that follow "handle N must be ".
struct InheritedLine {
  std::string_view number;
  std::string_view socket;
  std::string_view serial;
};
const InheritedLine& inherited_line();

}  // namespace vorlix::check
