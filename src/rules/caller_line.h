// What the door information file says about the call, and which line the
// caller is on. The door, the check of its configuration and the program's
// start (which must know before it writes anything whether standard output
// is the caller's line) all decide through these.
//
// Three formats are read:
//  - DORINFO and the like: line 4 the port name (COM1, COM1:, COM0 ...),
//    line 10 the graphics mode (1 and 3 accepted).
//  - DOOR.SYS (the last path component, in any case): line 1 the port name,
//    read as DORINFO's is, line 20 the graphics mode (GR and RIP accepted,
//    in any case; NG, 7E and anything else refused).
//  - door32.sys (the last path component, in any case): line 1 the comm
//    type (0 local, 1 serial, 2 telnet), line 2 the handle (a descriptor the
//    door inherited), line 10 the emulation (1 ANSI, 3 RIP and 4 max
//    graphics accepted; 0 ASCII, 2 AVATAR and anything else refused).
// Each line is read into 8 bytes (at most 7 characters kept).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "doorlink/line_target.h"
#include "profile/profile_source.h"
#include "rules/config_layout.h"

namespace vorlix::rules {

enum class DoorFileFormat { dorinfo, door32, door_sys };

// door32 when the last path component is "door32.sys" in any case,
// door_sys when it is "DOOR.SYS" in any case, else dorinfo.
DoorFileFormat door_file_format(std::string_view path);

struct CallLines {
  using Line = std::array<char, config::kDoorLineSize>;
  DoorFileFormat format = DoorFileFormat::dorinfo;
  Line port{};       // DORINFO line 4, DOOR.SYS line 1
  Line comm_type{};  // door32.sys line 1
  Line handle{};     // door32.sys line 2
  Line graphics{};   // the graphics mode (DOOR.SYS line 20, else line 10), or the emulation
};

// Reads the lines the format needs. A file that cannot be read, or that
// ends early, leaves the lines it did not give empty.
CallLines read_call_lines(const char* path);

// The 1-based line the graphics mode or emulation stands on: 20 in a
// DOOR.SYS, 10 in the others.
int graphics_line_number(DoorFileFormat format);

// The graphics line of the door file at path as far as a log line shows it:
// whole up to kLoggedLineMax bytes, a longer one cut there with "..." after
// it; empty when the file cannot be read or has no such line.
inline constexpr std::size_t kLoggedLineMax = 255;
std::string graphics_line_text(const char* path, DoorFileFormat format);

// Whether the caller's graphics mode (emulation) is one the door serves.
bool graphics_accepted(const CallLines& lines);

// The door32.sys comm types.
inline constexpr int kCommLocal = 0;
inline constexpr int kCommSerial = 1;
inline constexpr int kCommTelnet = 2;

struct LineChoice {
  bool local = false;
  // The line as the port message names it: the port name (COM1), or
  // "HANDLE 5" for a door32.sys handle.
  std::string name;
  // The line to open; nothing when the name stands for no line at all (a
  // COMX, an unknown comm type): the port message follows.
  std::optional<doorlink::LineTarget> target;
};

// The caller's line the call asks for: a local call for a port name COM0
// (or COM0:) of DORINFO or DOOR.SYS, door32.sys comm type 0, the option /L
// (local_option) and a port name that does not begin with "COM"; else the
// port under the configuration's [PORTS], or the handle of the comm type.
LineChoice choose_line(const CallLines& lines, bool local_option,
                       const profile::ProfileSource& config);

// The caller's line that a run with this command line and configuration
// would open, as far as they tell before the run: nothing for the help
// screen and the version, and when the configuration cannot be read or
// names no door information file. Reads, writes nothing. The program hands
// the same reading of the configuration to the run (Platform), so the
// configuration is read once for both.
std::optional<doorlink::LineTarget> expected_caller_line(int argc, const char* const* argv,
                                                         const profile::ProfileSource& config);

}  // namespace vorlix::rules
