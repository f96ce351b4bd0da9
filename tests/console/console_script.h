// Console operations as a small text script, shared by the console tests
// and by console-driver (which runs a script on the real terminal). One
// operation a line; blank lines and lines starting with '#' are skipped.
//
//   fg N        set foreground          bg N      set background
//   attr N      set attribute           shape N   cursor shape
//   goto X Y    go to (X, Y taken modulo 256, as the 8-bit operation does)
//   cls         clear screen            eol       clear to end of line
//   print TEXT  console print           plain TEXT  plain printing
//   pause MS    pause                   flush     bring the terminal up to date
//   finish      leave the terminal usable
//
// Numbers are decimal or 0x-hex. TEXT is the rest of the line after one
// space, with the escapes \n \r \a \b \t \e \\ and \xHH for any byte.
//
// A screen file (what the driver writes) holds one header line
// "W H X Y ATTR SHAPE" and then one line per row, four hex digits per cell
// (character, attribute).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vorlix::testing {

// Runs every line of script on console. Gives an empty string, or the
// first bad line's number and what is wrong with it (the lines before it
// have run).
std::string run_script(console::Console& console, std::string_view script);

// TEXT for a print or plain line that stands for exactly these bytes.
std::string escape_bytes(std::string_view bytes);

std::string screen_to_text(const console::Screen& s);
std::optional<console::Screen> screen_from_text(std::string_view text);

}  // namespace vorlix::testing
