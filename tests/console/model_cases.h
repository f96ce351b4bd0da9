// The console model's behaviour as a table: a script of operations on a
// small screen and the screen it must leave. The model tests check each
// case against its expectation; the renderer tests show each case on an
// emulated terminal and check that the terminal matches the model.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "console/console.h"

namespace vorlix::testing {

struct ModelCase {
  const char* name;
  console::Size size;
  std::pair<int, int> start;  // the cursor the console is made with
  const char* script;         // console_script.h
  // Expected rows: the glyphs as UTF-8, and one character per cell for the
  // attribute: '.' is 07, other characters are looked up in legend.
  std::vector<const char*> rows;
  std::vector<const char*> attrs;
  std::vector<std::pair<char, std::uint8_t>> legend;
  std::pair<int, int> cursor;
  std::uint8_t attr;  // the current attribute at the end
};

// One case is easier to read as a few lines of a table.
// clang-format off
inline std::vector<ModelCase> model_cases() {
  return {
      // Attributes.
      {"set foreground keeps the background and drops the old blink", {4, 1}, {1, 1},
       "attr 0x9E\nfg 2\nprint a", {"a   "}, {"a..."}, {{'a', 0x12}}, {2, 1}, 0x12},
      {"set foreground takes bit 7 as blink and ignores bits 4 to 6", {4, 1}, {1, 1},
       "attr 0x10\nfg 0xF4\nprint a", {"a   "}, {"a..."}, {{'a', 0x94}}, {2, 1}, 0x94},
      {"set background keeps the foreground and the blink", {4, 1}, {1, 1},
       "attr 0x8E\nbg 0x0B\nprint a", {"a   "}, {"a..."}, {{'a', 0xBE}}, {2, 1}, 0xBE},
      {"set attribute takes all eight bits", {4, 1}, {1, 1}, "attr 0xCF\nprint a", {"a   "},
       {"a..."}, {{'a', 0xCF}}, {2, 1}, 0xCF},

      // Clearing.
      {"clear screen fills with the current attribute and homes the cursor", {4, 2}, {1, 1},
       "print abcdef\nattr 0x1F\ncls", {"    ", "    "}, {"aaaa", "aaaa"}, {{'a', 0x1F}}, {1, 1},
       0x1F},
      {"clear to end of line clears from the cursor and leaves the cursor", {5, 2}, {1, 1},
       "print abcdefgh\ngoto 3 1\nattr 0x4E\neol", {"ab   ", "fgh  "}, {"..aaa", "....."},
       {{'a', 0x4E}}, {3, 1}, 0x4E},
      {"clear to end of line in the last column clears that cell", {5, 2}, {1, 1},
       "print abcd\ngoto 5 1\nprint e\ngoto 5 1\nattr 0x70\neol", {"abcd ", "     "},
       {"....a", "....."}, {{'a', 0x70}}, {5, 1}, 0x70},

      // Cursor movement.
      {"go to reaches the last cell", {5, 3}, {1, 1}, "goto 4 2\ngoto 5 3",
       {"     ", "     ", "     "}, {".....", ".....", "....."}, {}, {5, 3}, 0x07},
      {"go to ignores positions off the screen", {5, 3}, {1, 1},
       "goto 2 2\ngoto 0 1\ngoto 6 1\ngoto 1 0\ngoto 1 4\ngoto 255 255\ngoto 0 0",
       {"     ", "     ", "     "}, {".....", ".....", "....."}, {}, {2, 2}, 0x07},
      {"go to counts modulo 256", {5, 3}, {1, 1}, "goto 258 259",
       {"     ", "     ", "     "}, {".....", ".....", "....."}, {}, {2, 3}, 0x07},

      // Console print, byte by byte.
      {"bell draws nothing and leaves the cursor", {4, 1}, {1, 1}, "print a\\ab", {"ab  "},
       {"...."}, {}, {3, 1}, 0x07},
      {"backspace moves left and erases nothing", {5, 1}, {1, 1}, "print abc\\b\\b",
       {"abc  "}, {"....."}, {}, {2, 1}, 0x07},
      {"backspace in column 1 stays", {5, 2}, {1, 1}, "goto 1 2\nprint \\bx", {"     ", "x    "},
       {".....", "....."}, {}, {2, 2}, 0x07},
      {"line feed moves down in the same column", {5, 3}, {1, 1}, "print ab\\ncd",
       {"ab   ", "  cd ", "     "}, {".....", ".....", "....."}, {}, {5, 2}, 0x07},
      {"carriage return goes back to column 1", {5, 1}, {1, 1}, "print abc\\rX", {"Xbc  "},
       {"....."}, {}, {2, 1}, 0x07},
      {"tab, escape, 0 and 127 are glyphs", {6, 2}, {1, 1}, "print \\t\\e\\x00\\x7f",
       {"○← ⌂  ", "      "}, {"......", "......"}, {}, {5, 1}, 0x07},
      {"text wraps to column 1 of the next row", {4, 3}, {1, 1}, "attr 0x2F\nprint abcdef",
       {"abcd", "ef  ", "    "}, {"aaaa", "aa..", "...."}, {{'a', 0x2F}}, {3, 2}, 0x2F},
      {"the last column wraps at once", {4, 3}, {1, 1}, "print abcd", {"abcd", "    ", "    "},
       {"....", "....", "...."}, {}, {1, 2}, 0x07},

      // Scrolling.
      {"writing the bottom-right cell scrolls at once, the new row in the current attribute",
       {4, 3}, {1, 1}, "print top\ngoto 1 2\nprint mid\ngoto 4 3\nattr 0x1F\nprint X",
       {"mid ", "   X", "    "}, {"....", "...a", "aaaa"}, {{'a', 0x1F}}, {1, 3}, 0x1F},
      {"line feed on the last row scrolls, keeps the column and fills in the attribute", {4, 3},
       {1, 1}, "print abcd\ngoto 3 3\nattr 0x2A\nprint z\\n", {"    ", "  z ", "    "},
       {"....", "..a.", "aaaa"}, {{'a', 0x2A}}, {4, 3}, 0x2A},
      {"wrapping past the last row scrolls", {4, 2}, {1, 1}, "goto 3 2\nattr 0x30\nprint xyz",
       {"  xy", "z   "}, {"..aa", "aaaa"}, {{'a', 0x30}}, {2, 2}, 0x30},
      {"a one-cell screen scrolls after every glyph", {1, 1}, {1, 1}, "attr 0x4E\nprint ab",
       {" "}, {"a"}, {{'a', 0x4E}}, {1, 1}, 0x4E},

      // Plain printing beside console print.
      {"plain text stays light gray on black beside coloured text", {10, 2}, {1, 1},
       "attr 0x1F\nplain \\x20\\x20\nprint HELP\nplain \\x20\\x20\nprint ME", {"  HELP  ME", "          "},
       {"..aaaa..aa", ".........."}, {{'a', 0x1F}}, {1, 2}, 0x1F},
      {"a plain line feed returns to column 1", {5, 3}, {1, 1}, "print abc\nplain \\n\nprint d",
       {"abc  ", "d    ", "     "}, {".....", ".....", "....."}, {}, {2, 2}, 0x07},
      {"a plain line feed on the last row scrolls in light gray on black", {4, 2}, {1, 1},
       "attr 0x1F\ngoto 1 2\nprint ab\nplain \\n", {"ab  ", "    "}, {"aa..", "...."},
       {{'a', 0x1F}}, {1, 2}, 0x1F},

      // Start-up.
      {"the cursor starts where the terminal had it", {5, 3}, {3, 2}, "print X",
       {"     ", "  X  ", "     "}, {".....", ".....", "....."}, {}, {4, 2}, 0x07},
      {"a start position off the screen starts at 1,1", {5, 3}, {6, 2}, "print X",
       {"X    ", "     ", "     "}, {".....", ".....", "....."}, {}, {2, 1}, 0x07},
  };
}
// clang-format on

}  // namespace vorlix::testing
