// The named display codes: each drives the caller's terminal (an ECMA-48
// sequence on the remote line) and the local console (one console
// operation) in step. The names are the values the configuration's colour
// keys take.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "doorlink/remote_line.h"

namespace vorlix::display {

enum class LocalAction : std::uint8_t {
  clear_screen,
  clear_to_eol,
  cursor_shape,    // value: the shape
  set_foreground,  // value: the colour
  set_background,  // value: the colour
  expand,          // applies kEndCodes in order; nothing of its own
};

struct DisplayCode {
  std::string_view name;
  std::string_view sequence;  // the exact bytes for the remote line
  LocalAction action;
  std::uint8_t value;
};

// Each name once (display_codes.cpp checks it, and finds a name by halving
// a sorted index).
inline constexpr std::array<DisplayCode, 29> kDisplayCodes = {{
    {"CLS", "\x1b[2J", LocalAction::clear_screen, 0},
    {"CLREOL", "\x1b[K", LocalAction::clear_to_eol, 0},
    {"CUR_HIDDEN", "\x1b[30m  \x1b[D", LocalAction::cursor_shape, 0},
    {"CUR_BACK", "\x1b[0m  \x1b[D", LocalAction::cursor_shape, 2},
    {"FG_BLACK", "\x1b[0;30m", LocalAction::set_foreground, console::kBlack},
    {"FG_BLUE", "\x1b[0;34m", LocalAction::set_foreground, console::kBlue},
    {"FG_GREEN", "\x1b[0;32m", LocalAction::set_foreground, console::kGreen},
    {"FG_CYAN", "\x1b[0;36m", LocalAction::set_foreground, console::kCyan},
    {"FG_RED", "\x1b[0;31m", LocalAction::set_foreground, console::kRed},
    {"FG_MAGENTA", "\x1b[0;35m", LocalAction::set_foreground, console::kMagenta},
    {"FG_BROWN", "\x1b[0;33m", LocalAction::set_foreground, console::kBrown},
    {"FG_DARKGRAY", "\x1b[30m", LocalAction::set_foreground, console::kDarkGray},
    {"FG_LIGHTGRAY", "\x1b[0m", LocalAction::set_foreground, console::kLightGray},
    {"FG_LIGHTBLUE", "\x1b[1;34m", LocalAction::set_foreground, console::kLightBlue},
    {"FG_LIGHTGREEN", "\x1b[1;32m", LocalAction::set_foreground, console::kLightGreen},
    {"FG_LIGHTCYAN", "\x1b[1;36m", LocalAction::set_foreground, console::kLightCyan},
    {"FG_LIGHTRED", "\x1b[1;31m", LocalAction::set_foreground, console::kLightRed},
    {"FG_LIGHTMAGENTA", "\x1b[1;35m", LocalAction::set_foreground, console::kLightMagenta},
    {"FG_YELLOW", "\x1b[1;33m", LocalAction::set_foreground, console::kYellow},
    {"FG_WHITE", "\x1b[1;37m", LocalAction::set_foreground, console::kWhite},
    {"BG_BLACK", "\x1b[40m", LocalAction::set_background, console::kBlack},
    {"BG_BLUE", "\x1b[44m", LocalAction::set_background, console::kBlue},
    {"BG_GREEN", "\x1b[42m", LocalAction::set_background, console::kGreen},
    {"BG_CYAN", "\x1b[46m", LocalAction::set_background, console::kCyan},
    {"BG_RED", "\x1b[41m", LocalAction::set_background, console::kRed},
    {"BG_MAGENTA", "\x1b[45m", LocalAction::set_background, console::kMagenta},
    {"BG_BROWN", "\x1b[43m", LocalAction::set_background, console::kBrown},
    {"BG_LIGHTGRAY", "\x1b[47m", LocalAction::set_background, console::kLightGray},
    {"VLX_END", "", LocalAction::expand, 0},
}};

// What VLX_END stands for, applied in this order: both screens back to light
// gray on black, the normal cursor, both cleared.
inline constexpr std::array<std::string_view, 4> kEndCodes = {"FG_LIGHTGRAY", "BG_BLACK",
                                                              "CUR_BACK", "CLS"};

// The entry of that exact name (case matters, nothing trimmed), or null.
const DisplayCode* find_display_code(std::string_view name);

// Where display codes act: the caller's line and the local console.
struct DisplayTarget {
  console::Console& console;
  doorlink::RemoteLine& line;
};

// Applies the display code `name`: its sequence to the remote line, then its
// console action; VLX_END applies its four codes, each completely. A name
// that is not in the table does nothing. The remote line is flushed at the
// end either way; the result is that flush's: 0, or -1 when it failed.
// device_name (the port the line is open on) changes nothing.
int send_display_code(DisplayTarget target, std::string_view name, std::string_view device_name);

// The same without any flush: the sequence is written to the remote line's
// buffer (for a caller that sends a whole colour step in one write) and the
// console acts at once.
void apply_display_code(DisplayTarget target, std::string_view name);

}  // namespace vorlix::display
