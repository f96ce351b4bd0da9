// What the door information file says about the call, and which line the
// caller is on. The call plan (call_plan.h) decides through these, and
// vorlix-check judges the same lines through them.
//
// The three formats
// -----------------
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
//
// What is kept of a line
// ----------------------
//
// Of each line the door keeps its first 7 bytes (what a buffer of 8 holds).
// A zero byte is a byte of the line like any other: it ends neither the
// line nor what is kept of it. No port name, comm type, handle or graphics
// mode holds one, so a line whose kept bytes hold a zero byte names none of
// them: "GR\0NG" is no GR, "COM1\0X" no COM1, "3\0" no graphics mode.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A graphics line longer than this is quoted cut there, with "..." after.
inline constexpr std::size_t kLoggedLineMax = 255;

struct CallLines {
  DoorFileFormat format = DoorFileFormat::dorinfo;
  // The kept bytes of each line the format gives (empty for a line the
  // file does not have).
  std::string port;       // DORINFO line 4, DOOR.SYS line 1
  std::string comm_type;  // door32.sys line 1
  std::string handle;     // door32.sys line 2
  std::string graphics;   // the graphics mode (DOOR.SYS line 20, else line 10), or the emulation
  // The graphics line as a log quotes it: whole up to kLoggedLineMax
  // bytes, a longer one cut there with "..." after it.
  std::string graphics_quoted;
  // False when the file cannot be opened for reading, or a read error
  // stopped the reading (the lines not read are then empty).
  bool readable = false;
  // The lines read: the file's lines up to the graphics line, so the
  // number of lines of a file that ends before it.
  std::size_t lines_read = 0;
};

// Reads the lines the format of path needs, in one pass; only a regular
// file is read (see profile/fd_io.h).
CallLines read_call_lines(const std::string& path);

// The 1-based line the graphics mode or emulation stands on: 20 in a
// DOOR.SYS, 10 in the others.
int graphics_line_number(DoorFileFormat format);
// The 1-based line the port name stands on (DORINFO and DOOR.SYS).
int port_line_number(DoorFileFormat format);

// Whether kept bytes of a door line hold a zero byte, and so name nothing.
constexpr bool holds_zero(std::string_view kept) {
  return kept.find('\0') != std::string_view::npos;
}

// Whether the caller's graphics mode (emulation) is one the door serves.
bool graphics_accepted(const CallLines& lines);

// Whether a DORINFO's graphics mode is 2: AVATAR to this door, which
// refuses it, but ANSI to the hosts of another convention, which write 2
// for an ANSI caller. Such a host can hand the door a DOOR.SYS instead.
bool graphics_of_another_convention(const CallLines& lines);

// The door32.sys comm types.
inline constexpr int kCommLocal = 0;
inline constexpr int kCommSerial = 1;
inline constexpr int kCommTelnet = 2;

// The comm type of a door32.sys line: its number, or nothing when the line
// holds a zero byte.
std::optional<std::int16_t> comm_type_of(const CallLines& lines);

// Whether a comm type names a line to open: a serial port or a socket.
constexpr bool names_a_line(std::optional<std::int16_t> comm) {
  return comm.has_value() && (*comm == kCommSerial || *comm == kCommTelnet);
}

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

}  // namespace vorlix::rules
