// What the door reads from its configuration: sections, keys and the size
// of the buffer each value is read into (the terminating zero included, so a
// value keeps at most size - 1 characters). Shared with the configuration
// checker, so the two never disagree.
#pragma once

#include <cstddef>

namespace vorlix::rules::config {

// [MAIN], read in this order; STRINGANZ and DOORINFO are required.
inline constexpr const char* kMainSection = "MAIN";
inline constexpr const char* kStringanzKey = "STRINGANZ";
inline constexpr std::size_t kStringanzSize = 5;
inline constexpr const char* kDoorinfoKey = "DOORINFO";
inline constexpr std::size_t kDoorinfoSize = 180;
inline constexpr const char* kFiletocheckKey = "FILETOCHECK";
inline constexpr std::size_t kFiletocheckSize = 180;
inline constexpr const char* kStartclsKey = "STARTCLS";
inline constexpr std::size_t kStartclsSize = 10;
inline constexpr const char* kCharsetKey = "CHARSET";
inline constexpr std::size_t kCharsetSize = 10;

// [STRING_1] .. [STRING_n], n the STRINGANZ value; every key is required,
// FGCOLOR_m and BGCOLOR_m for m from 1 to the COLORS value. Numbers carry no
// leading zeros (STRING_1, FGCOLOR_2).
inline constexpr const char* kStringSectionFormat = "STRING_%d";
inline constexpr const char* kDelayColorsKey = "DELAY_COLORS";
inline constexpr std::size_t kDelayColorsSize = 5;
inline constexpr const char* kStringKey = "STRING";
inline constexpr std::size_t kStringSize = 80;
inline constexpr const char* kColorsKey = "COLORS";
inline constexpr std::size_t kColorsSize = 5;
inline constexpr const char* kXposKey = "XPOS";
inline constexpr std::size_t kXposSize = 5;
inline constexpr const char* kYposKey = "YPOS";
inline constexpr std::size_t kYposSize = 5;
inline constexpr const char* kForegroundKeyFormat = "FGCOLOR_%d";
inline constexpr const char* kBackgroundKeyFormat = "BGCOLOR_%d";
inline constexpr std::size_t kColourSize = 80;
inline constexpr const char* kDelayStringsKey = "DELAY_STRINGS";
inline constexpr std::size_t kDelayStringsSize = 5;

// [PORTS]: COMn = the Linux device of that port.
inline constexpr const char* kPortsSection = "PORTS";
inline constexpr std::size_t kPortDeviceSize = 256;

// The door information file: lines counted from 0, each read into 8 bytes.
// DORINFO: the port on line 4, the graphics mode on line 10.
inline constexpr unsigned kPortLine = 3;
inline constexpr unsigned kGraphicsLine = 9;
// DOOR.SYS: the port on line 1, the graphics mode on line 20.
inline constexpr unsigned kDoorSysPortLine = 0;
inline constexpr unsigned kDoorSysGraphicsLine = 19;
inline constexpr std::size_t kDoorLineSize = 8;

}  // namespace vorlix::rules::config
