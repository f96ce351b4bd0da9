// The door's decisions on what it read from the door information file and
// [MAIN]. The door and the configuration checker both decide through these,
// so the checker never judges a value differently from the door.
#pragma once

#include <cstdint>
#include <string_view>

#include "profile/profile_format.h"

namespace vorlix::rules {

// The port name of a local run: everything for the caller goes to the null
// device, and the carrier is never tested.
inline constexpr std::string_view kLocalPort = "NUL";

// The graphics modes the door accepts from line 10: 1 and 3.
constexpr bool graphics_mode_accepted(std::int16_t mode) {
  return mode == 1 || mode == 3;
}

// The emulations the door accepts from line 10 of a door32.sys: 1 (ANSI),
// 3 (RIP, which speaks ANSI too) and 4 (max graphics); 0 (ASCII), 2
// (AVATAR) and anything else are refused as a DORINFO graphics mode is.
constexpr bool emulation_accepted(std::int16_t emulation) {
  return emulation == 1 || emulation == 3 || emulation == 4;
}

// The graphics modes the door accepts from line 20 of a DOOR.SYS, in any
// case: GR (ANSI) and RIP (which speaks ANSI too); NG (no graphics), 7E
// (7-bit ASCII) and anything else are refused as a DORINFO graphics mode is.
constexpr bool door_sys_graphics_accepted(std::string_view mode) {
  return profile::names_equal(mode, "GR") || profile::names_equal(mode, "RIP");
}

// STARTCLS clears both screens when its first character is a capital Y
// (what follows does not matter; "y" and an empty value do not clear).
constexpr bool clears_at_start(std::string_view startcls) {
  return !startcls.empty() && startcls.front() == 'Y';
}

// The caller's character set as [MAIN] CHARSET or --charset give it, in
// any case: CP437 (the bytes as they stand), UTF-8 or UTF8, AUTO. An absent,
// empty or unknown value means CP437, so that a host that translates for
// its callers keeps getting the bytes it always got.
enum class CharsetSetting { cp437, utf8, automatic, unknown };

constexpr CharsetSetting charset_setting(std::string_view value) {
  using profile::names_equal;
  if (value.empty() || names_equal(value, "CP437")) return CharsetSetting::cp437;
  if (names_equal(value, "UTF-8") || names_equal(value, "UTF8")) return CharsetSetting::utf8;
  if (names_equal(value, "AUTO")) return CharsetSetting::automatic;
  return CharsetSetting::unknown;
}

// Whether a locale name, the value of LC_ALL, LC_CTYPE or LANG, names UTF-8:
// its codeset (after the ".", before any "@modifier") is UTF-8 or utf8 in
// any case ("en_US.UTF-8", "C.utf8"), or the whole name is (some clients
// send LC_CTYPE=UTF-8). The locale need not be installed here: it tells
// what the caller's terminal speaks.
constexpr bool locale_names_utf8(std::string_view locale) {
  const auto is_utf8 = [](std::string_view name) {
    return profile::names_equal(name, "UTF-8") || profile::names_equal(name, "UTF8");
  };
  if (is_utf8(locale)) return true;
  const auto dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return is_utf8(codeset);
}

// The port name by which a host asks for a local call: "COM0" (or "COM0:",
// as DOS names the device).
constexpr bool names_local_call(std::string_view port_name) {
  return port_name == "COM0" || port_name == "COM0:";
}

// The port the door opens for the port name from line 4, tested in this
// order: a name of a local call, the option /L (local_option), and a name
// that does not begin with "COM" (compared with case) all give kLocalPort;
// any other name stays as read.
constexpr std::string_view chosen_port(std::string_view port_name, bool local_option) {
  if (names_local_call(port_name) || local_option || port_name.substr(0, 3) != "COM")
    return kLocalPort;
  return port_name;
}

}  // namespace vorlix::rules
