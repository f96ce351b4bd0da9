// One picture drawn through the console model, the same on both systems:
// console_probe.exe draws it on a Windows console, the Linux test on a
// model of its own, and the two are compared. It has what a console can
// get wrong: every colour, the glyphs of the control bytes (a smiling face
// is 0x01, never a control), the block glyphs, the bottom-right cell and
// the scroll it brings, a row scrolled in with a colour, a hidden cursor at
// a place of its own.
#pragma once

#include <string>

#include "console/console.h"

namespace vorlix::testing {

inline void draw_console_scene(console::Console& c) {
  c.set_attribute(0x1F);
  c.clear_screen();
  c.print("Colours:");
  for (int colour = 0; colour < 16; ++colour) {
    c.set_foreground(static_cast<std::uint8_t>(colour));
    c.print("\xDB\xDB");
  }
  c.go_to(1, 3);
  c.set_attribute(0x70);
  std::string glyphs;
  for (int b = 1; b < 32; ++b)
    if (b != 7 && b != 8 && b != 10 && b != 13) glyphs.push_back(static_cast<char>(b));
  glyphs += "\x7F\xB0\xB1\xB2\xDB\xC9\xCD\xBB \x9A\xE1\xFE";
  c.print(glyphs);
  c.go_to(5, 24);
  c.set_attribute(0x4E);
  c.print("above the last row");
  // The bottom-right cell: the screen scrolls at once, the new row in the
  // attribute of the moment.
  c.go_to(80, 25);
  c.set_attribute(0x2A);
  c.print("Z");
  c.set_attribute(0x5F);
  c.print("on the row scrolled in\r\n");
  c.set_cursor_shape(0);
  c.go_to(10, 12);
  c.flush();
}

}  // namespace vorlix::testing
