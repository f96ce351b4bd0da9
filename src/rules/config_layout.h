// What the door reads from its configuration: one row a key, each with the
// size of the buffer its value is read into (the terminating zero included,
// so a value keeps at most size - 1 characters) and whether the run stops
// without it. The door fetches through these rows and the configuration
// checker judges through them, so that no key is ever read with another
// size than the door's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace vorlix::rules::config {

struct ConfigKey {
  // The key; for a numbered key (FGCOLOR_m, COMn) the name before its
  // number, which carries no leading zeros.
  const char* name;
  std::size_t size;
  bool required;
};

// [MAIN], in the order the door reads it. DOORINFO is not needed when the
// command line names the door information file (-D).
inline constexpr const char* kMainSection = "MAIN";
inline constexpr ConfigKey kStringanz{"STRINGANZ", 5, true};
inline constexpr ConfigKey kDoorinfo{"DOORINFO", 180, true};
inline constexpr ConfigKey kFiletocheck{"FILETOCHECK", 180, false};
inline constexpr ConfigKey kStartcls{"STARTCLS", 10, false};
inline constexpr ConfigKey kCharset{"CHARSET", 10, false};
inline constexpr std::array kMainKeys{kStringanz, kDoorinfo, kFiletocheck, kStartcls, kCharset};

// [STRING_1] .. [STRING_n], n the STRINGANZ value (the section's number
// carries no leading zeros); every key is required. The door reads them in
// this order, the steps' keys FGCOLOR_m and BGCOLOR_m (m from 1 to the
// COLORS value) after YPOS.
inline constexpr const char* kStringSectionFormat = "STRING_%d";
inline constexpr ConfigKey kDelayColors{"DELAY_COLORS", 5, true};
inline constexpr ConfigKey kString{"STRING", 80, true};
inline constexpr ConfigKey kColors{"COLORS", 5, true};
inline constexpr ConfigKey kXpos{"XPOS", 5, true};
inline constexpr ConfigKey kYpos{"YPOS", 5, true};
inline constexpr ConfigKey kDelayStrings{"DELAY_STRINGS", 5, true};
inline constexpr std::array kStringKeys{kDelayColors, kString, kColors,
                                        kXpos,        kYpos,   kDelayStrings};
inline constexpr ConfigKey kForeground{"FGCOLOR_", 80, true};
inline constexpr ConfigKey kBackground{"BGCOLOR_", 80, true};
inline constexpr std::array kStepKeys{kForeground, kBackground};

// [PORTS]: COMn (or COMn:) = the device of that port.
inline constexpr const char* kPortsSection = "PORTS";
inline constexpr ConfigKey kPortDevice{"COM", 256, false};

// A buffer that holds the value of any key above as the door keeps it.
inline constexpr std::size_t kLargestValue = 256;
using ValueBuffer = std::array<char, kLargestValue>;

namespace layout_detail {
constexpr bool fits(const auto& keys) {
  return std::all_of(keys.begin(), keys.end(),
                     [](const ConfigKey& k) { return k.size >= 2 && k.size <= kLargestValue; });
}
constexpr bool distinct(const auto& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (std::string_view(keys[i].name) == keys[j].name) return false;
  return true;
}
}  // namespace layout_detail
static_assert(layout_detail::fits(kMainKeys) && layout_detail::fits(kStringKeys) &&
                  layout_detail::fits(kStepKeys) && layout_detail::fits(std::array{kPortDevice}),
              "every value must fit a ValueBuffer and keep at least one character");
static_assert(layout_detail::distinct(kMainKeys) && layout_detail::distinct(kStringKeys) &&
                  layout_detail::distinct(kStepKeys),
              "a key has one row");

// The door information file: lines counted from 0, each read into 8 bytes.
// DORINFO: the port on line 4, the graphics mode on line 10.
inline constexpr unsigned kPortLine = 3;
inline constexpr unsigned kGraphicsLine = 9;
// DOOR.SYS: the port on line 1, the graphics mode on line 20.
inline constexpr unsigned kDoorSysPortLine = 0;
inline constexpr unsigned kDoorSysGraphicsLine = 19;
inline constexpr std::size_t kDoorLineSize = 8;

}  // namespace vorlix::rules::config
